#pragma once
// The keystone editor's side page "UVRA" of a UVRA grabber: one button,
// "Open settings dialog", whose release reaches the UVRA grabber the page
// shows (the first one handed to it; link 0), which opens its settings
// dialog. Before any grabber is handed over the button reaches only the
// page, which does nothing with it. Main thread only.
#include "keystone/qvl_keystone2elementcontrol.h"
#include "widgets/qvl_textbutton.h"

class qvl_keystone2grabbercontrol_uvra : public qvl_keystone2elementcontrol {
public:
    enum control_link : int { link_settings = 0 };

    qvl_keystone2grabbercontrol_uvra();
    ~qvl_keystone2grabbercontrol_uvra() override = default;

    // The button takes the mouse itself.
    void on_mouse(qvl_mouseevent&) override {}
    // The page's own face and its button, hanging below the origin.
    void draw() override;
    // Nothing: the button's reports are for the grabber.
    void on_linked_value(const qvl_linkmessage&) override {}
    // The element page's list; the button then reaches its first UVRA
    // grabber. A list without one leaves the button's link as it is.
    void set_elements(const std::vector<qvl_ptr<qvl_keystone2element>>& selected) override;

    qvl_textbutton& settings_button() { return settings; }

private:
    qvl_textbutton settings;
};
