/*
 * Checks the widget registry and the mouse dispatch built on it, using widgets that note the calls
 * they get. It covers ids, names, the table of loaded widgets, the top-level list, the deletion
 * queue and the update pass, then who hears of a mouse event and what happens when a handler
 * throws or destroys widgets. For a mouse test, place() enters a widget in the hit list, mouse()
 * sends an event at a pixel, and the noted states are compared. Hit list and canvas size are
 * global, so the fixture sets and restores them. The test of the time after teardown stands
 * outside the fixture, as it needs the registry gone.
 */
#include "core/qvl_globals.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_widgetframe.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Mouse dispatch against hit rectangles entered by hand, on a canvas of
// 400 x 300 pixels; the widgets' screen rectangles match their entries.
class widgetregistry_test : public qvl_registry_test {
protected:
    void SetUp() override
    {
        qvl_registry_test::SetUp();
        saved_width_ = canvas_width;
        saved_height_ = canvas_height;
        canvas_width = 400;
        canvas_height = 300;
        // Entries hold plain widget ids, and ids are reused, so an entry left from elsewhere could
        // point at a widget of this test.
        clear_hit_list();
    }
    void TearDown() override
    {
        clear_hit_list();
        canvas_width = saved_width_;
        canvas_height = saved_height_;
        qvl_registry_test::TearDown();
    }

    // The widget occupies the pixels from (x, y) to (x + 50, y + 50), y from
    // the bottom; a smaller depth is nearer.
    static void place(qvl_test_widget& widget, float x, float y, double depth = 0.5)
    {
        const qvl_floatrect rect{x, y, x + 50, y + 50};
        widget.set_screen_rect(rect);
        // The entry neither keeps the widget alive nor goes away with it; a test that replaces its
        // widgets has to clear the list.
        hit_list().add({rect, depth, static_cast<int32_t>(widget.get_id())});
    }

    // A mouse event at pixel (x, y) counted from the bottom.
    static void mouse(int state, int x, int y, int button = 0)
    {
        // The moves, -1 and -2, carry no button, so -1 goes in its place. Dispatch counts y from
        // the top: 25 from the bottom becomes 300 - 25 = 275, where 300 has to match the canvas
        // height set in SetUp.
        dispatch_mouse_event(state == -1 || state == -2 ? -1 : button, state, x, 300 - y);
    }

private:
    int64_t saved_width_ = 0;
    int64_t saved_height_ = 0;
};

// Gives a braced list a type, as EXPECT_EQ can't take a bare one.
std::vector<int> states(std::initializer_list<int> codes)
{
    return codes;
}

// Notes every call it gets and its end in a list that outlives it; it
// destroys itself in its press handling, or in the mouse handling of a
// release.
class self_destroying_widget : public qvl_test_widget {
public:
    enum moment { at_press, at_release };

    self_destroying_widget(std::vector<std::string>& calls, moment when) : calls_(calls), when_(when) {}
    ~self_destroying_widget() override { calls_.push_back("gone"); }

    void on_press() override
    {
        // Noted before the delete, after which no member may be touched.
        calls_.push_back("press");
        if (when_ == at_press)
            delete this;
    }
    void on_mouse(qvl_mouseevent& event) override
    {
        calls_.push_back("mouse " + std::to_string(event.state));
        // The press also comes through here, as state 0, and has to leave the widget alive for the
        // release.
        if (when_ == at_release && event.state == 1)
            delete this;
    }
    void on_release() override { calls_.push_back("release"); }

private:
    std::vector<std::string>& calls_;
    moment when_;
};

} // namespace

TEST_F(widgetregistry_test, ids_are_issued_densely_and_reused)
{
    auto first = std::make_unique<qvl_test_widget>();
    qvl_test_widget second;
    EXPECT_EQ(first->get_id(), 0u);
    EXPECT_EQ(second.get_id(), 1u);
    first.reset();
    qvl_test_widget third;
    // The freed 0 is given out again before a new number, 2, is opened.
    EXPECT_EQ(third.get_id(), 0u);
    EXPECT_EQ(registry().get_by_id(0).get(), &third);
    // An id without a widget throws, while the lookups by name and by load return a null pointer.
    EXPECT_EQ(thrown_text([&] { registry().get_by_id(7); }), "access non-existing widget");
    EXPECT_EQ(registry().widget_count(), 2u);
}

TEST_F(widgetregistry_test, the_load_table_keeps_loads_apart)
{
    qvl_test_widget early;
    qvl_test_widget late;
    // Both loads use the saved id 5; only the offset tells their widgets apart.
    registry().add_loaded(early, 5, 1000);
    registry().add_loaded(late, 5, 2000);
    EXPECT_EQ(registry().find_loaded(5, 1000).get(), &early);
    EXPECT_EQ(registry().find_loaded(5, 2000).get(), &late);
    EXPECT_FALSE(registry().find_loaded(5, 3000));
    // Sums of id and offset that meet do not mix loads up.
    registry().add_loaded(late, 4, 1001);
    // 5 + 1000 and 4 + 1001 are both 1005, so a table keyed by the sum would return the other
    // widget here.
    EXPECT_EQ(registry().find_loaded(5, 1000).get(), &early);

    const int64_t a = registry().new_load_offset();
    const int64_t b = registry().new_load_offset();
    EXPECT_NE(a, b);
}

TEST_F(widgetregistry_test, load_entries_of_a_destroyed_widget_go_with_it)
{
    auto loaded = std::make_unique<qvl_test_widget>();
    registry().add_loaded(*loaded, 5, 1000);
    loaded.reset();
    qvl_test_widget successor; // same id as the destroyed widget
    // The successor now has the id of the destroyed widget. If the entry had outlived its widget
    // and were resolved by id, it would lead to the successor.
    EXPECT_FALSE(registry().find_loaded(5, 1000));

    // An entry that a later load put under the same key stays.
    auto first = std::make_unique<qvl_test_widget>();
    registry().add_loaded(*first, 9, 1000);
    registry().add_loaded(successor, 9, 1000);
    // Destroying a widget may remove only the entries that still lead to it; the key 9 at 1000
    // already belongs to the successor.
    first.reset();
    EXPECT_EQ(registry().find_loaded(9, 1000).get(), &successor);
}

TEST_F(widgetregistry_test, names_are_exact_and_the_last_entry_wins)
{
    auto first = std::make_unique<qvl_test_widget>();
    qvl_test_widget second;
    first->set_name("/qvl/beatslider");
    EXPECT_EQ(registry().find_by_name("/qvl/beatslider").get(), first.get());
    EXPECT_FALSE(registry().find_by_name("/qvl/BeatSlider"));
    second.set_name("/qvl/beatslider");
    EXPECT_EQ(registry().find_by_name("/qvl/beatslider").get(), &second);
    // A new name is added to the table and the old one is kept, so this widget is now found under
    // both.
    second.set_name("/qvl/other");
    EXPECT_EQ(registry().find_by_name("/qvl/beatslider").get(), &second); // the old name stays
    first->set_name("/qvl/first");
    first.reset();
    // Once the widget is gone its name leads nowhere, rather than to a dangling pointer.
    EXPECT_FALSE(registry().find_by_name("/qvl/first"));
}

TEST_F(widgetregistry_test, bring_to_front_moves_without_duplicating)
{
    qvl_test_widget a;
    qvl_test_widget b;
    bring_to_front(&a);
    bring_to_front(&b);
    bring_to_front(&a);
    ASSERT_EQ(registry().top_level_count(), 2u);
    // The front is the end of the list: a, b and a again leave b at 0 and a at 1. An index past
    // the end gives a null pointer and does not throw.
    EXPECT_EQ(registry().get_top_level(0).get(), &b);
    EXPECT_EQ(registry().get_top_level(1).get(), &a);
    EXPECT_FALSE(registry().get_top_level(2));
}

TEST_F(widgetregistry_test, clear_deletes_top_level_widgets_last_first_and_queued_ones)
{
    std::vector<int> deleted;
    struct noting_widget : qvl_test_widget {
        noting_widget(std::vector<int>& list, int tag) : list_(list), tag_(tag) {}
        ~noting_widget() override { list_.push_back(tag_); }
        std::vector<int>& list_;
        int tag_;
    };
    // Allocated with new and not deleted here, as the registry deletes its top-level widgets.
    bring_to_front(new noting_widget(deleted, 1));
    bring_to_front(new noting_widget(deleted, 2));
    registry().queue_delete(qvl_ptr<qvl_widget>(new noting_widget(deleted, 3)));
    registry().clear();
    // Top-level widgets go from the front backwards, 2 and then 1, and the queue is emptied after
    // them.
    EXPECT_EQ(deleted, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(registry().widget_count(), 0u);
}

TEST_F(widgetregistry_test, queued_widgets_are_deleted_once_even_when_queued_twice)
{
    auto* doomed = new qvl_test_widget;
    const qvl_ptr<qvl_widget> pointer(doomed);
    registry().queue_delete(pointer);
    registry().queue_delete(pointer);
    registry().delete_queued();
    // The pointer doesn't own the widget; it turns null when the widget is destroyed, so the
    // second entry in the queue has nothing left to delete.
    EXPECT_FALSE(pointer);
    EXPECT_EQ(registry().widget_count(), 0u);
}

TEST_F(widgetregistry_test, a_throwing_update_is_logged_every_frame_and_the_others_go_on)
{
    qvl_recorded_log log;
    qvl_test_widget failing;
    qvl_test_widget healthy;
    // What is thrown is a plain string and not a std::exception, so a handler for std::exception
    // alone would let it through.
    failing.on_update_hook = [] { throw "Null pointer"; };
    registry().add_to_update_set(failing);
    registry().add_to_update_set(healthy);
    registry().update_widgets();
    registry().update_widgets();
    EXPECT_EQ(healthy.updates, 2);
    // One line for each of the two passes: a repeated failure is not held back.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(log.lines[0].StartsWith(" qvl_widgetregistry "));
    EXPECT_TRUE(log.lines[0].EndsWith(" Null pointer"));
}

TEST_F(widgetregistry_test, an_update_may_destroy_and_create_widgets)
{
    qvl_test_widget killer;
    auto victim = std::make_unique<qvl_test_widget>(); // updated after the killer
    std::unique_ptr<qvl_test_widget> newcomer;
    killer.on_update_hook = [&] {
        // The victim is still due in the pass that is running, so the pass has to cope with an
        // entry that vanishes ahead of it.
        victim.reset();
        newcomer = std::make_unique<qvl_test_widget>(); // takes over the victim's id
        registry().add_to_update_set(*newcomer);
    };
    registry().add_to_update_set(killer);
    registry().add_to_update_set(*victim);
    registry().update_widgets();
    EXPECT_EQ(killer.updates, 1);
    EXPECT_FALSE(victim);
    // Without this the second pass would run the hook again and replace the newcomer.
    killer.on_update_hook = nullptr;
    registry().update_widgets();
    // At least one, as it is left open whether the newcomer is already updated in the pass that
    // created it.
    EXPECT_GE(newcomer->updates, 1);
}

TEST_F(widgetregistry_test, a_press_reaches_every_widget_and_a_release_gives_one_leave)
{
    qvl_test_widget a;
    qvl_test_widget b;
    qvl_test_widget c;
    place(a, 0, 0);
    place(b, 100, 0);
    mouse(0, 25, 25);
    mouse(1, 25, 25);
    mouse(-2, 30, 30);
    // The target a gets the press, the release and the later move. The others get 5 for the press
    // and 3 for the release, even c, which has no rectangle. The move adds nothing for them, as
    // they have had their leave.
    EXPECT_EQ(a.states, states({0, 1, -2}));
    EXPECT_EQ(b.states, states({5, 3}));
    EXPECT_EQ(c.states, states({5, 3}));
    EXPECT_EQ(a.presses, 1);
    EXPECT_EQ(a.releases, 1);
    // The press and release handlers run for the target alone; the others hear of the click only
    // through their mouse states.
    EXPECT_EQ(b.presses + b.releases, 0);
}

TEST_F(widgetregistry_test, a_captured_widget_keeps_the_mouse_until_the_release)
{
    qvl_test_widget button;
    qvl_test_widget other;
    place(button, 0, 0);
    place(other, 100, 0);
    mouse(0, 25, 25);
    mouse(-1, 125, 25);
    // Hover and capture are separate: the drag goes to the button, while the widget under the
    // pointer is only remembered as hover.
    EXPECT_EQ(registry().hover().get(), &other);
    mouse(1, 125, 25);
    // The release too goes to the button, though it happens over the other widget, which is told 3
    // like any bystander.
    EXPECT_EQ(button.states, states({0, -1, 1}));
    EXPECT_EQ(other.states, states({5, 3}));
    EXPECT_FALSE(registry().captured());
    EXPECT_EQ(button.releases, 1);
}

TEST_F(widgetregistry_test, moves_over_empty_canvas_dispatch_nothing)
{
    qvl_test_widget widget;
    place(widget, 0, 0);
    mouse(-2, 200, 200);
    // A press that hits nothing doesn't even send the 5 that bystanders get when a widget is hit.
    mouse(0, 200, 200);
    EXPECT_TRUE(widget.states.empty());
}

TEST_F(widgetregistry_test, the_hover_widget_lies_behind_what_moves_with_the_pointer)
{
    struct {
        int captured_kind;
        bool hover_is_panel;
    } const cases[] = {{qvl_kind_pivot, true}, {qvl_kind_route, true}, {qvl_kind_button, false}};
    for (const auto& c : cases) {
        // The widgets of the case before are gone and their ids are in use again, so their entries
        // must not stay.
        clear_hit_list();
        qvl_test_widget dragged(c.captured_kind);
        qvl_test_widget front;
        qvl_test_widget panel(qvl_kind_panel);
        place(dragged, 0, 0);
        mouse(0, 25, 25);
        clear_hit_list();
        // Both cover the same pixels, with the front widget nearer. While a pivot or a route is
        // dragged the panel behind it is reported as hover; with a button held, the nearest one
        // is.
        place(front, 100, 100, 0.1);
        place(panel, 100, 100, 0.9);
        mouse(-1, 125, 125);
        EXPECT_EQ(registry().hover().get(), c.hover_is_panel ? &panel : &front) << c.captured_kind;
        EXPECT_EQ(dragged.states.back(), -1);
        // Ends the capture while the dragged widget still exists; it is destroyed at the end of
        // this round.
        mouse(1, 125, 125);
    }
}

// A press that rebuilds a panel makes widgets: the pressed widget keeps the
// mouse through them, and a first move far off it is still its drag.
TEST_F(widgetregistry_test, constructing_a_widget_keeps_the_capture_until_the_release)
{
    qvl_test_widget pressed;
    qvl_test_widget other;
    place(pressed, 0, 0);
    place(other, 100, 0);
    std::unique_ptr<qvl_test_widget> made_by_the_press;
    // Creates a widget in the middle of the dispatch of the press, which must not take the capture
    // from the pressed widget.
    pressed.on_mouse_hook = [&](qvl_mouseevent& event) {
        if (event.state == 0)
            made_by_the_press = std::make_unique<qvl_test_widget>();
    };
    mouse(0, 25, 25);
    ASSERT_TRUE(made_by_the_press);
    EXPECT_EQ(registry().captured().get(), &pressed);
    qvl_test_widget newcomer;
    EXPECT_EQ(registry().captured().get(), &pressed);
    // Column 125 is well outside the pressed widget, which ends at 50, so only the capture can
    // bring it this move.
    mouse(-1, 125, 25);
    EXPECT_EQ(registry().hover().get(), &other);
    mouse(1, 125, 25);
    EXPECT_EQ(pressed.states, states({0, -1, 1}));
    EXPECT_EQ(other.states, states({5, 3}));
    EXPECT_FALSE(registry().captured());
}

TEST_F(widgetregistry_test, mouse_handling_may_throw_create_and_destroy_widgets)
{
    qvl_recorded_log log;
    auto doomed = std::make_unique<qvl_test_widget>();
    std::unique_ptr<qvl_test_widget> created;
    qvl_test_widget target;
    qvl_test_widget last;
    place(target, 0, 0);
    target.on_mouse_hook = [&](qvl_mouseevent&) {
        // The id freed here is taken at once by the widget created next, so the registry changes
        // while the press is being handed round.
        doomed.reset();
        created = std::make_unique<qvl_test_widget>();
        throw "Null pointer";
    };
    mouse(0, 25, 25);
    // The throw stops neither the dispatch, as the last widget still gets its 5, nor the test, as
    // it ends in one log line.
    EXPECT_EQ(last.states, states({5}));
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(widgetregistry_test, a_target_destroyed_by_its_own_handling_gets_no_further_call)
{
    std::vector<std::string> calls;
    // Created with new and not kept, as the widget deletes itself.
    place(*new self_destroying_widget(calls, self_destroying_widget::at_press), 0, 0);
    mouse(0, 25, 25);
    // The press handler comes before the mouse handler, so a widget that goes in the first must be
    // left out of the second: no "mouse 0" follows.
    EXPECT_EQ(calls, (std::vector<std::string>{"press", "gone"}));

    calls.clear();
    place(*new self_destroying_widget(calls, self_destroying_widget::at_release), 0, 0);
    mouse(0, 25, 25);
    mouse(1, 25, 25);
    // After the mouse handling of the release, on_release would be next; its absence shows that
    // the registry noticed the widget was gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"press", "mouse 0", "mouse 1", "gone"}));
}

TEST_F(widgetregistry_test, a_track_deletes_its_layers_through_the_deletion_queue)
{
    qvl_track track;
    const qvl_ptr<qvl_layer> replaced = track.add_layer(qvl_ptr<qvl_clip>(), 0);
    const qvl_ptr<qvl_layer> deleted = track.add_layer(qvl_ptr<qvl_clip>(), 1);
    // Slot 0 is taken, so this layer pushes out the first one, which goes to the deletion queue
    // just as the one deleted from slot 1 does.
    const qvl_ptr<qvl_layer> newcomer = track.add_layer(qvl_ptr<qvl_clip>(), 0);
    EXPECT_TRUE(track.delete_layer_at(1));
    // The slots are free at once; the layers live on until the next frame
    // pass, as a layer may be deleted from inside its own handling.
    EXPECT_EQ(track.layer_at(0).get(), newcomer.get());
    EXPECT_FALSE(track.layer_at(1));
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(deleted);
    // Stands in for the frame pass: only now do the pointers to the two removed layers turn null.
    registry().delete_queued();
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(newcomer);
}

TEST_F(widgetregistry_test, the_nearest_rectangle_is_hit_first_in_either_corner_order)
{
    qvl_hitlist list;
    // The same square as the next entry with its corners swapped; both orders have to hit.
    list.add({{10, 10, 0, 0}, 0.7, 1});
    list.add({{0, 0, 10, 10}, 0.2, 2});
    list.add({{20, 20, 30, 30}, 0.1, 3});
    // The point is a corner of the square, so edges count as inside. Depth 0.2 comes before 0.7
    // whatever the order of adding, and the nearest entry of all, at 0.1, is left out as it lies
    // elsewhere.
    EXPECT_EQ(list.hit_test(10, 0), (std::deque<int>{2, 1}));
    EXPECT_TRUE(list.hit_test(15, 15).empty());
}

TEST(widgetregistry_lifetime, after_teardown_no_widget_call_makes_a_new_registry)
{
    // Created and destroyed at once, which gives the state after a teardown whether or not a
    // registry existed before.
    qvl_widgetregistry::create();
    qvl_widgetregistry::destroy();
    TiXmlDocument document;
    document.Parse("<InnerWidget id=\"3\"><Route from_id=\"3\" to_id=\"4\"/></InnerWidget>");
    const std::vector<std::pair<const char*, std::function<void(qvl_test_widget&)>>> calls = {
        {"constructor", [](qvl_test_widget&) {}},
        {"set_name", [](qvl_test_widget& widget) { widget.set_name("/qvl/late"); }},
        {"arm_idle_timer", [](qvl_test_widget& widget) { widget.arm_idle_timer(); }},
        {"add_condition",
         [](qvl_test_widget& widget) { widget.add_condition("value>0.5", qvl_ptr<qvl_widget>(), 1, false); }},
        {"get_animation", [](qvl_test_widget& widget) { widget.get_animation(); }},
        {"load_xml", [&](qvl_test_widget& widget) { widget.load_xml(document.RootElement(), 1); }},
    };
    for (const auto& [name, call] : calls) {
        {
            // The inner block ends the widget's life before the check below, so its destructor is
            // covered as well as the call.
            qvl_test_widget widget;
            EXPECT_NO_THROW(call(widget)) << name;
        }
        EXPECT_EQ(qvl_widgetregistry::instance(), nullptr) << name;
        qvl_widgetregistry::destroy(); // what a call made, so that the next one is seen apart
    }
}
