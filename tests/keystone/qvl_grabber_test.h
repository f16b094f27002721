#pragma once
// Tests of the grabbers: the keystone editor's fixture, DMX grabbers made as
// the operator makes them ("Create Element" with "DMX Grabber", the transfer
// type answered) and placed over a rectangle of the output, the dialogs
// answered through the windowing library's modal-dialog hook, and frame
// steps on a clock that the test moves.
#include "tests/keystone/qvl_keystone_test.h"

#include "keystone/qvl_dialog_grabber.h"
#include "keystone/qvl_dialog_uvragrabber.h"
#include "keystone/qvl_dialogdmxgrabber.h"
#include "keystone/qvl_keystone2grabber_dmx.h"

#include <wx/choicdlg.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>

#include <functional>
#include <string>
#include <vector>

// Answers "Choose DMX transfer type" with the entry (OK), or Cancel.
class qvl_expect_transfer_type : public wxExpectModalBase<wxSingleChoiceDialog> {
public:
    static constexpr int cancel = -1;
    explicit qvl_expect_transfer_type(int entry) : entry_(entry) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        if (entry_ == cancel)
            return wxID_CANCEL;
        dialog->SetSelection(entry_);
        return wxID_OK;
    }

private:
    int entry_;
};

// Looks at the grab-size dialog, then answers it.
class qvl_expect_grab_size : public wxExpectModalBase<qvl_dialog_grabber> {
public:
    explicit qvl_expect_grab_size(std::function<int(qvl_dialog_grabber&)> answer) : answer_(std::move(answer)) {}

protected:
    int OnInvoked(qvl_dialog_grabber* dialog) const override { return answer_(*dialog); }

private:
    std::function<int(qvl_dialog_grabber&)> answer_;
};

// Looks at the layout dialog "DMX Grabber" (its controls may be set), then
// answers it.
class qvl_expect_layout : public wxExpectModalBase<qvl_dialogdmxgrabber> {
public:
    explicit qvl_expect_layout(std::function<int(qvl_dialogdmxgrabber&)> answer) : answer_(std::move(answer)) {}

protected:
    int OnInvoked(qvl_dialogdmxgrabber* dialog) const override { return answer_(*dialog); }

private:
    std::function<int(qvl_dialogdmxgrabber&)> answer_;
};

// Looks at "UVRA Grabber Settings", then answers it.
class qvl_expect_uvra_settings : public wxExpectModalBase<qvl_dialog_uvragrabber> {
public:
    explicit qvl_expect_uvra_settings(std::function<int(qvl_dialog_uvragrabber&)> answer)
        : answer_(std::move(answer))
    {
    }

protected:
    int OnInvoked(qvl_dialog_uvragrabber* dialog) const override { return answer_(*dialog); }

private:
    std::function<int(qvl_dialog_uvragrabber&)> answer_;
};

class qvl_grabber_test : public qvl_keystone_test {
protected:
    // A DMX grabber of a keystone file: its name, send type (0 DMX, 1
    // Art-Net), start channel or universe, and grab size (the fixture's
    // matrix in DMX mode).
    struct file_grabber {
        std::string name;
        int send_type;
        int start;
        int width;
        int height;
    };

    // Milliseconds a frame step moves the clock on.
    static constexpr int64_t frame_period = 40;

    void SetUp() override;
    void TearDown() override;

    // The checker board over the whole output of 256 x 256.
    void show_board();

    // A DMX grabber made with "Create Element", DMX chosen as its transfer
    // type, or Art-Net with the grab size (the grab-size dialog answered).
    qvl_keystone2grabber_dmx& create_dmx_grabber();
    qvl_keystone2grabber_dmx& create_artnet_grabber(int width, int height);
    // Puts the grabber's handles on the corners of the rectangle (output
    // units, x0 < x1, y0 < y1).
    static void place(qvl_keystone2grabber& grabber, double x0, double y0, double x1, double y1);
    // Damping of 10 ms, so that a frame step shows the grab as it is.
    static void undamped(qvl_keystone2grabber_dmx& grabber);
    // A keystone file of the grabbers, in their order, each over the middle
    // of the output.
    static std::string grabber_layout(const std::vector<file_grabber>& grabbers);
    // The clock moves on by a frame, then a frame with the widgets' update.
    std::vector<qvl_rgba> step();
    // The grab's bytes, as the framebuffer grabber reads them.
    static std::vector<uint8_t> grabbed(qvl_keystone2grabber& grabber);

private:
    int64_t clock_before = 0;
};
