#pragma once
// The small numeric field next to a slider or a button: it shows the value of
// the widget it is bound to (its target) in that widget's range, and lets the
// user type a number (Return sets it), step the value with Up and Down, and
// select and replace part of the text. A press gives it the keyboard focus;
// the main canvas hands it every key until the next press anywhere. Owners
// draw it in a frame whose origin is its box's lower-left corner.
#include "widgets/qvl_widget.h"

#include <wx/string.h>

class qvl_spinctrl : public qvl_widget {
public:
    qvl_spinctrl();

    int get_type() const override { return qvl_kind_spinctrl; }
    // Press focuses and places the caret, drag selects (two characters at
    // least), double click selects all.
    void on_mouse(qvl_mouseevent& event) override;
    // Dark red while focused; the text with its caret, or unfocused the
    // target's value.
    void draw() override;

    // A button or a slider becomes the target; other kinds are refused. An
    // empty pointer unbinds.
    void set_target(const qvl_ptr<qvl_widget>& widget);
    // A key press of the main canvas (key codes of the windowing library,
    // letters lower-cased).
    void on_key(int key_code, bool shift);

    const wxString& get_text() const { return text; }
    int get_caret() const { return caret; }
    bool is_focused() const;

    int max_length = 8;

private:
    void draw_text(const wxString& shown);
    // The candidate text after the key and the caret step it asks for.
    wxString apply_key(int key_code, bool shift, const wxString& left, const wxString& right,
                       const wxString& whole, int& step);
    void step_target(double direction, bool shift);
    int char_under(float pointer_x) const;
    float highlight_x(float pointer_x) const;

    wxString text;
    qvl_ptr<qvl_widget> target;
    int caret = 0;
    int sel_end = 0;
    int sel_start = 0;
    float sel_end_x = 0;
    float sel_start_x = 0;
};

// The spin control that holds the keyboard focus, if any.
extern qvl_ptr<qvl_spinctrl> focused_spinctrl;
