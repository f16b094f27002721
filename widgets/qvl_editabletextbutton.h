#pragma once
// A text button whose caption the user edits in a text entry dialog opened
// by a double click; after a change the link target hears state 9 and reads
// the caption.
#include "widgets/qvl_textbutton.h"

class qvl_editabletextbutton : public qvl_textbutton {
public:
    // The text button's handling; a double click then opens the dialog.
    void on_mouse(qvl_mouseevent& event) override;
};
