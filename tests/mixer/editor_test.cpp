// The editor's tabs as the settings, the tab buttons, values and OSC choose
// them, its delayed preload commands, its new-clip button and the keystone
// requests it passes on.
#include "tests/mixer/qvl_mixer_test.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_stored_setting.h"

#include "core/qvl_pending_loads.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "media/qvl_mousesensitive_texture_button.h"
#include "mixer/qvl_editor.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include "core/qvl_freeimage.h"
#include <wx/filename.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace {

// The editor's label follows the tab that was shown. A tab that was merely selected by a value
// leaves the label alone, which is how the tests tell the two apart.
const char* const preload_label = "preloads - click to open";
const char* const playlist_label = "playlist - arrange and play preloads sequentially";
const char* const editor_label = "editor - doubleclick to open file dialog";
const char* const capture_label = "capture - lock capturing at the capture progress bars";

class editor_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        build_mixer();
    }

    // Called by the tests and not by SetUp, which leaves them room to store settings, such as the
    // preload rows and columns, before the editor is built.
    qvl_editor& make_editor()
    {
        editor = new qvl_editor;
        bring_to_front(editor);
        return *editor;
    }

    // Frames of the given length until the clock has advanced by ms.
    void run_for(int64_t ms, int64_t frame_ms = 40)
    {
        // Runs whole frames, so the time is rounded up: 480 ms are 12 frames of 40 ms, while 500
        // ms would be 13 frames, or 520 ms.
        for (int64_t elapsed = 0; elapsed < ms; elapsed += frame_ms) {
            // The clock moves before the update, so the widgets see the new time within the same
            // frame.
            global_clock += frame_ms;
            qvl_widgetregistry::instance()->update_widgets();
        }
    }

    // A small picture file below the resources folder; its full path.
    std::string picture_file(const std::string& relative) const
    {
        const std::string path = resources->folder() + "/" + relative;
        // FreeImage does not create folders, so a nested path such as footage/still.png needs its
        // parent first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FIBITMAP* bitmap = FreeImage_Allocate(16, 16, 24);
        FreeImage_Save(FIF_PNG, bitmap, path.c_str());
        // The caller owns an allocated bitmap, and saving does not free it.
        FreeImage_Unload(bitmap);
        return path;
    }

    // The file of the medium of the newest clip in use; "none" without one.
    std::string newest_clip_media() const
    {
        // Needs an editor and at least one clip in use, as back() on an empty list is undefined. A
        // clip without a medium is fine and gives "none".
        const qvl_cached_media* medium = editor->clips_in_use().back()->get_media();
        return medium ? medium->file_name.utf8_string() : "none";
    }

    // Null until make_editor has run.
    qvl_editor* editor = nullptr;
};

// Builds a message with the editor's address even where a test gives it to another widget, such as
// "add" or "swap". Those tests call on_osc on the receiver itself, so the address plays no part in
// finding it.
qvl_oscmessage osc(std::vector<qvl_oscargument> arguments)
{
    return qvl_oscmessage{"/qvl/editor", std::move(arguments)};
}

TEST_F(editor_test, the_saved_tab_comes_back_except_the_keystone_tab_without_a_keyboard)
{
    const struct {
        int saved;
        bool kiosk;
        int tab;
        const char* label;
    } cases[] = {
        {2, false, 0, preload_label}, // keystone: no keyboard device yet
        {0, false, 0, preload_label},
        {1, false, 1, playlist_label},
        {3, false, 3, editor_label},
        {4, false, 4, capture_label},
        {7, false, 0, preload_label}, // beyond its range: the default, the first tab
        {1, true, 4, capture_label}, // kiosk mode shows the capture tab
    };
    const char* const titles[] = {"Preload", "Playlist", "Keystone 2", "Live Editor", "Capture"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        // Stored anew in each round, because the editor of the round before wrote its own last
        // tab, 3, into the same setting. Both settings must be in place before the editor is
        // built.
        set_setting("/windows/misc/editor", "last_active_tab", c.saved);
        set_setting("/windows/misc/", "kiosk_mode", c.kiosk);
        {
            qvl_editor built;
            EXPECT_EQ(built.current_tab(), c.tab);
            EXPECT_EQ(built.get_label(), c.label);
            EXPECT_EQ(built.tab_count(), 5);
            EXPECT_EQ(qvl_editor::tab_title(built.tab_kind(c.tab)), titles[c.tab]);
            // Whatever tab the case began with, the settings must hold 3 once the end of this
            // block has destroyed the editor.
            built.show_tab(3);
        }
        qvl_use<qvl_settings> settings;
        EXPECT_EQ(qvl_stored_number("/windows/misc/editor", "last_active_tab", -1), 3) << "written at the end";
    }
}

TEST_F(editor_test, values_and_osc_select_a_tab_without_showing_it)
{
    qvl_editor& e = make_editor();
    // NaN compares false with every bound and has no defined conversion to int, so it needs an
    // answer of its own: the first tab.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected tabs fit a value held to 0..1, multiplied by 4 and cut to a whole number: 0.5
    // gives 2, 0.99 gives 3 (from 3.96), -2 gives 0 and 7 gives 4. A message without arguments
    // counts like a 1.
    const struct {
        std::vector<qvl_oscargument> arguments;
        int tab;
    } cases[] = {
        {{}, 4},
        {{0.5f}, 2},
        {{0.99f}, 3},
        {{-2.0f}, 0},
        {{7.0f}, 4},
        {{int32_t(0)}, 0},
        {{nan}, 0},
    };
    for (const auto& c : cases) {
        // Sets tab and label back to the playlist, so that a label unchanged afterwards proves
        // that the value selected a tab without showing it.
        e.show_tab(1);
        EXPECT_TRUE(e.on_osc(osc(c.arguments), ""));
        EXPECT_EQ(e.current_tab(), c.tab) << c.arguments.size();
        EXPECT_EQ(e.get_label(), playlist_label) << "no label change";
    }
    // A message id leads: the value follows it.
    EXPECT_TRUE(e.on_osc(osc({std::string("MSGID7"), 0.99f}), "MSGID7"));
    EXPECT_EQ(e.current_tab(), 3);
}

TEST_F(editor_test, a_remote_keystone_load_of_a_missing_file_reports_and_asks_nothing)
{
    qvl_editor& e = make_editor();
    e.show_tab(1);
    qvl_recorded_log log;
    // The command is in mixed case here and in lower case in the keystone test further down; both
    // spellings are taken.
    EXPECT_TRUE(e.on_osc(osc({std::string("LoadKeyStone"), std::string("/nonexistent/show.qvlkeystone2")}), ""));
    // A missing file is reported within the call itself. A file that exists is loaded later, over
    // frame steps, as the keystone test shows.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.texts()[0].find("/nonexistent/show.qvlkeystone2"), std::string::npos);
    // Had the message been read as a value, the tab would have moved away from 1.
    EXPECT_EQ(e.current_tab(), 1) << "handled, not a value";
}

TEST_F(editor_test, tab_buttons_show_their_tab_on_release)
{
    qvl_editor& e = make_editor();
    // The cases run in order on one editor, so the rows that do nothing expect tab 1, left by the
    // second row.
    const struct {
        int link;
        int state;
        int tab;
    } cases[] = {
        {qvl_editor::link_first_tab + 4, 1, 4},
        {qvl_editor::link_first_tab + 1, 1, 1},
        {qvl_editor::link_first_tab + 3, 0, 1}, // a press does nothing
        {qvl_editor::link_first_tab + 5, 1, 1}, // no such tab
        {50, 1, 1},
    };
    for (const auto& c : cases) {
        // The three numbers are the link id, a 0 that the cases leave alone, and the button state,
        // where 1 is a release and 0 a press. The tab is the link id less link_first_tab, valid
        // from 0 to 4.
        e.on_linked_value({float(c.link), 0, float(c.state)});
        EXPECT_EQ(e.current_tab(), c.tab) << c.link;
    }
    // A tab button set to 0 by program reports a release.
    e.tab_button(3)->set_value(0);
    EXPECT_EQ(e.current_tab(), 3);
    EXPECT_EQ(e.get_label(), editor_label);
}

TEST_F(editor_test, delayed_commands_press_the_preload_clips_buttons_half_a_second_later)
{
    // Two rows of two columns give the four places asserted below; the settings have to be stored
    // before the editor is built.
    set_setting("/windows/misc/preload", "rows", 2);
    set_setting("/windows/misc/preload", "cols", 2);
    qvl_editor& e = make_editor();
    ASSERT_EQ(e.preload_bank().place_count(), 4);
    // The delayed receivers are children of the editor with lower-case names. The buttons they
    // press sit in the preload clips and are called "Add" and "Flipflop".
    const qvl_ptr<qvl_widget> add = e.find_child("add");
    const qvl_ptr<qvl_widget> swap = e.find_child("swap");
    const qvl_ptr<qvl_widget> flipflop = e.find_child("flipflop");
    ASSERT_TRUE(add && swap && flipflop);
    // The buttons start at 1 because a press by a delayed command shows as a value of 0. A button
    // still at 1 was not pressed.
    for (int place = 0; place < 4; ++place) {
        e.preload_clip(place)->find_child("Add")->set_value(1);
        e.preload_clip(place)->find_child("Flipflop")->set_value(1);
    }

    qvl_recorded_log log;
    // Numbers in messages count places from 1, while preload_clip counts from 0, so 2.0 means
    // preload_clip(1).
    EXPECT_TRUE(add->on_osc(osc({2.0f}), ""));
    // 12 frames of 40 ms stop at 480, just short of the half second; the 80 ms that follow reach
    // 560 and pass it.
    run_for(480);
    EXPECT_FLOAT_EQ(e.preload_clip(1)->find_child("Add")->get_value(), 1) << "still waiting";
    run_for(80);
    EXPECT_FLOAT_EQ(e.preload_clip(1)->find_child("Add")->get_value(), 0);
    EXPECT_FLOAT_EQ(e.preload_clip(0)->find_child("Add")->get_value(), 1);

    // A whole number works like a float: 4 is the last place, preload_clip(3).
    flipflop->on_osc(osc({int32_t(4)}), "");
    run_for(560);
    EXPECT_FLOAT_EQ(e.preload_clip(3)->find_child("Flipflop")->get_value(), 0);

    // Index -1 and an index past the places do nothing.
    add->on_osc(osc({0.0f}), "");
    // Each of the two messages gets a full wait of its own, so a press by either would have
    // happened before the buttons are read.
    run_for(560);
    add->on_osc(osc({5.0f}), "");
    run_for(560);
    EXPECT_FLOAT_EQ(e.preload_clip(0)->find_child("Add")->get_value(), 1);
    EXPECT_FLOAT_EQ(e.preload_clip(3)->find_child("Add")->get_value(), 1);
    // Numbers without a place are passed over silently, and the successful presses log nothing
    // either. The line counted below therefore comes from "swap" alone.
    EXPECT_TRUE(log.lines.empty());

    swap->on_osc(osc({1.0f}), "");
    run_for(560);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.texts()[0], "Could not resolve command");
}

TEST_F(editor_test, preload_addresses_reach_the_delayed_receivers_and_the_places_buttons)
{
    // One row of two columns gives two places, so that place 3 in the last case does not exist.
    set_setting("/windows/misc/preload", "rows", 1);
    set_setting("/windows/misc/preload", "cols", 2);
    qvl_editor& e = make_editor();
    qvl_use<qvl_addressresolver> resolver;
    // Without a number an address means the delayed receiver; with one it means the button of that
    // place, counted from 1. The number may stand before or after the button's name, the case of
    // "FlipFlop" does not matter, and a number alone gives the clip itself.
    const struct {
        const char* address;
        qvl_ptr<qvl_widget> widget;
    } cases[] = {
        {"/qvl/editor", qvl_ptr<qvl_widget>(&e)},
        {"/qvl/preload/add", e.find_child("add")},
        {"/qvl/preload/FlipFlop", e.find_child("flipflop")},
        {"/qvl/preload/2/add", e.preload_clip(1)->find_child("Add")},
        {"/qvl/preload/trigger/1", e.preload_clip(0)->find_child("Trigger")},
        {"/qvl/preload/1", e.preload_clip(0)},
        {"/qvl/preload/3/add", qvl_ptr<qvl_widget>()}, // no such place
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolver->resolve(c.address).get(), c.widget.get()) << c.address;
}

TEST_F(editor_test, the_new_clip_button_makes_a_clip_of_the_default_clip_or_an_empty_one)
{
    qvl_editor& e = make_editor();
    const std::string still = picture_file("footage/still.png");
    const std::string elsewhere = picture_file("elsewhere/other.png");
    // A relative setting is looked up below the resources folder and a full path is taken as it
    // is. A file that does not exist still gives a clip, but one without a medium.
    const struct {
        const char* setting; // none: the built-in default, which is not shipped
        std::string media;
    } cases[] = {
        {nullptr, "none"},
        {"footage/still.png", still},
        {elsewhere.c_str(), elsewhere},
        {"footage/missing.png", "none"},
    };
    qvl_recorded_log log;
    // The case without a setting has to come first, because a value stored by a later round stays
    // in the settings.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "default");
        if (c.setting)
            qvl_use<qvl_settings>()->set_string("/windows/misc/", "defaultclip", c.setting);
        // The clips of earlier rounds stay in use, so each round compares with its own starting
        // count.
        const size_t before = e.clips_in_use().size();
        e.on_linked_value({float(qvl_editor::link_new_clip), 0, float(qvl_mouse::press)});
        EXPECT_EQ(e.clips_in_use().size(), before) << "a press makes nothing";
        e.on_linked_value({float(qvl_editor::link_new_clip), 0, float(qvl_mouse::release)});
        ASSERT_EQ(e.clips_in_use().size(), before + 1);
        EXPECT_EQ(newest_clip_media(), c.media);
    }
    // The missing files are passed over without a report, unlike a missing file that is opened by
    // name.
    EXPECT_EQ(log.texts(), std::vector<std::string>());
}

TEST_F(editor_test, opened_media_files_away_from_every_widget_each_get_a_clip)
{
    qvl_editor& e = make_editor();
    const std::string first = picture_file("first.png");
    const std::string second = picture_file("second.png");
    wxArrayString names;
    names.Add(wxString::FromUTF8(first));
    names.Add(wxString::FromUTF8(resources->folder() + "/missing.png")); // opens nothing: skipped
    names.Add(wxString::FromUTF8(second));
    {
        qvl_recorded_log log;
        // No widget lies at -1, -1, so the files are not handed to one and become clips of the
        // editor.
        media_manager->open_files_at(names, -1, -1);
        EXPECT_EQ(log.lines.size(), 1u) << "the missing file is reported";
    }
    // The missing file in the middle does not stop the one after it, and the clips keep the order
    // of the names.
    ASSERT_EQ(e.clips_in_use().size(), 2u);
    EXPECT_EQ(e.clips_in_use()[0]->get_media()->file_name.utf8_string(), first);
    EXPECT_EQ(newest_clip_media(), second);

    // The open dialog: a cancel makes nothing, a chosen file a clip, and its
    // path is remembered.
    wxTEST_DIALOG(media_manager->open_media_dialog(true), qvl_expect_file_dialog(wxString::FromUTF8(first), wxID_CANCEL));
    EXPECT_EQ(e.clips_in_use().size(), 2u);
    // This file already has a clip; choosing it again adds a third one all the same.
    wxTEST_DIALOG(media_manager->open_media_dialog(true), qvl_expect_file_dialog(wxString::FromUTF8(second)));
    ASSERT_EQ(e.clips_in_use().size(), 3u);
    EXPECT_EQ(newest_clip_media(), second);
    EXPECT_EQ(qvl_use<qvl_settings>()->get_string("filedialogproperties", "lastopenmedia", ""), wxString::FromUTF8(second));
}

// The open dialog starts in the user's data folder, then in the folder of the
// file chosen last, and in the data folder again once that folder is gone.
TEST_F(editor_test, the_open_dialog_starts_in_the_data_folder_then_where_the_last_file_was_chosen)
{
    make_editor();
    const std::string picture = picture_file("pictures/first.png");
    const std::string picture_folder = resources->folder() + "/pictures";
    // Opens the dialog, cancels it and returns the folder it started in. The cancel matters: a
    // chosen file would change the folder for the next call.
    const auto start_folder = [this] {
        qvl_file_dialog_offer offer;
        wxTEST_DIALOG(media_manager->open_media_dialog(true), qvl_expect_file_dialog("", wxID_CANCEL, &offer));
        return qvl_folder_name(offer.folder);
    };
    EXPECT_EQ(start_folder(), resources->data_folder());
    wxTEST_DIALOG(media_manager->open_media_dialog(true), qvl_expect_file_dialog(wxString::FromUTF8(picture)));
    EXPECT_EQ(start_folder(), picture_folder);
    EXPECT_EQ(start_folder(), picture_folder) << "a cancel keeps it";
    // The folder "gone" is never created, so the stored path leads nowhere and the dialog has to
    // fall back.
    qvl_use<qvl_settings>()->set_string("filedialogproperties", "lastopenmedia",
                                        wxString::FromUTF8(resources->folder() + "/gone/first.png"));
    EXPECT_EQ(start_folder(), resources->data_folder());
}

TEST_F(editor_test, keystone_requests_reach_the_keystone_editor_which_refuses_foreign_files_unchanged)
{
    qvl_editor& e = make_editor();
    const std::string keystone = resources->folder() + "/screen.qvlkeystone2";
    // Well-formed XML under the right file extension, but not a keystone the editor accepts, so
    // the refusal rests on the content.
    resources->write("screen.qvlkeystone2", "<keystone />");
    qvl_recorded_log log;
    // The direct call loads at once: it returns false and logs the first line before the message
    // below is sent.
    EXPECT_FALSE(e.load_keystone_file(wxString::FromUTF8(keystone)));
    EXPECT_TRUE(e.keystone().is_untitled()) << "the failed load keeps the keystone as it was";
    // True means that the message was understood, not that the file was loaded; the load has only
    // been queued.
    EXPECT_TRUE(e.on_osc(osc({std::string("loadkeystone"), keystone}), ""));
    EXPECT_EQ(log.lines.size(), 1u) << "the load waits for the frame step";
    // It runs over frame steps, its file read on a thread meanwhile.
    EXPECT_TRUE(qvl_pending_loads::run_next());
    while (qvl_pending_loads::run_next()) {
    }
    ASSERT_EQ(log.lines.size(), 2u);
    // The direct load and the queued one each log a line that names the file.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NE(log.texts()[i].find(keystone), std::string::npos) << log.texts()[i];
    EXPECT_EQ(resources->read("screen.qvlkeystone2"), "<keystone />");
    wxString saved = wxString::FromUTF8(resources->folder() + "/saved");
    // The refused loads leave a keystone that can still be saved, and saving adds no line to the
    // log.
    EXPECT_TRUE(e.keystone().save_to(saved));
    EXPECT_TRUE(wxFileName::Exists(saved)) << saved;
    EXPECT_EQ(log.lines.size(), 2u);

    // The keystone branch of receiver addresses reaches the pivots of the
    // surfaces, and nothing beside them.
    qvl_use<qvl_addressresolver> resolver;
    // Addresses count surfaces, columns and rows from 1, the lists from 0. Pivots are numbered
    // down the columns, two rows to each: column 1, row 1 is pivot 0, and column 2, row 1 is pivot
    // 2.
    const qvl_ptr<qvl_keystone2element> surface = e.keystone().elements().at(0);
    EXPECT_EQ(resolver->resolve("/qvl/keystone/element/1/pivot/col/1/row/1/xposition"),
              surface->pivot(0)->find_child("xposition"));
    EXPECT_EQ(resolver->resolve("/qvl/keystone/element/1/pivot/col/2/row/1"), surface->pivot(2));
    // A second surface, a third column, a surface without a pivot, the soft edge and the bare
    // branch all resolve to nothing.
    for (const char* address : {"/qvl/keystone/element/2/pivot/col/1/row/1/xposition", "/qvl/keystone/element/1",
                                "/qvl/keystone/element/1/pivot/col/3/row/1", "/qvl/keystone/softedge/x",
                                "/qvl/keystone"})
        EXPECT_FALSE(resolver->resolve(address)) << address;
    EXPECT_FALSE(e.resolve_keystone_element("grabber", 0));
}

TEST_F(editor_test, the_branding_picture_tops_the_left_half_of_the_live_editor_when_switched_on)
{
    const char* const picture = "skin/branding/solvane/solvane_runtime.png";
    // The test has a resources folder of its own, so the shipped picture is copied there under the
    // same relative path.
    resources->write(picture, shipped_resource(picture));
    set_setting("/windows/misc/editor", "last_active_tab", 3); // the live editor
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        qvl_use<qvl_settings>()->set_bool("/windows/branding", "solvane_branding", on);
        // Made before the editor, so that a failure to open the picture at any point from its
        // construction on would be recorded.
        qvl_recorded_log log;
        qvl_editor built;
        // The numbers are two corners: x from 1 to 9.2 and y from 0.5 to 10.
        built.set_bbox(1, 0.5f, 9.2f, 10);
        built.draw();
        EXPECT_EQ(log.texts(), std::vector<std::string>()) << "the picture opens";
        if (!on) {
            EXPECT_FALSE(built.branding());
            continue;
        }
        ASSERT_TRUE(built.branding());
        const qvl_floatrect& box = built.branding()->get_box();
        // Inset by 0.1: 1.1 .. 9.1 by 0.6 .. 9.9; the left half is 4 wide,
        // and 4 x 152 / 512 high from the top.
        EXPECT_FLOAT_EQ(box.x1, 1.1f);
        EXPECT_FLOAT_EQ(box.x2, 5.1f);
        EXPECT_FLOAT_EQ(box.y2, 9.9f);
        // The height is 4 x 152 / 512 = 1.1875, which puts the lower edge at 8.7125. The tolerance
        // allows for float rounding.
        EXPECT_NEAR(box.y1, 9.9f - 4 * 152.0f / 512, 1e-5);
        const wxString opened = wxString::FromUTF8(resources->folder() + "/" + picture);
        EXPECT_NE(media_manager->picture_media.Index(opened), wxNOT_FOUND) << opened;
    }
}

} // namespace
