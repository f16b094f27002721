#pragma once
// While one lives, a document load is under way and the show is half loaded:
// a load that runs in one call holds one for its length, a load in steps
// (the members of a packed show or of a show-file list, each waiting for a
// frame step of its own) shares one among the steps that wait, so that it
// ends once the last of them ran or was dropped. What keeps the show's state
// takes none meanwhile.
//
// Main thread only.
class qvl_load_under_way {
public:
    qvl_load_under_way();
    ~qvl_load_under_way();
    qvl_load_under_way(const qvl_load_under_way&) = delete;
    qvl_load_under_way& operator=(const qvl_load_under_way&) = delete;

    // Whether a load is under way.
    static bool any();
};
