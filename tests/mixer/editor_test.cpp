// The editor's tabs as the settings, the tab buttons, values and OSC choose
// them, and its delayed preload commands.
#include "tests/mixer/qvl_mixer_test.h"
#include "tests/support/qvl_recorded_log.h"

#include "app/qvl_globals.h"
#include "app/qvl_settings.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "widgets/qvl_addressresolver.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include <cmath>
#include <limits>

namespace {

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

    qvl_editor& make_editor()
    {
        editor = new qvl_editor;
        bring_to_front(editor);
        return *editor;
    }

    // Frames of the given length until the clock has advanced by ms.
    void run_for(int64_t ms, int64_t frame_ms = 40)
    {
        for (int64_t elapsed = 0; elapsed < ms; elapsed += frame_ms) {
            global_clock += frame_ms;
            qvl_widgetregistry::instance()->update_widgets();
        }
    }

    qvl_editor* editor = nullptr;
};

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
        {7, false, 0, editor_label}, // out of range: ignored
        {1, true, 4, capture_label}, // kiosk mode shows the capture tab
    };
    const char* const titles[] = {"Preload", "Playlist", "Keystone 2", "Live Editor", "Capture"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        set_setting("/windows/misc/editor", "last_active_tab", c.saved);
        set_setting("/windows/misc/", "kiosk_mode", c.kiosk);
        {
            qvl_editor built;
            EXPECT_EQ(built.current_tab(), c.tab);
            EXPECT_EQ(built.get_label(), c.label);
            EXPECT_EQ(built.tab_count(), 5);
            EXPECT_EQ(qvl_editor::tab_title(built.tab_kind(c.tab)), titles[c.tab]);
            built.show_tab(3);
        }
        qvl_use<qvl_settings> settings;
        EXPECT_EQ(settings->get_int("/windows/misc/editor", "last_active_tab", -1), 3) << "written at the end";
    }
}

TEST_F(editor_test, values_and_osc_select_a_tab_without_showing_it)
{
    qvl_editor& e = make_editor();
    const float nan = std::numeric_limits<float>::quiet_NaN();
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
    EXPECT_TRUE(e.on_osc(osc({std::string("LoadKeyStone"), std::string("/nonexistent/show.qvlkeystone2")}), ""));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.texts()[0].find("/nonexistent/show.qvlkeystone2"), std::string::npos);
    EXPECT_EQ(e.current_tab(), 1) << "handled, not a value";
}

TEST_F(editor_test, tab_buttons_show_their_tab_on_release)
{
    qvl_editor& e = make_editor();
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
    set_setting("/windows/misc/preload", "rows", 2);
    set_setting("/windows/misc/preload", "cols", 2);
    qvl_editor& e = make_editor();
    ASSERT_EQ(e.preload_bank().place_count(), 4);
    const qvl_ptr<qvl_widget> add = e.find_child("add");
    const qvl_ptr<qvl_widget> swap = e.find_child("swap");
    const qvl_ptr<qvl_widget> flipflop = e.find_child("flipflop");
    ASSERT_TRUE(add && swap && flipflop);
    for (int place = 0; place < 4; ++place) {
        e.preload_clip(place)->find_child("Add")->set_value(1);
        e.preload_clip(place)->find_child("Flipflop")->set_value(1);
    }

    qvl_recorded_log log;
    EXPECT_TRUE(add->on_osc(osc({2.0f}), ""));
    run_for(480);
    EXPECT_FLOAT_EQ(e.preload_clip(1)->find_child("Add")->get_value(), 1) << "still waiting";
    run_for(80);
    EXPECT_FLOAT_EQ(e.preload_clip(1)->find_child("Add")->get_value(), 0);
    EXPECT_FLOAT_EQ(e.preload_clip(0)->find_child("Add")->get_value(), 1);

    flipflop->on_osc(osc({int32_t(4)}), "");
    run_for(560);
    EXPECT_FLOAT_EQ(e.preload_clip(3)->find_child("Flipflop")->get_value(), 0);

    // Index -1 and an index past the places do nothing.
    add->on_osc(osc({0.0f}), "");
    run_for(560);
    add->on_osc(osc({5.0f}), "");
    run_for(560);
    EXPECT_FLOAT_EQ(e.preload_clip(0)->find_child("Add")->get_value(), 1);
    EXPECT_FLOAT_EQ(e.preload_clip(3)->find_child("Add")->get_value(), 1);
    EXPECT_TRUE(log.lines.empty());

    swap->on_osc(osc({1.0f}), "");
    run_for(560);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.texts()[0], "Could not resolve command");
}

TEST_F(editor_test, preload_addresses_reach_the_delayed_receivers_and_the_places_buttons)
{
    set_setting("/windows/misc/preload", "rows", 1);
    set_setting("/windows/misc/preload", "cols", 2);
    qvl_editor& e = make_editor();
    qvl_use<qvl_addressresolver> resolver;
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

} // namespace
