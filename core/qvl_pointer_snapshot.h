#pragma once
// The mouse pointer read once for a whole frame: while a snapshot exists,
// mouse_pos_pixels answers with the position read when it was made instead
// of asking the X server again for every widget that tests the pointer.
// Main thread only; snapshots nest (an inner one keeps the outer position).
#include <wx/gdicmn.h>

class qvl_pointer_snapshot {
public:
    qvl_pointer_snapshot();
    ~qvl_pointer_snapshot();
    qvl_pointer_snapshot(const qvl_pointer_snapshot&) = delete;
    qvl_pointer_snapshot& operator=(const qvl_pointer_snapshot&) = delete;

    // The position of the innermost snapshot; none while there is none.
    static const wxPoint* current();

private:
    wxPoint pixels_;
    const qvl_pointer_snapshot* outer_;
};
