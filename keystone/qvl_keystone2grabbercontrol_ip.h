#pragma once
// The keystone editor's side page "Network" of a network grabber: "Make SDP
// file" and "Open settings dialog", whose releases reach the network grabber
// the page shows (the first one handed to it). Main thread only.
#include "keystone/qvl_keystone2elementcontrol.h"
#include "widgets/qvl_textbutton.h"

class qvl_keystone2grabbercontrol_ip : public qvl_keystone2elementcontrol {
public:
    qvl_keystone2grabbercontrol_ip();
    ~qvl_keystone2grabbercontrol_ip() override = default;

    // The buttons take the mouse themselves.
    void on_mouse(qvl_mouseevent&) override {}
    void draw() override;
    // Links the buttons to the first network grabber of the list; a list
    // without one keeps the links.
    void set_elements(const std::vector<qvl_ptr<qvl_keystone2element>>& selected) override;

    qvl_textbutton& sdp_button() { return make_sdp; }
    qvl_textbutton& settings_button() { return open_settings; }

private:
    qvl_textbutton make_sdp;
    qvl_textbutton open_settings;
};
