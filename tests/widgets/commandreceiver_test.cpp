/*
 * Tests two command receivers: the delayed one, which holds a value back until the frame clock has
 * moved on by more than its delay, then stores it and passes it to its link target, and the plain
 * one, which neither paints nor catches clicks. The delayed tests do not wait in real time: they
 * set global_clock themselves and call the registry's update pass once per frame, so an arrival
 * can be pinned to one frame. Values enter through set_value or on_osc and come out in the owner's
 * links.
 */
#include "core/qvl_globals.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_commandreceiver.h"
#include "widgets/qvl_commandreceiver_delayed.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_oscmessage.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Both count in the units of global_clock. 500 is a multiple of 25, so a frame falls exactly on
// the end of the delay and tests the strict comparison.
const int64_t delay = 500;
const int64_t frame_ms = 25;
const int link_id = 2;

// A value that reached the linked target, and the frame's clock.
struct arrival {
    int64_t clock;
    float value;
};

// A delayed receiver labelled "add" under an owner that it is linked to, as
// the editor keeps its command receivers, driven frame by frame.
class delayed_receiver_test : public qvl_registry_test {
protected:
    void SetUp() override
    {
        qvl_registry_test::SetUp();
        // The clock is a global that outlives this test; TearDown puts it back.
        saved_clock_ = global_clock;
        owner = std::make_unique<qvl_test_widget>(qvl_kind_editor);
        receiver = new qvl_commandreceiver_delayed(delay);
        owner->add_child("add", qvl_ptr<qvl_widget>(receiver));
        receiver->link_to(qvl_ptr<qvl_widget>(owner.get()), link_id);
    }
    void TearDown() override
    {
        // The owner does not delete its child: a test below destroys the owner and goes on using
        // the receiver. The fixture therefore deletes the receiver itself, before the owner it is
        // linked to.
        delete receiver;
        owner.reset();
        global_clock = saved_clock_;
        qvl_registry_test::TearDown();
    }

    // One frame: the clock moves on, values of the frame come in, then the
    // registry's update pass runs.
    void frame(int64_t clock, const std::function<void()>& in_frame = {})
    {
        // Set first, so that a value sent by in_frame is timed from this frame.
        global_clock = clock;
        if (in_frame)
            in_frame();
        registry().update_widgets();
    }

    // Frames every 25 ms through the clock; returns what reached the owner.
    std::vector<arrival> frames_until(int64_t last, const std::function<void(int64_t)>& in_frame = {})
    {
        std::vector<arrival> arrivals;
        // Starts one step after the current clock: from 975 the first frame is 1000.
        for (int64_t clock = global_clock + frame_ms; clock <= last; clock += frame_ms) {
            // Links recorded earlier are skipped by index, so a frame is credited only with what
            // arrived during it.
            const size_t heard = owner->links.size();
            frame(clock, [&] {
                if (in_frame)
                    in_frame(clock);
            });
            for (size_t i = heard; i < owner->links.size(); ++i)
                arrivals.push_back({clock, owner->links[i].value});
        }
        return arrivals;
    }

    std::unique_ptr<qvl_test_widget> owner;
    qvl_commandreceiver_delayed* receiver = nullptr;

private:
    int64_t saved_clock_ = 0;
};

} // namespace

TEST_F(delayed_receiver_test, values_arrive_after_the_delay_at_the_frame_step)
{
    struct sent {
        int64_t clock;
        float value;
    };
    struct timing_case {
        const char* name;
        std::vector<sent> values;
        int64_t applied_at;
        // What the target gets and what the receiver keeps are separate, because a value beyond
        // the range differs between them: 1.7 is delivered as it is but stored as 1.
        float delivered;
        float stored;
    };
    // In the second case the value at 1100 replaces the one at 1000 and starts the wait afresh:
    // 1600 - 1100 is exactly 500, so 1625 is the first frame past it.
    const timing_case cases[] = {
        // 1500 - 1000 is not more than the delay: the frame after applies it.
        {"one value", {{1000, 0.3f}}, 1525, 0.3f, 0.3f},
        {"the later of two values", {{1000, 0.2f}, {1100, 0.6f}}, 1625, 0.6f, 0.6f},
        {"beyond the range", {{1000, 1.7f}}, 1525, 1.7f, 1.0f},
    };
    for (const timing_case& c : cases) {
        SCOPED_TRACE(c.name);
        // One step before 1000, so that the first frame of frames_until is the one that sends.
        global_clock = 975;
        // The qualified call runs the base class's version, which stores at once; a plain call
        // would be held back by the receiver's own set_value.
        receiver->qvl_widget::set_value(0.1f);
        const std::vector<arrival> arrivals = frames_until(2000, [&](int64_t clock) {
            for (const sent& value : c.values) {
                if (value.clock == clock)
                    receiver->set_value(value.value);
            }
            if (clock < c.applied_at) { // the value waits; the stored one stays
                EXPECT_FLOAT_EQ(receiver->get_value(), 0.1f);
            }
        });
        // A single arrival up to 2000 also shows that an applied value is not sent again by later
        // frames.
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(arrivals[0].clock, c.applied_at);
        EXPECT_FLOAT_EQ(arrivals[0].value, c.delivered);
        EXPECT_FLOAT_EQ(owner->links.back().link_id, static_cast<float>(link_id));
        EXPECT_FLOAT_EQ(owner->links.back().state, 4);
        EXPECT_FLOAT_EQ(receiver->get_value(), c.stored);
    }
}

TEST_F(delayed_receiver_test, osc_messages_wait_like_values)
{
    struct osc_case {
        const char* name;
        std::vector<qvl_oscargument> arguments;
        const char* message_id;
        bool handled;
        std::optional<float> delivered;
    };
    // Without a message id, a bare message counts as 1 and a number is taken as it is, even beyond
    // 1. With an id, the value counts when it follows a string equal to that id, so 0.5 alone is
    // refused.
    const osc_case cases[] = {
        {"no argument", {}, "", true, 1.0f},
        {"a float", {0.25f}, "", true, 0.25f},
        {"an integer", {int32_t{3}}, "", true, 3.0f},
        {"only a string", {std::string("go")}, "", false, std::nullopt},
        {"a value after the message id", {std::string("cue"), 0.75f}, "cue", true, 0.75f},
        {"a message id without a value", {0.5f}, "cue", false, std::nullopt},
    };
    for (const osc_case& c : cases) {
        SCOPED_TRACE(c.name);
        global_clock = 1000;
        owner->links.clear();
        const qvl_oscmessage message{"/qvl/editor/add", c.arguments};
        EXPECT_EQ(receiver->on_osc(message, c.message_id), c.handled);
        EXPECT_TRUE(owner->links.empty()); // not at once
        // The message came in at 1000, so 1525 is the first frame past the delay; going on to 1600
        // gives a refused message time to show up.
        const std::vector<arrival> arrivals = frames_until(1600);
        if (!c.delivered) {
            EXPECT_TRUE(arrivals.empty());
            continue;
        }
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(arrivals[0].clock, 1525);
        EXPECT_FLOAT_EQ(arrivals[0].value, *c.delivered);
    }
}

TEST_F(delayed_receiver_test, a_target_destroyed_while_a_value_waits_is_not_reached)
{
    frame(1000, [&] { receiver->set_value(0.5f); });
    // The value is due at 1525, when its target is long gone: the update pass must cope with the
    // dead link and still store the value.
    owner.reset();
    for (int64_t clock = 1025; clock <= 1600; clock += frame_ms)
        frame(clock);
    EXPECT_FLOAT_EQ(receiver->get_value(), 0.5f);
}

namespace {

// The default canvas: 340 x 240 pixels, 20 per GUI unit.
using commandreceiver_draw_test = qvl_gui_frame_test;

} // namespace

TEST_F(commandreceiver_draw_test, a_receiver_in_front_neither_hides_nor_catches_the_button_behind)
{
    qvl_test_widget button(qvl_kind_button, {1, 0, 0, 1});
    qvl_commandreceiver receiver;
    button.set_bbox(1, 1, 3, 3);
    receiver.set_bbox(0, 0, 5, 5);
    // The receiver is brought forward last and covers the button completely: 0 to 100 pixels
    // against 20 to 60.
    bring_to_front(&button);
    bring_to_front(&receiver);
    EXPECT_EQ(receiver.get_type(), 38);

    draw_frame();

    EXPECT_EQ(pixel(40, 40), (qvl_rgba{255, 0, 0, 255}));
    // Inside the receiver but outside the button: black, so the receiver painted nothing here.
    EXPECT_EQ(pixel(80, 80), (qvl_rgba{0, 0, 0, 255}));
    EXPECT_EQ(hit_test(40, 40), (std::deque<int>{static_cast<int>(button.get_id())}));
    click(40, 40);
    // Press and release, 0 and 1, both reached the button through the receiver.
    EXPECT_EQ(button.states, (std::vector<int>{0, 1}));
}
