#pragma once
// The IO settings dialog as the settings command builds it (over the main
// window, any identifier, "External IO Settings"), over input devices of
// the test's own, in a temporary settings store whose audio stays closed
// unless the test opens it. The user's clicks and choices reach the dialog
// as the windowing library delivers them; the program's boxes are answered
// through wxTEST_DIALOG.
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "dialogs/tools/qvl_IOdialog.h"
#include "dialogs/tools/qvl_jsconsole.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_iotuio.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_test_widget.h"

#include <tinyxml.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Answers the program's message box and keeps its title and message.
class qvl_box_answer : public wxExpectModalBase<qvl_messagebox, qvl_box_answer> {
public:
    explicit qvl_box_answer(int answer, std::vector<std::string>* shown = nullptr) : answer_(answer), shown_(shown)
    {
    }

protected:
    int OnInvoked(qvl_messagebox* box) const override
    {
        if (shown_) {
            std::string message;
            for (wxWindow* child : box->GetChildren()) {
                if (auto* text = dynamic_cast<wxStaticText*>(child))
                    message += text->GetLabel().utf8_string();
            }
            shown_->push_back(box->GetTitle().utf8_string() + " | " + message);
        }
        return answer_;
    }

private:
    int answer_;
    std::vector<std::string>* shown_;
};

class qvl_io_dialog_test : public qvl_registry_test {
protected:
    void SetUp() override
    {
        qvl_registry_test::SetUp();
        qvl_test_gui();
        settings_->set_bool("/audiomanager/out/", "open_audio", false);
    }

    void TearDown() override
    {
        close_dialog();
        if (qvl_jsconsole* console = find_console())
            console->Destroy();
        qvl_run_events(10);
        the_keyboard_device = nullptr;
        the_dmx_device = nullptr;
        the_timer_device = nullptr;
        the_tuio_device = nullptr;
        the_midi_device = nullptr;
        keyboard_.reset();
        dmx_.reset();
        timer_.reset();
        tuio_.reset();
        midi_.reset();
        qvl_registry_test::TearDown();
    }

    // The devices of the object graph but MIDI.
    void make_devices()
    {
        keyboard_ = std::make_unique<qvl_iokeyboard>();
        the_keyboard_device = keyboard_.get();
        dmx_ = std::make_unique<qvl_iodmx>();
        the_dmx_device = dmx_.get();
        timer_ = std::make_unique<qvl_iotimer>();
        the_timer_device = timer_.get();
        tuio_ = std::make_unique<qvl_iotuio>();
        the_tuio_device = tuio_.get();
    }

    qvl_IOdialog& open_dialog()
    {
        dialog_.reset(new qvl_IOdialog(the_main_window(), wxID_ANY, "External IO Settings"));
        return *dialog_;
    }

    // Shows the dialog modally, as the settings command does, runs the steps
    // inside its modal loop and then ends it with Cancel.
    void run_modal(const std::function<void()>& steps)
    {
        dialog_->CallAfter([this, steps] {
            steps();
            dialog_->EndModal(wxID_CANCEL);
        });
        dialog_->ShowModal();
    }

    // Closes the dialog; a question it asks on the way is answered No.
    void close_dialog()
    {
        qvl_dialog_counter boxes;
        dialog_.reset();
    }

    // A click on the dialog's button.
    void press(int id) const
    {
        wxWindow* button = dialog_->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    // The user picks entry n of the device choice.
    void choose_device(int entry) const
    {
        dialog_->device_choice->SetSelection(entry);
        wxCommandEvent choice(wxEVT_CHOICE, dialog_->device_choice->GetId());
        choice.SetEventObject(dialog_->device_choice);
        choice.SetInt(entry);
        dialog_->device_choice->ProcessWindowEvent(choice);
    }

    // The user picks an entry of a drop-down box.
    static void choose(wxComboBox* combo, const wxString& entry)
    {
        combo->SetStringSelection(entry);
        wxCommandEvent choice(wxEVT_COMBOBOX, combo->GetId());
        choice.SetEventObject(combo);
        choice.SetInt(combo->GetSelection());
        combo->ProcessWindowEvent(choice);
    }

    // The user selects a row of the table.
    void select_row(int row) const
    {
        dialog_->event_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }

    // The rows of the table as "event | target".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> texts;
        wxListCtrl* list = dialog_->event_list;
        for (int row = 0; row < list->GetItemCount(); ++row)
            texts.push_back((list->GetItemText(row, 0) + " | " + list->GetItemText(row, 1)).utf8_string());
        return texts;
    }

    // The stored mapping set of the device as "keyA keyB receiver type".
    std::vector<std::string> stored_lines(const qvl_iobase& device) const
    {
        std::vector<std::string> lines;
        const TiXmlElement set = device.get_current_config_xml();
        for (const TiXmlElement* line = set.FirstChildElement("iomapline"); line;
             line = line->NextSiblingElement("iomapline")) {
            lines.push_back(std::string(line->Attribute("keyA")) + " " + line->Attribute("keyB") + " " +
                            line->Attribute("receiver") + " " + line->Attribute("type"));
        }
        return lines;
    }

    static qvl_jsconsole* find_console()
    {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* console = dynamic_cast<qvl_jsconsole*>(window))
                return console;
        }
        return nullptr;
    }

    qvl_temp_resources resources_;
    qvl_use<qvl_settings> settings_;
    qvl_use<qvl_addressresolver> resolver_;
    std::unique_ptr<qvl_iokeyboard> keyboard_;
    std::unique_ptr<qvl_iodmx> dmx_;
    std::unique_ptr<qvl_iotimer> timer_;
    std::unique_ptr<qvl_iotuio> tuio_;
    std::unique_ptr<qvl_iomidi> midi_;
    std::unique_ptr<qvl_IOdialog> dialog_;
};
