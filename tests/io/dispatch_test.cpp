/*
 * Checks how a device takes events from the moment they are posted to their effect on listeners,
 * widgets, facets and the table of last values. Posting, possibly from another thread, only stores
 * an event; process_pending delivers it on the thread that calls it, runs the lines mapped to its
 * key pair and stores its value. Lines that work through a transition change their widget only
 * when the registry updates the widgets afterwards. The clock is a global that the tests move by
 * hand, so every duration is exact.
 */
#include "core/qvl_globals.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_mapfacet.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_slider.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace {

// Two sliders serve as receivers, /qvl/a and /qvl/b, and the device records what it is told to
// send. The listener sees the events dispatched by the device.
class dispatch_test : public qvl_io_test {
protected:
    void SetUp() override
    {
        qvl_io_test::SetUp();
        a_.set_name("/qvl/a");
        b_.set_name("/qvl/b");
        device_.add_listener(&listener_);
    }

    // One frame step: the clock moves on, the device dispatches, the widgets
    // follow their transitions.
    void frame(int64_t milliseconds = 40)
    {
        // The clock has to move first, since transitions take their time from it, and the widgets
        // come last, so that a transition started in this dispatch is seen in the same frame.
        global_clock += milliseconds;
        global_clock_real = static_cast<double>(global_clock);
        device_.process_pending();
        registry().update_widgets();
    }

    // Replaces the lines of the device as a whole; entries and last values from before remain.
    void map(const std::vector<qvl_iomapline>& lines) { device_.replace_mapping(qvl_lines(lines)); }

    qvl_slider a_;
    qvl_slider b_;
    qvl_recording_midi device_;
    qvl_recording_listener listener_;
};

// Posts to the device as the script of a line would: from inside its dispatch.
class reposting_listener : public qvl_iolistener {
public:
    explicit reposting_listener(qvl_iobase& device) : device_(device) {}
    bool on_io_event(int key_a, int key_b, qvl_iovalue, int) override
    {
        // Only the pair (1, 1) posts again. The events it causes come back here as well and must
        // not post more.
        if (key_a == 1 && key_b == 1) {
            device_.post_event(1, 1, {0.9f}, source_midi);
            device_.post_event(1, 2, {0.8f}, source_midi);
            device_.post_event(0, 3, {0.7f}, source_midi);
        }
        return true;
    }

private:
    qvl_iobase& device_;
};

} // namespace

// The pair (2, 5) is posted twice but arrives once, with the value and the mode of the later post.
// It comes after (1, 9) although it was posted first, as the order is that of the keys.
TEST_F(dispatch_test, events_posted_by_a_thread_reach_listeners_once_in_key_order_with_the_newest_value)
{
    std::thread poster([this] {
        device_.post_event(2, 5, {0.2f}, source_midi);
        device_.post_event(1, 9, {0.4f}, source_midi);
        device_.post_event(2, 5, {0.7f, qvl_iovalue::mode_decrement}, source_midi);
    });
    // The thread is joined before the frame, so all three posts are waiting when the dispatch
    // starts.
    poster.join();
    frame();
    EXPECT_EQ(listener_.events, (std::vector<qvl_io_record>{{1, 9, 0.4f, 1, source_midi},
                                                            {2, 5, 0.7f, 3, source_midi}}));
    frame();
    EXPECT_EQ(listener_.events.size(), 2u) << "each event is dispatched once";
}

TEST_F(dispatch_test, a_line_sets_its_receiver_at_once_or_through_a_transition)
{
    const struct {
        int type;
        double delta;
        float start;
        float event;
        int mode;
        float after_dispatch;
        float after_update;
    } cases[] = {
        {qvl_iomapline::set_at_once, 0, 0.2f, 0.7f, qvl_iovalue::mode_set, 0.7f, 0.7f},
        {qvl_iomapline::inverse_later, 0, 0.2f, 0.7f, qvl_iovalue::mode_set, 0.2f, 0.3f},
        {qvl_iomapline::add_clamped, 0.1, 0.95f, 1, qvl_iovalue::mode_set, 0.95f, 1.0f},
        {qvl_iomapline::add_clamped, 0.1, 0.95f, 1, qvl_iovalue::mode_decrement, 0.95f, 0.85f},
        {qvl_iomapline::add_wrapped, 0.25, 0.875f, 1, qvl_iovalue::mode_increment, 0.875f, 0.125f},
        {qvl_iomapline::linear, 0.6, 0.1f, 1, qvl_iovalue::mode_set, 0.1f, 0.6f},
        {qvl_iomapline::no_change, 0.6, 0.4f, 1, qvl_iovalue::mode_set, 0.4f, 0.4f},
    };
    // The dispatch and the widget update are run apart here, because only set_at_once acts in the
    // first. For the others the second shows the result: 1 - 0.7 = 0.3 inverted, 0.95 + 0.1 held
    // at 1, 0.95 - 0.1 = 0.85 for a decrement, and 0.875 + 0.25 = 1.125 wrapped to 0.125.
    for (const auto& c : cases) {
        map({qvl_line(1, 7, "/qvl/a", c.type, c.delta)});
        a_.set_value(c.start);
        device_.post_event(1, 7, {c.event, c.mode}, source_midi);
        device_.process_pending();
        EXPECT_NEAR(a_.get_value(), c.after_dispatch, 1e-6) << "type " << c.type << " mode " << c.mode;
        registry().update_widgets();
        EXPECT_NEAR(a_.get_value(), c.after_update, 1e-6) << "type " << c.type << " mode " << c.mode;
    }
}

TEST_F(dispatch_test, a_timed_transition_runs_over_the_line_time_from_the_frame_of_the_event)
{
    map({qvl_line(1, 7, "/qvl/a", qvl_iomapline::linear, 1, 400)});
    a_.set_value(0);
    device_.post_event(1, 7, {1}, source_midi);
    frame(40);
    // The 400 ms begin at the frame that dispatched the event, so its own 40 ms do not count: 100
    // ms later the value is 100 / 400 = 0.25. The fifth frame shows that it stays at the end.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1, 1};
    for (float value : expected) {
        frame(100);
        EXPECT_NEAR(a_.get_value(), value, 1e-6);
    }
}

// The lines of one key, as many as a mapping file may hold, with receivers of
// 1500 parts each: an event runs them all in one frame step. What it costs
// is measured in bench/io_dispatch_bench.
TEST_F(dispatch_test, a_key_of_the_most_lines_with_receivers_of_thousands_of_parts_dispatches_at_once)
{
    std::string parts;
    for (int i = 0; i < 1500; ++i)
        parts += "/a";
    std::vector<qvl_iomapline> lines;
    // The number at the end makes every receiver different, so no two lines share an address.
    for (int i = 0; i < int(qvl_iomapline::most_file_lines); ++i)
        lines.push_back(qvl_line(0, 1, ("/qvl/track/1/layer/1" + parts + "/" + std::to_string(i)).c_str()));
    map(lines);
    device_.post_event(0, 1, {0.5f}, source_midi);
    frame();
    EXPECT_EQ(listener_.events.size(), 1u);
}

TEST_F(dispatch_test, a_receiver_that_does_not_resolve_changes_nothing_and_reports_nothing)
{
    // The line that works stands between two that do not, so a failure before it must not end the
    // run.
    map({qvl_line(1, 7, "/qvl/nowhere"), qvl_line(1, 7, "/qvl/b"), qvl_line(1, 7, "")});
    qvl_recorded_log log;
    device_.post_event(1, 7, {0.6f}, source_midi);
    frame();
    EXPECT_FLOAT_EQ(b_.get_value(), 0.6f) << "the other lines of the key still run";
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(dispatch_test, the_last_value_is_none_before_an_entry_zero_before_an_event_then_the_event_value)
{
    map({qvl_line(1, 7, "/qvl/a")});
    // Asking for a value makes no entry, as the next line confirms. A mapped pair has one from the
    // start, which reads 0 until an event comes.
    EXPECT_EQ(device_.get_last_value(4, 4), qvl_iobase::no_value);
    EXPECT_FALSE(device_.has_mapping(4, 4));
    EXPECT_EQ(device_.get_last_value(1, 7), 0);
    EXPECT_TRUE(device_.has_lines(1, 7));

    device_.post_event(1, 7, {0.25f}, source_midi);
    device_.post_event(4, 4, {0.75f}, source_midi);
    frame();
    EXPECT_EQ(device_.get_last_value(1, 7), 0.25f);
    EXPECT_EQ(device_.get_last_value(4, 4), 0.75f) << "a pair without lines keeps its value too";
    EXPECT_TRUE(device_.has_mapping(4, 4));
    EXPECT_FALSE(device_.has_lines(4, 4));

    map({});
    EXPECT_EQ(device_.get_last_value(1, 7), 0.25f) << "a new set keeps the entries and their values";
    EXPECT_FALSE(device_.has_lines(1, 7));
}

// Events of more key pairs than a device keeps entries for (as IO commands
// can name them): each reaches the listeners, but past the bound those of
// pairs without an entry keep no last value, so that the table stops growing;
// a pair with an entry still keeps its value.
TEST_F(dispatch_test, events_of_ever_new_key_pairs_keep_last_values_only_up_to_the_bound)
{
    map({qvl_line(3, 1, "/qvl/a")});
    // The line on (3, 1) already takes one entry, so the pairs (2, 0) onwards fill the other
    // most_entries - 1, and the last 101 of them get none. Being dispatched last, (3, 1) meets a
    // full table and still keeps its value.
    const int pairs = int(qvl_iobase::most_entries) + 100;
    for (int i = 0; i < pairs; ++i)
        device_.post_event(2, i, {0.5f}, source_midi);
    // Dispatched after all of them, in key order.
    device_.post_event(3, 1, {0.25f}, source_midi);
    frame();
    EXPECT_EQ(listener_.events.size(), size_t(pairs) + 1);
    size_t entries = 0;
    for (const auto& [key_a, row] : device_.mapping_table())
        entries += row.size();
    EXPECT_EQ(entries, qvl_iobase::most_entries);
    EXPECT_EQ(device_.get_last_value(2, 0), 0.5f);
    EXPECT_EQ(device_.get_last_value(2, pairs - 1), qvl_iobase::no_value);
    EXPECT_EQ(device_.get_last_value(3, 1), 0.25f);
    EXPECT_FLOAT_EQ(a_.get_value(), 0.25f);
}

// The pair (0, 3) sorts before the running (1, 1) and still arrives in the same pass, after (1,
// 2). A post to the pair being dispatched is dropped for good, as the second frame shows, which
// prevents a line from triggering itself without end.
TEST_F(dispatch_test, events_posted_during_a_dispatch_join_the_same_pass_but_the_running_pair_drops)
{
    reposting_listener reposter(device_);
    device_.add_listener(&reposter);
    device_.post_event(1, 1, {0.5f}, source_midi);
    frame();
    EXPECT_EQ(listener_.keys(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {0, 3}}));
    frame();
    EXPECT_EQ(listener_.events.size(), 3u);
    // The reposter is a local and is destroyed before the device, so it has to be taken off first.
    device_.remove_listener(&reposter);
}

TEST_F(dispatch_test, the_frame_step_walks_the_devices_in_the_order_they_were_made)
{
    auto second = std::make_unique<qvl_iokeyboard>();
    second->add_listener(&listener_);
    ASSERT_EQ(qvl_iobase::devices(), (std::vector<qvl_iobase*>{&device_, second.get()}));
    // The keyboard gets its event first, yet the MIDI device is served first, because it was made
    // first. A device leaves the list when it is destroyed.
    second->post_event(0, 1, {1}, source_keyboard);
    device_.post_event(9, 9, {1}, source_midi);
    qvl_iobase::process_io_events();
    EXPECT_EQ(listener_.keys(), (std::vector<std::pair<int, int>>{{9, 9}, {0, 1}}));
    second.reset();
    EXPECT_EQ(qvl_iobase::devices(), (std::vector<qvl_iobase*>{&device_}));
}

TEST_F(dispatch_test, learn_controls_take_the_key_text_of_the_first_event_only)
{
    qvl_test_gui();
    auto* frame_window = new wxFrame(nullptr, wxID_ANY, "learn");
    auto* field = new wxTextCtrl(frame_window, wxID_ANY, "now generate event");
    auto* button = new wxButton(frame_window, wxID_ANY, "now generate event");
    auto* gone = new wxButton(frame_window, wxID_ANY, "gone");
    // The id is read before Destroy, which deletes a child control at once and leaves the pointer
    // invalid.
    const int gone_id = gone->GetId();
    gone->Destroy();
    field->Disable();
    button->Disable();
    // The destroyed control stands in the middle, so the button after it is reached only if a
    // missing control is skipped.
    for (int id : {field->GetId(), gone_id, button->GetId()})
        device_.arm_learn_control(id);

    device_.post_event(3, 64, {0.5f}, source_midi);
    frame();
    EXPECT_EQ(field->GetValue(), "3/64");
    EXPECT_EQ(button->GetLabel(), "3/64");
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_TRUE(button->IsEnabled());

    device_.post_event(4, 1, {0.5f}, source_midi);
    frame();
    EXPECT_EQ(field->GetValue(), "3/64") << "the second event leaves them";
    EXPECT_EQ(button->GetLabel(), "3/64");
    frame_window->Destroy();
}

TEST_F(dispatch_test, feedback_goes_to_the_key_of_the_current_line_of_the_address)
{
    device_.send_feedback("/a", 0.5f);
    EXPECT_TRUE(device_.sent.empty()) << "an address that no line names";
    map({qvl_line(1, 5, "/a"), qvl_line(2, 6, "/b")});
    device_.send_feedback("/a", 0.5f);
    // The new lines move /a to (3, 3) and drop /b. Of the three calls that follow, only the first
    // finds a line.
    map({qvl_line(3, 3, "/a")});
    device_.send_feedback("/a", 0.25f);
    device_.send_feedback("/b", 0.75f);
    device_.remove_key_mapping(3, 3);
    device_.send_feedback("/a", 1);
    EXPECT_EQ(device_.sent, (std::vector<std::tuple<int, int, float>>{{1, 5, 0.5f}, {3, 3, 0.25f}}))
        << "neither a deleted nor a moved line keeps its old key";
}

TEST_F(dispatch_test, numbers_beyond_the_integer_range_are_sent_as_no_key)
{
    EXPECT_FALSE(send_midi_value(0, 7, 0, 0.5)) << "no MIDI device";
    EXPECT_FALSE(send_dmx_value(1, 0.5)) << "no DMX device";
    the_midi_device = &device_;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double key_a;
        double key_b;
        int sent_a;
        int sent_b;
    } cases[] = {
        {0.9, 7.99, 0, 7}, {-2.5, 3, -2, 3}, {nan, 3, qvl_no_key, 3}, {1e20, 3, qvl_no_key, 3},
        {3, -1e20, 3, qvl_no_key}, {2147483647.5, 1, 2147483647, 1}, {-2147483648.0, 1, -2147483647 - 1, 1},
    };
    for (const auto& c : cases) {
        device_.sent.clear();
        EXPECT_TRUE(send_midi_value(c.key_a, c.key_b, 99, 0.5));
        EXPECT_EQ(device_.sent, (std::vector<std::tuple<int, int, float>>{{c.sent_a, c.sent_b, 0.5f}}))
            << c.key_a << " " << c.key_b;
    }
    // The device belongs to the fixture and goes with it, so the global must not keep pointing to
    // it.
    the_midi_device = nullptr;
}

TEST_F(dispatch_test, a_facet_hears_its_key_until_either_it_or_the_device_goes)
{
    // A facet enters itself under its key in the device's table and takes the value and the clock
    // time of each event. Destroying it empties the facet list but leaves the entry, so the later
    // event finds nobody to call.
    auto facet = std::make_unique<qvl_mapfacet>(device_, qvl_mapfacet::kind_midi, qvl_mapfacet::style_pad, 2, 3);
    global_clock = 5000;
    device_.post_event(2, 3, {0.6f}, source_midi);
    device_.process_pending();
    EXPECT_EQ(facet->last_value(), 0.6f);
    EXPECT_EQ(facet->last_event_time(), 5000);
    facet.reset();
    EXPECT_TRUE(device_.mapping_table().at(2).at(3).facets.empty());
    device_.post_event(2, 3, {0.1f}, source_midi);
    device_.process_pending();

    // The other way round, a device that goes first clears the pointer in its facets.
    auto other_device = std::make_unique<qvl_iokeyboard>();
    qvl_mapfacet outliving(*other_device, qvl_mapfacet::kind_keyboard, qvl_mapfacet::style_pad, 0, 97);
    other_device.reset();
    EXPECT_EQ(outliving.device(), nullptr);
}

TEST_F(dispatch_test, threads_posting_while_frames_run_lose_no_last_value)
{
    const int thread_count = 4;
    const int posts = 20000;
    const int keys = 64;
    std::vector<std::thread> posters;
    for (int t = 0; t < thread_count; ++t) {
        // Each thread has a first key of its own, so the last post to a pair is known however the
        // threads interleave. The number t is captured by copy, because the loop changes it while
        // the threads run.
        posters.emplace_back([this, t] {
            for (int i = 0; i < posts; ++i)
                device_.post_event(t, i % keys, {static_cast<float>(i)}, source_midi);
        });
    }
    for (int i = 0; i < 50; ++i)
        frame();
    for (std::thread& poster : posters)
        poster.join();
    // Posts made after the last of the 50 frames are still waiting, and this frame delivers them.
    frame();
    for (int t = 0; t < thread_count; ++t) {
        // The last i below 20000 with i % 64 == key: key 0 gives 19968, key 31 gives 19999 and key
        // 32 gives 19936. A float holds whole numbers of this size exactly, so they can be
        // compared for equality.
        for (int key = 0; key < keys; ++key)
            EXPECT_EQ(device_.get_last_value(t, key), static_cast<float>((posts - 1 - key) / keys * keys + key))
                << t << "/" << key;
    }
}
