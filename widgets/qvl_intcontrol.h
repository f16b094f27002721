#pragma once
// The integer entry of the toolkit: a text button whose caption shows a label
// and an integer value, with an up and a down arrow at its right end and,
// optionally, a subtract and an add button beside it. The value changes by
// dragging vertically (six box heights cover the range), by the arrows and
// buttons (one step each), or through the "Integer Settings" dialog that a
// double click opens: a typed number or time, a display format, or a random
// pool. Values show as milliseconds, as "1h 2m 3s 4ms" or as a timecode.
//
// Owners set min_value, max_value, step, caption_label, caption_prefix,
// show_buttons and the box directly, link the control to themselves and call
// update; every change while enabled ends in update, which tells the link
// target with state value_changed_state (value 0: the owner reads
// get_int_value). Disabled, the control shows "---" and tells nobody.
#include "widgets/qvl_addbutton.h"
#include "widgets/qvl_random_pool.h"
#include "widgets/qvl_subtractbutton.h"
#include "widgets/qvl_textbutton.h"

#include <cstdint>

class qvl_intcontrol : public qvl_textbutton {
public:
    // The link state of a value report.
    static constexpr int value_changed_state = 11;
    // Link ids of the sub-buttons.
    enum : int { link_up = 0, link_down = 1 };

    qvl_intcontrol(bool pool_option, bool format_option);
    ~qvl_intcontrol() override = default;

    int get_type() const override { return qvl_kind_intcontrol; }
    // The box, plus the subtract and add buttons when they are shown.
    float get_width() const override;
    // Shows the label (enabled) or "---" (disabled), then update.
    void set_active_flag(bool active) override;
    // After the text button's handling: a drag sets the value on the step
    // grid, a double click opens the settings dialog.
    void on_mouse(qvl_mouseevent& event) override;
    void draw() override;
    // Releases of the arrows and buttons step the value.
    void on_linked_value(const qvl_linkmessage& message) override;

    // The integer value (the widget's own get_value is its normalised value).
    int32_t get_int_value() const { return value; }
    // Limited to the range, then update.
    void set_value(int32_t v);
    // Shows the text in place of the value, which stays as it is, until the
    // value changes: for what a value outside the range stands for.
    void show_instead(const wxString& text);
    const wxString& get_value_spec() const { return value_spec; }
    void set_value_spec(const wxString& spec) { value_spec = spec; }
    // The text read as milliseconds (a timecode, a compact time or a number).
    void set_from_text(const wxString& text);
    wxString format_value() const;
    // While enabled: limits the value, sets the caption and reports the value.
    void update() override;

    bool show_buttons = true;
    wxString caption_prefix;
    wxString caption_label;
    int32_t min_value = 0;
    int32_t max_value = 100;
    int32_t step = 1;
    int32_t display_format = 0;

private:
    int32_t limited(int64_t v) const;
    void drag_to(const qvl_mouseevent& event);
    void run_settings_dialog();
    void draw_arrows();

    qvl_addbutton add_button;
    qvl_subtractbutton subtract_button;
    qvl_button up_arrow;
    qvl_button down_arrow;
    int32_t value = 0;
    int32_t press_y = 0;
    int32_t drag_start_value = 0;
    bool pool_option;
    wxString value_spec;
    bool format_option;
};
