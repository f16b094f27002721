#pragma once
// The cue playlist panel of the editor's playlist tab. Its pages, cells and
// file format are still to come: until then it is an empty panel without a
// file of its own, so a packed show neither writes nor reads a playlist.
#include "widgets/qvl_widget.h"

class qvl_playlist : public qvl_widget {
public:
    int get_type() const override { return qvl_kind_playlist; }
};
