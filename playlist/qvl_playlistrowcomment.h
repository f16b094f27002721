#pragma once
// The comment beside a row of a playlist page: the row's cue name, which the
// user renames by a double click. A comment holding "hh:mm:ss:ff" makes its
// row a timecode cue. Dragging its right edge sets the width of the page's
// comment column. It is linked to its page with 100 + its row.
#include "widgets/qvl_editabletextbutton.h"

class qvl_playlistcontainer;

class qvl_playlistrowcomment : public qvl_editabletextbutton {
public:
    explicit qvl_playlistrowcomment(qvl_playlistcontainer& page);

    // The new width becomes the page's comment column width.
    void on_resize(const qvl_floatrect& box) override;

private:
    qvl_playlistcontainer& page;
};
