// A DMX grabber in DMX mode sends its pixels through its fixture to the DMX
// USB Pro widget (the stand-in library behind the USB serial interface
// library), laid out in the layout dialog "DMX Grabber"; without a widget it
// says so once.
#include "tests/keystone/qvl_grabber_test.h"
#include "tests/support/dmxwidget/qvl_standin_widget.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_recorded_log.h"

#include "core/qvl_log.h"
#include "core/qvl_settings.h"
#include "io/qvl_iodmx.h"

#include <dlfcn.h>
#include <wx/button.h>

#include <algorithm>
#include <memory>

namespace {

const uint8_t dmx_out_label = 6;
// A sent universe: start byte, label, two length bytes, the DMX start code,
// 512 channels, end byte.
const size_t dmx_out_header = 5;
const size_t dmx_out_size = dmx_out_header + 512 + 1;

class dmx_grabber_test : public qvl_grabber_test {
protected:
    void SetUp() override
    {
        qvl_grabber_test::SetUp();
        library = dlopen(QVL_STANDIN_WIDGET_LIBRARY, RTLD_NOW);
        ASSERT_TRUE(library) << dlerror();
        reset = reinterpret_cast<qvl_standin_reset_function>(dlsym(library, "qvl_standin_reset"));
        take_sent = reinterpret_cast<qvl_standin_take_sent_function>(dlsym(library, "qvl_standin_take_sent"));
        ASSERT_TRUE(reset && take_sent);
        show_board();
        qvl_use<qvl_settings> settings;
        settings->set_int("/stability/", "allerrcount", 0);
        settings->set_string("/stability/", "lasterror", "noerror");
    }
    void TearDown() override
    {
        the_dmx_device = nullptr;
        device.reset();
        if (library)
            dlclose(library);
        qvl_grabber_test::TearDown();
    }

    // The DMX device, with the widget when asked.
    void open_device(bool widget)
    {
        reset(1, 0);
        qvl_use<qvl_settings> settings;
        settings->set_string("/io/dmx/", "ftdi_library", QVL_STANDIN_WIDGET_LIBRARY);
        settings->set_bool("/io/dmx/", "connectonstart", widget);
        device = std::make_unique<qvl_iodmx>();
        the_dmx_device = device.get();
        ASSERT_EQ(device->enttec_open(), widget);
    }

    // A DMX grabber of width x 1 pixels over the board's fifth row, its
    // pixels on light and dark squares by turns, laid out in the dialog
    // from the start channel with the channels before and after.
    qvl_keystone2grabber_dmx& laid_out_grabber(int width, int start_channel, int before, int after)
    {
        qvl_keystone2grabber_dmx& grabber = create_dmx_grabber();
        undamped(grabber);
        place(grabber, 0.09375, 0.53, 0.09375 + width / 8.0, 0.56);
        qvl_keystone2element::select(&grabber);
        keystone().show_dmx_grabber_panel();
        wxTEST_DIALOG(define_fixture(), qvl_expect_layout([=](qvl_dialogdmxgrabber& dialog) {
                          dialog.start_channel->SetValue(start_channel);
                          dialog.matrix_width->SetValue(width);
                          dialog.matrix_height->SetValue(1);
                          dialog.channels_before->SetValue(before);
                          dialog.channels_after->SetValue(after);
                          return wxID_OK;
                      }));
        return grabber;
    }

    // "Define Fixture" on the DMX page.
    void define_fixture()
    {
        keystone().dmx_grabber_page().on_linked_value(
            {qvl_keystone2grabbercontrol_dmx::link_define_fixture, 0, static_cast<float>(qvl_mouse::release)});
    }

    // Frame steps; the channels of the last universe the widget was sent.
    std::vector<uint8_t> universe_after_steps(int steps)
    {
        take_sent(nullptr, 0);
        for (int i = 0; i < steps; ++i) {
            step();
            device->process_pending();
        }
        std::vector<uint8_t> sent(dmx_out_size * 8);
        sent.resize(take_sent(sent.data(), sent.size()));
        if (sent.size() < dmx_out_size || sent[sent.size() - dmx_out_size + 1] != dmx_out_label)
            return {};
        return std::vector<uint8_t>(sent.end() - 512 - 1, sent.end() - 1);
    }

    void* library = nullptr;
    qvl_standin_reset_function reset = nullptr;
    qvl_standin_take_sent_function take_sent = nullptr;
    std::unique_ptr<qvl_iodmx> device;
};

} // namespace

TEST_F(dmx_grabber_test, the_fixtures_colour_channels_carry_the_pixels_from_the_start_channel_on)
{
    open_device(true);
    qvl_keystone2grabber_dmx& grabber = laid_out_grabber(2, 10, 1, 1);
    EXPECT_EQ(grabber.start_value, 10);
    int32_t width = 0;
    int32_t height = 0;
    grabber.get_grab_size(width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    const std::vector<uint8_t> channels = universe_after_steps(2);
    ASSERT_EQ(channels.size(), 512u);
    const std::vector<uint8_t> pixels = grabbed(grabber);
    const struct {
        size_t channel;
        uint8_t byte;
    } expected[] = {{10, 0},         {11, pixels[0]}, {12, pixels[1]}, {13, pixels[2]}, {14, 0},
                    {15, 0},         {16, pixels[4]}, {17, pixels[5]}, {18, pixels[6]}, {19, 0}};
    for (const auto& e : expected)
        EXPECT_NEAR(channels[e.channel], e.byte, 1) << "channel " << e.channel;
    EXPECT_NEAR(pixels[0], 255, 1) << "a light square";
    EXPECT_NEAR(pixels[4], 20, 1) << "a dark square";
}

// A fixture file of five pixels loaded for a grab of two (which grabbed four
// before, elsewhere in the universe), then Cancel: the grab stays two pixels, and only those two are
// written.
TEST_F(dmx_grabber_test, a_fixture_of_more_pixels_than_the_grab_writes_the_pixels_grabbed)
{
    open_device(true);
    qvl_keystone2grabber_dmx& grabber = laid_out_grabber(4, 200, 1, 1);
    universe_after_steps(2);
    wxTEST_DIALOG(define_fixture(), qvl_expect_layout([](qvl_dialogdmxgrabber& dialog) {
                      dialog.matrix_width->SetValue(2);
                      dialog.start_channel->SetValue(10);
                      return wxID_OK;
                  }));
    qvl_dmx_fixture five = grabber.fixture;
    five.matrix_width = 5;
    five.subfixtures.resize(5, five.subfixtures.front());
    const wxString path = wxString::FromUTF8(resources->folder() + "/five.qvl_dmx_fixture");
    wxString problem;
    ASSERT_TRUE(five.save_file(path, problem)) << problem;
    wxTEST_DIALOG(define_fixture(), qvl_expect_layout([](qvl_dialogdmxgrabber& dialog) {
                      wxCommandEvent click(wxEVT_BUTTON, qvl_dialogdmxgrabber::id_load_fixture);
                      dialog.load_button->GetEventHandler()->ProcessEvent(click);
                      EXPECT_EQ(dialog.matrix_width->GetValue(), 5);
                      return wxID_CANCEL;
                  }),
                  qvl_expect_file_dialog(path));
    EXPECT_EQ(grabber.fixture.subfixtures.size(), 5u);
    int32_t width = 0;
    int32_t height = 0;
    grabber.get_grab_size(width, height);
    EXPECT_EQ(width, 2);
    const std::vector<uint8_t> channels = universe_after_steps(2);
    ASSERT_EQ(channels.size(), 512u);
    EXPECT_GT(channels[16], 0) << "the second pixel";
    for (size_t channel = 20; channel < 35; ++channel)
        EXPECT_EQ(channels[channel], 0) << "channel " << channel;
}

TEST_F(dmx_grabber_test, without_a_widget_a_grabber_says_so_once_and_later_errors_are_still_shown)
{
    open_device(false);
    qvl_keystone2grabber_dmx& grabber = laid_out_grabber(4, 0, 0, 0);
    grabber.fixture.matrix_height = 4;
    grabber.fixture.subfixtures.resize(16, grabber.fixture.subfixtures.front());
    grabber.set_grab_size(4, 4);
    qvl_recorded_log log;
    for (int i = 0; i < 5; ++i)
        step();
    const std::vector<std::string> lines = log.texts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("DMX Grabber \"DMX Grabber\": no DMX USB interface"), std::string::npos) << lines[0];
    QVL_ERROR("a later error");
    EXPECT_EQ(log.texts().back(), "a later error");
}

TEST_F(dmx_grabber_test, channels_beyond_the_universe_are_cut_and_reported_once)
{
    open_device(true);
    qvl_keystone2grabber_dmx& grabber = laid_out_grabber(2, 510, 0, 0);
    qvl_recorded_log log;
    const std::vector<uint8_t> channels = universe_after_steps(3);
    ASSERT_EQ(channels.size(), 512u);
    EXPECT_GT(channels[510], 0);
    EXPECT_GT(channels[511], 0);
    const std::vector<std::string> lines = log.texts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("4 of its fixture's channels lie outside the 512 DMX channels"), std::string::npos)
        << lines[0];
    EXPECT_EQ(grabber.start_value, 510);
}
