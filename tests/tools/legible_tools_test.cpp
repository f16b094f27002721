// Every tool dialog can be read: each is opened as the program opens it, at
// its own size, with the texts that change while it is open, and its
// captions and list columns are measured where GTK put them. (The IO
// dialog, the script console, the file cache dialog and the shader
// management are opened through the settings menu in the preferences'
// legibility test.)
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_dialog_compressionsettings.h"
#include "dialogs/tools/qvl_dialog_downloading.h"
#include "dialogs/tools/qvl_dialog_shaders.h"
#include "dialogs/tools/qvl_dialogshowfile.h"
#include "dialogs/tools/qvl_routedialog.h"
#include "tests/support/qvl_dialog_legibility.h"
#include "tests/support/qvl_https_server.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/widgets/qvl_route_test.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A pack name wider than its column's heading, and a pack that never comes
// (the server sends it a byte at a time), so that the progress shows.
const char* const long_pack = "announcements_of_the_second_act.fxpack";
const char* const stalled_pack = "stalled.fxpack";

class legible_tools : public route_test {
protected:
    void SetUp() override
    {
        route_test::SetUp();
        qvl_test_gui();
    }

    // The progress of a download that has fetched one pack and waits for
    // the next, as its dialog shows it; then Cancel.
    std::vector<std::string> download_progress_faults()
    {
        std::ofstream(server_.root() + "fxpack.txt") << long_pack << "\n" << stalled_pack << "\n";
        std::ofstream(server_.root() + long_pack) << "pack";
        std::ofstream(server_.root() + stalled_pack) << "pack";
        std::ofstream(server_.root() + stalled_pack + ".stall") << "";
        qvl_use<qvl_settings>()->set_string("/shaders/", "ca_file", server_.ca_file());
        qvl_dialog_shaders dialog(nullptr, wxID_ANY, wxEmptyString);
        const std::filesystem::path effects = std::filesystem::path(resources_.folder()) / "effects";
        std::filesystem::create_directories(effects);
        dialog.effects_folder = wxString::FromUTF8((effects / "").string());
        dialog.server_box->SetValue(wxString::FromUTF8(server_.host()));
        std::vector<std::string> faults;
        bool looked = false;
        wxTimer look;
        look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            qvl_dialog_downloading* progress = dialog.downloading;
            if (looked || !progress || progress->pack_list->GetItemCount() < 2 ||
                progress->pack_list->GetItemText(0, 1).empty() || !qvl_layout_settled(*progress))
                return;
            looked = true;
            faults = qvl_cut_captions(*progress);
            wxCommandEvent cancel(wxEVT_BUTTON, qvl_dialog_downloading::id_cancel);
            cancel.SetEventObject(progress->cancel_button);
            wxPostEvent(progress, cancel);
        });
        look.Start(look_ms);
        wxCommandEvent update(wxEVT_BUTTON, qvl_dialog_shaders::id_update);
        update.SetEventObject(dialog.update_button);
        dialog.GetEventHandler()->ProcessEvent(update);
        EXPECT_TRUE(looked) << "the download showed its progress";
        return faults;
    }

    static constexpr int look_ms = 10;
    qvl_temp_resources resources_;
    qvl_https_server server_;
};

// The dialog with every quality the slider offers, as its text names it.
void look_at_every_quality(qvl_dialog_compressionsettings& dialog)
{
    for (int quality = dialog.quality_slider->GetMin(); quality <= dialog.quality_slider->GetMax(); ++quality) {
        SCOPED_TRACE(testing::Message() << "quality " << quality);
        dialog.quality_slider->SetValue(quality);
        wxScrollEvent scrolled(wxEVT_SCROLL_CHANGED, qvl_dialog_compressionsettings::quality_slider_id);
        dialog.on_quality_scroll(scrolled);
        qvl_expect_legible_window(dialog, qvl_pages::shown);
    }
}

// The editor with a formula that does not compile, whose status says why.
void look_at_a_wrong_formula(qvl_routedialog& dialog)
{
    dialog.set_expression_text("x +* 2");
    qvl_expect_legible_window(dialog, qvl_pages::shown);
    dialog.set_expression_text("x");
}

} // namespace

TEST_F(legible_tools, every_tool_dialog_shows_its_captions_whole)
{
    ASSERT_EQ(server_.problem(), "");
    qvl_route::set_expression_editor(qvl_routedialog::edit);
    qvl_route& route = connect();
    struct tool_dialog {
        const char* name;
        std::function<void()> open;
    };
    const tool_dialog dialogs[] = {
        {"expression editor",
         [&route] { wxTEST_DIALOG(route.edit_expression(), qvl_expect_legible<qvl_routedialog>(look_at_a_wrong_formula)); }},
        {"show-file dialog",
         [] {
             qvl_dialogshowfile dialog(nullptr, wxID_ANY, _("Assemble a Showfile"));
             qvl_expect_legible_window(dialog);
         }},
        {"compression settings",
         [] {
             wxTEST_DIALOG(qvl_dialog_compressionsettings::ask("second_act_opening_waves_0001.png", 1920, 1080, 1, 0),
                           qvl_expect_legible<qvl_dialog_compressionsettings>(look_at_every_quality));
         }},
        {"download progress",
         [this] {
             for (const std::string& fault : download_progress_faults())
                 ADD_FAILURE() << fault;
         }},
    };
    for (const tool_dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        dialog.open();
    }
    qvl_route::set_expression_editor({});
}
