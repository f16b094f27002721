#pragma once
// A button with a caption. The caption is fitted into the button's width on
// every draw: a file path is cut to its last part, a long text is shortened in
// the middle around "..", and while the pointer rests on the button for more
// than half a second a caption that does not fit scrolls through it. Hovering
// shows the caption in the beat panel's hint line.
#include "widgets/qvl_button.h"

#include <wx/string.h>

class qvl_textbutton : public virtual qvl_button {
public:
    qvl_textbutton() = default;

    // The button's handling; then a leave ends the hover, a move shows the
    // caption as the hint.
    void on_mouse(qvl_mouseevent& event) override;
    // The face (lighter while hovered), then the fitted caption in near-white,
    // clipped to the button.
    void draw() override;

    void set_text(const wxString& text) { caption = text; }
    void clear_text() { caption.clear(); }
    const wxString& get_text() const { return caption; }

    // The caption as the next draw shows it: fitted into the width recorded
    // at the last draw, scrolled by the time the pointer has rested on it.
    wxString shown_text();
    // How many characters fit into the width recorded at the last draw.
    int fitting_chars() const;
    bool is_scrolling() const { return marquee; }

    int font_size = 11;
    // 0 left, 1 centred, 2 right.
    int alignment = 0;

protected:
    wxString caption;

private:
    bool marquee = false;
    // The last shown text was shortened in the middle.
    bool shortened = false;
    bool text_hovered = false;
};
