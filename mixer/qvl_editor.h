#pragma once
// The editor: the tabbed surface of the main canvas that holds the preload
// bank, the playlist, the keystone editor and the clips in use. Its own
// children (the delayed preload command receivers among them) are found by
// label. One instance, a top-level widget; instance() is none until the
// object graph builds it. Main thread only.
#include "widgets/qvl_widget.h"

class qvl_clip;

class qvl_editor : public qvl_widget {
public:
    qvl_editor();
    ~qvl_editor() override;

    static qvl_editor* instance() { return instance_; }

    int get_type() const override { return qvl_kind_editor; }

    // The preload clip of place index (from 0) of the preload bank; empty
    // outside the places or for a place without a clip. The preload bank is
    // not part of the editor yet, so there are no places.
    qvl_ptr<qvl_clip> preload_clip(int index) const;

    // Whether the current tab is the live editor (routes show only there).
    // The editor has no other tabs yet.
    bool is_live_editor_tab() const { return true; }

private:
    static inline qvl_editor* instance_ = nullptr;
};
