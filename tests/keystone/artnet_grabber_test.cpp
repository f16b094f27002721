// DMX grabbers in Art-Net mode against a real Art-Net peer: olad on the
// other machine of a network-namespace pair records the universes it takes,
// while the grabber's node runs on this one.
#include "tests/keystone/qvl_grabber_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_olad.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_settings.h"
#include "core/qvl_showfile.h"
#include "io/qvl_iodmx.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_widgetregistry.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Bounds the wait in universes_until, so that a grab olad never records ends as a failed
// expectation and not as a hang.
const int artnet_tries = 100;

// The last values of each universe in an ola_recorder file ("universe
// v1,v2,..." lines).
std::map<int, std::vector<int>> recorded_universes(const std::string& file)
{
    std::map<int, std::vector<int>> universes;
    std::istringstream lines(qvl_read_file(file));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int universe = 0;
        std::string values;
        // Skips a line without both fields. The values must hold no space, since >> stops there:
        // "1 30,160,90" gives universe 1 and the bytes 30, 160, 90.
        if (!(fields >> universe >> values))
            continue;
        std::vector<int> bytes;
        std::istringstream list(values);
        std::string value;
        while (std::getline(list, value, ','))
            bytes.push_back(std::stoi(value));
        // A later line replaces an earlier one of the same universe, so the map ends with the
        // newest values.
        universes[universe] = bytes;
    }
    return universes;
}

// The grabber's node at the higher machine's address.
std::string artnet_node_settings()
{
    // The same three settings that open_node() makes through qvl_settings, here as a piece of
    // config.xml for the program that reads it at start.
    return std::string("<io><dmx><artnet open_artnet=\"1\" networkinterface=\"") +
           qvl_netns_pair::address(qvl_netns_pair::higher) + "\" port=\"0\"/></dmx></io>";
}

// Runs the peer and the grabber's side in one test process: SetUp() starts olad and its recorder,
// open_node() then moves the test to the higher machine and opens the device there, and
// universes_until() drives frames and rereads the recording until it has the wanted shape. A test
// calls open_node() itself, before it creates a grabber.
class artnet_grabber_test : public qvl_grabber_test {
protected:
    void SetUp() override
    {
        qvl_grabber_test::SetUp();
        ASSERT_TRUE(machines.ready()) << qvl_netns_pair::unavailable();
        daemon = std::make_unique<qvl_olad>(machines);
        ASSERT_EQ(daemon->problem(), "");
        ASSERT_TRUE(daemon->patch(0, 1, true));
        ASSERT_TRUE(daemon->patch(1, 2, true));
        recording = resources->folder() + "/recording.txt";
        recorder = daemon->record(recording, "1,2");
        start(256, 256);
    }
    void TearDown() override
    {
        // The global is a plain pointer to the object device owns, so it is cleared first. The
        // device goes before the visit to the machine it was opened on, and the recorder before
        // its daemon. GoogleTest also calls this after a fatal failure in SetUp(), when some of
        // these are still empty; reset() then does nothing.
        the_dmx_device = nullptr;
        device.reset();
        node.reset();
        recorder.reset();
        daemon.reset();
        qvl_grabber_test::TearDown();
    }

    // The DMX device with its Art-Net node on the higher machine.
    void open_node()
    {
        // The visit comes before the device is made: a socket belongs to the network namespace its
        // thread is in when it is opened.
        node = std::make_unique<qvl_netns_visit>(machines, qvl_netns_pair::higher);
        ASSERT_TRUE(node->entered());
        qvl_use<qvl_settings> settings;
        // Written before the device is constructed, because the node is expected to run as soon as
        // the constructor returns.
        settings->set_bool("/io/dmx/artnet/", "open_artnet", true);
        settings->set_string("/io/dmx/artnet/", "networkinterface", qvl_netns_pair::address(qvl_netns_pair::higher));
        settings->set_int("/io/dmx/artnet/", "port", 0);
        device = std::make_unique<qvl_iodmx>();
        the_dmx_device = device.get();
        ASSERT_TRUE(device->artnet_running());
    }

    // Frame steps until olad recorded the universes with the lengths given;
    // the universes then.
    std::map<int, std::vector<int>> universes_until(const std::map<int, size_t>& lengths)
    {
        std::map<int, std::vector<int>> universes;
        // Lengths must match exactly, not merely be reached, so a line left from an earlier grab
        // size does not end the wait: after 10 x 10 pixels universe 1 still has 300 bytes while
        // 512 are awaited. Universes that were not asked for are ignored.
        const auto complete = [&] {
            for (const auto& [universe, length] : lengths) {
                const auto found = universes.find(universe);
                if (found == universes.end() || found->second.size() != length)
                    return false;
            }
            return true;
        };
        // The map starts empty, so at least one frame is stepped before any recorded line counts,
        // even when the file already holds lines of the right length.
        for (int tries = 0; tries < artnet_tries && !complete(); ++tries) {
            step();
            device->process_pending();
            qvl_run_events(100);
            universes = recorded_universes(recording);
        }
        // Not fatal: the caller still gets the last map read. One that looks up a missing universe
        // with [] compares an empty list, while at() throws.
        EXPECT_TRUE(complete());
        return universes;
    }

    // The grabber's R, G, B per pixel, as the grab was sent.
    static std::vector<int> sent_rgb(const qvl_keystone2grabber_dmx& grabber)
    {
        std::vector<int> rgb;
        const std::vector<uint8_t>& pixels = grabber.frame_pixels();
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Drops the fourth byte of each pixel: 10 x 10 pixels are 400 bytes here and 300 on
            // the wire.
            if (i % 4 != 3)
                rgb.push_back(pixels[i]);
        }
        return rgb;
    }

    // Members are destroyed in reverse order, so the machine pair, which the daemon and the visit
    // are built on, is declared first and goes last.
    qvl_netns_pair machines;
    std::unique_ptr<qvl_olad> daemon;
    std::string recording;
    std::unique_ptr<qvl_namespace_process> recorder;
    std::unique_ptr<qvl_netns_visit> node;
    std::unique_ptr<qvl_iodmx> device;
};

} // namespace

TEST_F(artnet_grabber_test, a_grab_goes_out_as_rgb_from_the_start_universe_on)
{
    qvl_keystone2element& surface = *keystone().elements().at(0);
    surface.helper_texture = "checker";
    surface.helper_texture_size = "256";
    frame_with_pictures();
    open_node();
    qvl_keystone2grabber_dmx& grabber = create_artnet_grabber(10, 10);
    undamped(grabber);
    place(grabber, 0.1, 0.1, 0.6, 0.6);
    // 10 x 10 pixels of three bytes are 300, which fits in the one start universe.
    std::map<int, std::vector<int>> universes = universes_until({{1, 300}});
    EXPECT_EQ(universes[1], sent_rgb(grabber));
    // Both greys of the checker must be there; a grab of one even colour could match sent_rgb()
    // without showing that the picture was sampled.
    EXPECT_GT(std::count(universes[1].begin(), universes[1].end(), 255), 0) << "light squares";
    EXPECT_GT(std::count(universes[1].begin(), universes[1].end(), 120), 0) << "dark squares";

    grabber.set_grab_size(43, 4);
    // A universe carries 512 bytes, so a pixel may be split: pixel 170, counted from 0, has red
    // and green at bytes 510 and 511 and its blue first in universe 2. The three bytes of pixel
    // 171 follow, which makes the 4.
    universes = universes_until({{1, 512}, {2, 4}});
    std::vector<int> both = universes[1];
    both.insert(both.end(), universes[2].begin(), universes[2].end());
    EXPECT_EQ(both, sent_rgb(grabber)) << "172 pixels: 516 bytes";
}

TEST_F(artnet_grabber_test, a_patch_sends_rgbw_at_its_offsets_and_zeros_between)
{
    // With red, green and blue equal, the whole colour is expected in the white byte and 0 in the
    // other three.
    show_colour({200, 200, 200, 255});
    frame();
    open_node();
    qvl_keystone2grabber_dmx& grabber = create_artnet_grabber(4, 2);
    undamped(grabber);
    place(grabber, 0.2, 0.2, 0.8, 0.8);
    // Input offsets count four bytes a pixel along the rows: X 3, Y 1 in a grid 4 wide is (1 * 4 +
    // 3) * 4 = 28. The output offset is free, and the last one, 40, plus four bytes sets the
    // length of 44.
    resources->write("rgbw.qvldmxpatch",
                     "<Quorvelle_DMXPatch><Section SizeX=\"4\" SizeY=\"2\" InFormat=\"RGBA\" OutFormat=\"RGBW\">"
                     "<Pixel X=\"0\" Y=\"0\" InputOffset=\"0\" OutputOffset=\"0\"/>"
                     "<Pixel X=\"1\" Y=\"0\" InputOffset=\"4\" OutputOffset=\"4\"/>"
                     "<Pixel X=\"3\" Y=\"1\" InputOffset=\"28\" OutputOffset=\"40\"/>"
                     "</Section></Quorvelle_DMXPatch>");
    grabber.patch_readfile(wxString::FromUTF8(resources->folder() + "/rgbw.qvldmxpatch"));
    std::vector<int> expected(44, 0);
    // White is the fourth byte of each patched pixel: 0 + 3, 4 + 3 and 40 + 3. Bytes 8 to 39
    // belong to no patched pixel and stay 0.
    for (size_t at : {3, 7, 43})
        expected[at] = 200;
    EXPECT_EQ(universes_until({{1, 44}})[1], expected);
}

// A layout file whose Art-Net grabbers together ask for more than the 256
// universes carry: the first ones send, the one past them is named in the
// log and sends nothing, until the editor makes another one smaller and
// gives it its grab.
TEST_F(artnet_grabber_test, grabbers_past_what_the_universes_carry_are_named_and_send_once_there_is_room)
{
    show_colour({200, 100, 50, 255});
    frame();
    open_node();
    const int artnet = qvl_keystone2grabber_dmx::send_artnet;
    // In bytes, 256 universes carry 131072. First takes 4 * 4 * 3 = 48 and Wide 215 * 200 * 3 =
    // 129000, which leaves 2024, less than the 2700 of Late. Counted in whole universes it is 1 +
    // 252 + 6 = 259, also too many.
    resources->write("grabbers.qvlkeystone2",
                     grabber_layout({{"First", artnet, 1, 4, 4}, {"Wide", artnet, 3, 215, 200}, {"Late", artnet, 2, 30, 30}}));
    // Made before the load, since the message about Late is expected from the load itself.
    qvl_recorded_log log;
    ASSERT_TRUE(load("grabbers.qvlkeystone2"));
    ASSERT_EQ(keystone().elements().size(), 3u);
    // The elements stand in the order of the layout. A cast to a reference throws if one is of
    // another type, so no null check is needed.
    auto& first = dynamic_cast<qvl_keystone2grabber_dmx&>(*keystone().elements()[0]);
    auto& wide = dynamic_cast<qvl_keystone2grabber_dmx&>(*keystone().elements()[1]);
    auto& late = dynamic_cast<qvl_keystone2grabber_dmx&>(*keystone().elements()[2]);
    for (qvl_keystone2grabber_dmx* grabber : {&first, &wide, &late})
        undamped(*grabber);
    // Fatal, because the next line indexes the first text.
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find("DMX Grabber \"Late\": a grab of 30 x 30 pixels does not fit"), std::string::npos)
        << log.texts()[0];
    // The frames first, then the grab they sent.
    const std::vector<int> universe = universes_until({{1, 48}})[1];
    EXPECT_EQ(universe, sent_rgb(first));
    EXPECT_TRUE(late.frame_pixels().empty());

    // Goes through the dialog as the editor would: the handler fills in both controls and closes
    // it with OK. wxTEST_DIALOG reports a failure if the dialog does not come up.
    const auto resize = [](qvl_keystone2grabber_dmx& grabber, int width, int height) {
        wxTEST_DIALOG(grabber.define_grab_size(), qvl_expect_grab_size([=](qvl_dialog_grabber& dialog) {
                          dialog.width_control->SetValue(width);
                          dialog.height_control->SetValue(height);
                          return wxID_OK;
                      }));
    };
    // Wide shrinks first to make the room: 100 * 100 * 3 = 30000 bytes. Late then confirms the 30
    // x 30 it already had, which gives it its grab.
    resize(wide, 100, 100);
    resize(late, 30, 30);
    // Still only the message from the load: neither new size was refused.
    EXPECT_EQ(log.texts().size(), 1u);
    // Universe 2 is the one to look at: First ends in universe 1 and Wide starts at 3, where the
    // rest of Late would overlap it.
    const std::map<int, std::vector<int>> universes = universes_until({{2, 512}});
    std::vector<int> late_rgb = sent_rgb(late);
    // Late sends 2700 bytes over several universes; only the first 512 are in universe 2.
    late_rgb.resize(512);
    EXPECT_EQ(universes.at(2), late_rgb);
}

// The whole program with a show whose keystone file holds a 4 x 4 Art-Net
// grabber over the output, on the higher machine: olad hears the still
// clip's colour. The program gets an X server of its own, started on that
// machine: from inside the namespace the shared server now and then turned
// the toolkit away at start ("Unable to initialize GTK+") while other tests
// ran beside it.
TEST(artnet_grabber_program, own_display_a_shows_grabber_sends_the_clips_colour_to_olad)
{
    qvl_netns_pair machines;
    ASSERT_TRUE(machines.ready()) << qvl_netns_pair::unavailable();
    qvl_olad daemon(machines);
    ASSERT_EQ(daemon.problem(), "");
    ASSERT_TRUE(daemon.patch(0, 1, true));
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const std::string recording = resources.folder() + "/recording.txt";
    const std::unique_ptr<qvl_namespace_process> recorder = daemon.record(recording, "1");
    resources.write_settings("config.xml", "<QuorvelleConfiguration20><Configuration0>" + artnet_node_settings() +
                                               "</Configuration0></QuorvelleConfiguration20>");
    const std::string corner = "<Keystone2Pivot u_coord=\"%u\" v_coord=\"%v\"><Pivot transX=\"%x\" transY=\"%y\"/>"
                               "</Keystone2Pivot>";
    // Fills a copy of the template, one placeholder at a time. Each occurs once in it, and the
    // numbers put in hold no percent sign, so a later search cannot hit an earlier value.
    const auto pivot = [&](const char* u, const char* v, const char* x, const char* y) {
        std::string text = corner;
        for (const auto& [key, value] : {std::pair<std::string, const char*>{"%u", u}, {"%v", v}, {"%x", x}, {"%y", y}})
            text.replace(text.find(key), key.size(), value);
        return text;
    };
    // Taken as offsets from the pivot at 0.5, 0.5, the corners span 0 to 1 for the surface and 0.3
    // to 0.7 for the grabber, which so lies wholly inside the picture.
    resources.write("show/grab.qvlkeystone2",
                    "<QuorvelleKeystone2File Version=\"2008\">"
                    "<Keystone2Element iprecision=\"4\" inumpivots=\"2\" type=\"0\"><Pivot transX=\"0.5\" transY=\"0.5\"/>" +
                        pivot("0", "0", "-0.5", "-0.5") + pivot("0", "1", "-0.5", "0.5") + pivot("1", "0", "0.5", "-0.5") +
                        pivot("1", "1", "0.5", "0.5") +
                        "</Keystone2Element>"
                        "<Keystone2Grabber_DMX dmx_sendtype=\"1\" dmx_start_value=\"1\" size_x=\"4\" size_y=\"4\">"
                        "<ColorMatrixControl damp_up=\"10\" damp_down=\"10\"/>"
                        "<Keystone2Element inumpivots=\"2\" type=\"9\"><Pivot transX=\"0.5\" transY=\"0.5\"/>" +
                        pivot("0", "0", "-0.2", "-0.2") + pivot("0", "1", "-0.2", "0.2") + pivot("1", "0", "0.2", "-0.2") +
                        pivot("1", "1", "0.2", "0.2") + "</Keystone2Element></Keystone2Grabber_DMX></QuorvelleKeystone2File>");
    qvl_showfile list;
    list.paths[qvl_showfile::keystonefile] = wxString::FromUTF8(resources.folder() + "/show/grab.qvlkeystone2");
    resources.write("show/show.qvlshowfile", list.text());
    const wxString list_path = wxString::FromUTF8(resources.folder() + "/show/show.qvlshowfile");
    // The child enters the other machine's namespace, so the test process itself stays where it
    // is, and its daemon and recorder keep running until the child is done.
    EXPECT_EQ(qvl_run_in_child([&] {
                  ASSERT_TRUE(machines.enter(qvl_netns_pair::higher));
                  EXPECT_EQ(qvl_run_app([&] {
                                the_main_frame()->load_showfile(list_path);
                                qvl_solid_media media(64, 64, {30, 160, 90, 255});
                                const qvl_ptr<qvl_layer> layer = put_clip_on_first_layer(media);
                                ASSERT_TRUE(layer);
                                layer->select_scale_mode(qvl_layer::scale_fill);
                                const int colour[] = {30, 160, 90};
                                std::vector<int> heard;
                                const auto of_the_clip = [&] {
                                    // 4 x 4 pixels of three bytes. The length is checked first, as
                                    // the list is empty until olad has recorded something.
                                    if (heard.size() != 48)
                                        return false;
                                    for (size_t i = 0; i < heard.size(); ++i) {
                                        // i % 3 picks red, green or blue; a difference of 1 is let
                                        // through for rounding, so red may be 29 to 31.
                                        if (std::abs(heard[i] - colour[i % 3]) > 1)
                                            return false;
                                    }
                                    return true;
                                };
                                EXPECT_TRUE(qvl_run_events_until([&] {
                                    // A universe not yet recorded gives an empty list, and the
                                    // wait goes on. The program draws its own frames here, so
                                    // nothing is stepped by hand.
                                    heard = recorded_universes(recording)[1];
                                    return of_the_clip();
                                })) << heard.size() << " bytes";
                                // The media is a local of this lambda, so the clip that shows it
                                // is taken away before the lambda ends.
                                remove_layer_and_clip(layer);
                                wxTEST_DIALOG(the_app()->main_frame()->shut_down(),
                                              wxExpectModal<qvl_messagebox>(wxID_YES));
                            }),
                            0);
              }),
              0);
}
