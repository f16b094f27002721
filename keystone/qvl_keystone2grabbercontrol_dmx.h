#pragma once
// The keystone editor's side page "DMX" of a DMX grabber: "Define Fixture"
// (the layout dialog) for a grabber that sends DMX, or "Set Patchfile" for
// one that sends Art-Net (it shows the file whose patch the grabber
// applies), and the grabber's colour matrix. It acts only when exactly one
// DMX grabber is selected. Main thread only.
#include "keystone/qvl_keystone2elementcontrol.h"
#include "widgets/qvl_filenamebutton.h"
#include "widgets/qvl_textbutton.h"

class qvl_keystone2grabber_dmx;

class qvl_keystone2grabbercontrol_dmx : public qvl_keystone2elementcontrol {
public:
    enum control_link : int { link_define_fixture = 4, link_patch_file = 5 };

    qvl_keystone2grabbercontrol_dmx();
    ~qvl_keystone2grabbercontrol_dmx() override = default;

    // The buttons and the colour matrix take the mouse themselves.
    void on_mouse(qvl_mouseevent&) override {}
    void draw() override;
    // A chosen patch file is read; a release of "Define Fixture" opens the
    // layout dialog.
    void on_linked_value(const qvl_linkmessage& message) override;

    // The grabber the page acts on: the only element, when it is a DMX
    // grabber.
    qvl_keystone2grabber_dmx* single_grabber() const;
    qvl_textbutton& define_fixture_button() { return define_fixture; }
    qvl_filenamebutton& patch_file_button() { return patch_file; }

private:
    qvl_textbutton define_fixture;
    qvl_filenamebutton patch_file;
};
