// IO commands: texts that post events to the MIDI, DMX and keyboard devices
// as if they had come in, and the reports of what cannot be read.
#include "io/qvl_eventchain.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "widgets/qvl_slider.h"

#include <memory>

namespace {

// An event as one of the three devices dispatched it.
using simulated_record = std::pair<wxString, qvl_io_record>;

class device_recorder : public qvl_iolistener {
public:
    device_recorder(wxString name, std::vector<simulated_record>& records) : name_(std::move(name)), records_(records) {}
    bool on_io_event(int key_a, int key_b, qvl_iovalue value, int source) override
    {
        records_.emplace_back(name_, qvl_io_record{key_a, key_b, value.value, value.mode, source});
        return true;
    }

private:
    wxString name_;
    std::vector<simulated_record>& records_;
};

// A control that runs an IO command whenever its value is set, as a playlist
// cell of that kind does when its row plays.
class commanding_slider : public qvl_slider {
public:
    commanding_slider(const char* name, const char* command) : command_(command) { set_name(name); }
    void set_value(float value) override
    {
        ++sets;
        qvl_slider::set_value(value);
        qvl_iobase::simulate_event_list(command_);
    }
    int sets = 0;

private:
    wxString command_;
};

class simulate_test : public qvl_io_test {
protected:
    void SetUp() override
    {
        qvl_io_test::SetUp();
        the_midi_device = midi_.get();
        the_dmx_device = dmx_.get();
        the_keyboard_device = keyboard_.get();
        midi_->add_listener(&midi_recorder_);
        dmx_->add_listener(&dmx_recorder_);
        keyboard_->add_listener(&keyboard_recorder_);
    }
    void TearDown() override
    {
        midi_->remove_listener(&midi_recorder_);
        dmx_->remove_listener(&dmx_recorder_);
        keyboard_->remove_listener(&keyboard_recorder_);
        the_midi_device = nullptr;
        the_dmx_device = nullptr;
        the_keyboard_device = nullptr;
        qvl_io_test::TearDown();
    }

    // What one command dispatches at the next frame step, in order.
    std::vector<simulated_record> run(const char* command)
    {
        records_.clear();
        qvl_iobase::simulate_event_list(command);
        qvl_iobase::process_io_events();
        return records_;
    }

    std::unique_ptr<qvl_iomidi> midi_ = std::make_unique<qvl_iomidi>();
    std::unique_ptr<qvl_iodmx> dmx_ = std::make_unique<qvl_iodmx>();
    std::unique_ptr<qvl_iokeyboard> keyboard_ = std::make_unique<qvl_iokeyboard>();
    std::vector<simulated_record> records_;
    device_recorder midi_recorder_{"Midi", records_};
    device_recorder dmx_recorder_{"DMX", records_};
    device_recorder keyboard_recorder_{"Keyboard", records_};
};

} // namespace

TEST_F(simulate_test, event_texts_post_to_their_device_with_value_and_mode)
{
    const int set = qvl_iovalue::mode_set;
    const struct {
        const char* command;
        std::vector<simulated_record> records;
    } commands[] = {
        {"Midi 0/60", {{"Midi", {0, 60, 0.0f, set, source_midi}}}},
        {"midi 0/60 0.5 decrement", {{"Midi", {0, 60, 0.5f, qvl_iovalue::mode_decrement, source_midi}}}},
        {"MIDI\t2/7  0.25 Increment ignored words", {{"Midi", {2, 7, 0.25f, qvl_iovalue::mode_increment, source_midi}}}},
        {"Midi 1/1 1 sideways", {{"Midi", {1, 1, 1.0f, set, source_midi}}}},
        {"DMX 17 1, Keyboard (shift+)a 1",
         {{"DMX", {0, 17, 1.0f, set, source_dmx}}, {"Keyboard", {1, 'a', 1.0f, set, source_keyboard}}}},
        {"DMX 5 1,", {{"DMX", {0, 5, 1.0f, set, source_dmx}}}},
        {"Midi 0/1 0.2, Midi 0/1 0.7", {{"Midi", {0, 1, 0.7f, set, source_midi}}}},
        {"Midi 0/2 -0.5, Midi 0/3 .25, Midi 0/4 +1., Midi 0/5 5e-1",
         {{"Midi", {0, 2, -0.5f, set, source_midi}},
          {"Midi", {0, 3, 0.25f, set, source_midi}},
          {"Midi", {0, 4, 1.0f, set, source_midi}},
          {"Midi", {0, 5, 0.5f, set, source_midi}}}},
    };
    for (const auto& command : commands)
        EXPECT_EQ(run(command.command), command.records) << command.command;
}

TEST_F(simulate_test, what_cannot_be_read_is_reported_and_the_next_item_still_runs)
{
    const struct {
        const char* command;
        std::vector<std::string> reports;
        size_t posted;
    } commands[] = {
        {"Midi", {"simulate event: not enough arguments"}, 0},
        {"Midi 0/60 x", {"simulate event: cannot read value"}, 0},
        {"Midi 0/60 0.5x", {"simulate event: cannot read value"}, 0},
        {"Timer hourly", {"simulate event: cannot read receiver Timer"}, 0},
        {"Wii 1/2", {"simulate event: cannot read receiver Wii"}, 0},
        {"Midi 3/x", {"simulate event: cannot read event, copy/past from I/O panel"}, 0},
        {"DMX many", {"simulate event: cannot read event, copy/past from I/O panel"}, 0},
        {"Midi 0/1,,DMX 2", {"simulate event: not enough arguments"}, 2},
        {",Midi 0/1", {"simulate event: not enough arguments"}, 1},
    };
    for (const auto& command : commands) {
        qvl_recorded_log log;
        EXPECT_EQ(run(command.command).size(), command.posted) << command.command;
        EXPECT_EQ(log.texts(), command.reports) << command.command;
    }
}

// Values are decimal numbers: what the number reader of the C library would
// also take ("nan", "inf", hexadecimal, beyond a double) is reported.
// A command of 256 items runs whole; one of more is refused whole, the log
// saying how many it has, and runs none of them.
TEST_F(simulate_test, a_command_of_more_than_256_items_is_refused_whole)
{
    for (const size_t items : {qvl_iobase::most_command_items, qvl_iobase::most_command_items + 1}) {
        SCOPED_TRACE(items);
        std::string command = "Midi 0/0 1";
        for (size_t i = 1; i < items; ++i)
            command += ", Midi 0/" + std::to_string(i) + " 1";
        qvl_recorded_log log;
        const bool runs = items <= qvl_iobase::most_command_items;
        EXPECT_EQ(run(command.c_str()).size(), runs ? items : 0);
        EXPECT_EQ(log.texts(), runs ? std::vector<std::string>{}
                                    : std::vector<std::string>{"simulate event: the command has 257 items, more "
                                                               "than 256; none of them ran. Split it into shorter "
                                                               "commands."});
    }
}

TEST_F(simulate_test, values_that_are_no_decimal_numbers_are_reported)
{
    for (const char* command : {"Midi 0/60 nan", "Midi 0/60 -inf", "Midi 0/60 0x10", "Midi 0/60 1e999"}) {
        qvl_recorded_log log;
        EXPECT_TRUE(run(command).empty()) << command;
        EXPECT_EQ(log.texts(), std::vector<std::string>{"simulate event: cannot read value"}) << command;
    }
}

TEST_F(simulate_test, a_device_that_does_not_exist_is_reported_like_an_unknown_word)
{
    the_dmx_device = nullptr;
    qvl_recorded_log log;
    EXPECT_TRUE(run("DMX 5 1").empty());
    EXPECT_EQ(log.texts(), std::vector<std::string>{"simulate event: cannot read receiver DMX"});
}

// A text OSC line gives its decimal number to the widget of its address; a
// value that is no decimal number is reported and sets nothing.
TEST_F(simulate_test, an_osc_line_takes_decimal_numbers_only)
{
    qvl_slider slider;
    slider.set_name("/qvl/simulated");
    const struct {
        const char* command;
        float value;
        std::vector<std::string> reports;
    } commands[] = {
        {"/qvl/simulated 0.25", 0.25f, {}},
        {"/qvl/simulated nan", 0.25f, {"simulate event: cannot read value"}},
        {"/qvl/simulated 0x1", 0.25f, {"simulate event: cannot read value"}},
        {"/qvl/simulated inf", 0.25f, {"simulate event: cannot read value"}},
        {"/qvl/simulated 7.5e-1", 0.75f, {}},
    };
    for (const auto& command : commands) {
        qvl_recorded_log log;
        run(command.command);
        EXPECT_FLOAT_EQ(slider.get_value(), command.value) << command.command;
        EXPECT_EQ(log.texts(), command.reports) << command.command;
    }
}

// A command that sets off itself, straight through a control's text OSC
// line or through two keys whose mapping lines set off each other, is cut
// where its chain would go deeper than the bound, with one line in the log;
// the same command given again runs as far again.
TEST_F(simulate_test, events_that_set_off_themselves_stop_at_the_depth_bound_and_are_reported_once)
{
    commanding_slider echo("/qvl/echo", "/qvl/echo 1");
    commanding_slider ping("/qvl/ping", "Keyboard (shift+)a 1");
    commanding_slider pong("/qvl/pong", "Keyboard (shift+)b 1");
    keyboard_->load_mapping_lines(qvl_lines({qvl_line(1, 'a', "/qvl/pong"), qvl_line(1, 'b', "/qvl/ping")}));
    const struct {
        const char* command;
        const commanding_slider& control;
        const char* dropped;
    } cases[] = {
        {"/qvl/echo 1", echo, "/qvl/echo 1"},
        {"Keyboard (shift+)a 1", pong, "Keyboard (shift+)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        int first_run = 0;
        for (int run_number = 0; run_number < 2; ++run_number) {
            const int before = c.control.sets;
            qvl_recorded_log log;
            run(c.command);
            const int sets = c.control.sets - before;
            EXPECT_GT(sets, 1) << "the chain runs";
            EXPECT_LE(sets, qvl_eventchain::max_depth) << "and ends";
            if (run_number == 0)
                first_run = sets;
            EXPECT_EQ(sets, first_run);
            ASSERT_EQ(log.texts().size(), 1u) << ::testing::PrintToString(log.texts());
            EXPECT_EQ(log.texts()[0].rfind("Events set one another off more than 16 deep: dropped \"", 0), 0u);
            EXPECT_NE(log.texts()[0].find(c.dropped), std::string::npos);
        }
    }
}
