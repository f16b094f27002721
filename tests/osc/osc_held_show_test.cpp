// Valid input that once held the show for seconds or for good, sent to the
// whole running program as a remote control program or a time master sends
// it: the program goes on drawing and answering.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_globals.h"
#include "core/qvl_processor_time.h"
#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "io/qvl_osc.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/osc/qvl_osc_program.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_live_peer_process.h"
#include "tests/support/qvl_name_server.h"
#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_test_videos.h"
#include "tests/support/qvl_udp_receiver.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>
#include <wx/filename.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

void held_shut_down()
{
    wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

// ---- A clock that jumps ----

// The clip kinds a layer shows, each named as the program opens it.
struct held_kind {
    const char* what;
    std::string name;
    // A live source, opened as the program opens the sources it lists.
    bool live = false;
};

// Where the picture sequence stands among the kinds.
constexpr size_t held_sequence = 1;

// Writes a medium of every kind a clip plays (but the jitter bridge, whose
// regions have fixed names, and a camera, which the machine may not have)
// into the resources folder; their names as the program opens them.
std::vector<held_kind> held_media_of_every_kind(qvl_temp_resources& resources, const std::string& sharing)
{
    const std::string folder = resources.folder();
    resources.write("kinds/sun.png", qvl_source_file("resources/demo/stills/sun.png"));
    for (int n = 1; n <= 4; ++n) {
        const std::string picture = "wave_000" + std::to_string(n) + ".png";
        resources.write("kinds/sequence/" + picture, qvl_source_file("resources/demo/sequence/" + picture));
    }
    resources.write("kinds/plain.swf", qvl_source_file("fuzz/corpus/swf_fuzz/plain.swf"));
    const std::string video = folder + "/kinds/clip.mp4";
    EXPECT_TRUE(qvl_make_indexed_video(video, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, true));
    resources.write("kinds/bridge.qvlbridge", "<QuorvelleBridge><Bridge type=\"" + sharing +
                                                  "\" name=\"clock\" channels=\"4\" index=\"0\" sizeX=\"64\" "
                                                  "sizeY=\"48\"/></QuorvelleBridge>");
    return {
        {"picture", folder + "/kinds/sun.png"},
        {"picture sequence", folder + "/kinds/sequence/wave_0001.png"},
        {"SWF movie", folder + "/kinds/plain.swf"},
        {"text", "(qvl_text)a clock that jumps;second line"},
        {"video", video},
        {"shared frames", "Syphon/" + sharing + "/clock", true},
        {"video bridge", folder + "/kinds/bridge.qvlbridge"},
    };
}

// In the program: the live source of the name, opened.
qvl_cached_media* held_live_source(const wxString& name)
{
    if (!the_media_manager->open_live_device(name))
        return nullptr;
    for (const wxString& key : the_media_manager->live_media)
        if (key.EndsWith(name))
            return the_media_manager->media[key].get();
    return nullptr;
}

// In the program: a clip of each medium on a layer of its own.
std::vector<qvl_ptr<qvl_layer>> held_layers_of(const std::vector<held_kind>& kinds)
{
    {
        // The series plays as a sequence without asking.
        const wxString folder = wxFileName(wxString::FromUTF8(kinds[held_sequence].name)).GetPath();
        qvl_use<qvl_settings>()->set_string("/media/mediafilesettings/" + qvl_settings::make_key(folder),
                                            "internal_externalcodec", "read_as_img_sequence");
    }
    std::vector<qvl_ptr<qvl_layer>> layers;
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    for (size_t n = 0; n < kinds.size(); ++n) {
        qvl_clip* clip = new qvl_clip;
        qvl_ptr<qvl_layer> layer = manager->add_layer(qvl_ptr<qvl_clip>(clip), 0, static_cast<int>(n));
        const wxString name = wxString::FromUTF8(kinds[n].name);
        if (kinds[n].live)
            clip->set_media(held_live_source(name));
        else
            clip->load_media(name, false);
        EXPECT_NE(clip->get_media(), nullptr) << kinds[n].what;
        layers.push_back(layer);
    }
    return layers;
}

void held_take_away(const std::vector<qvl_ptr<qvl_layer>>& layers)
{
    for (const qvl_ptr<qvl_layer>& layer : layers) {
        const qvl_ptr<qvl_clip> clip = layer->get_clip();
        qvl_trackmanager::instance()->delete_layer(layer);
        qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clip.get()));
    }
    qvl_run_events(100);
}

// The clock requests of a time master: one that has run for 8 days, the
// largest a request holds, back to the start, and the largest again.
const int64_t held_clock_jumps[] = {691200000, 2147483647, 1000, 2147483647};

// How many replies to the message id the dump heard.
int held_replies(const qvl_oscdump& dump, const std::string& message_id)
{
    return dump.count_beginning("/qvl/reply ssth \"" + message_id + "\" \"/qvl/sync\"");
}

// The live sign as the dump shows it.
const char* const held_livesign = "/qvl/reply shhhfhhh \"livesign\"";

// A message whose blob states bytes it does not hold, and how the log counts
// it.
const std::vector<char> held_malformed{'/', 'x', 0, 0, ',', 'b', 0, 0, 0, 0, 0, 16};
const char* const held_refusal = "OSC: messages refused as not well-formed OSC: ";

// ---- Hosts given by name ----

// The program's own name server, in the network namespace it runs in.
const char* const held_name_server = "127.0.0.1";
// A name the server never answers, one it knows none of, and one it knows.
const std::string held_silent_host = "silent.example";
const std::string held_missing_host = "missing.example";
const std::string held_known_host = "replies.example";

void held_send_to_hosts(const std::string& reply, const std::string& sending, const std::string& broadcast)
{
    qvl_use<qvl_settings> settings;
    settings->set_string("/osc/sendingreply/", "address", wxString::FromUTF8(reply));
    settings->set_bool("/osc/", "send", true);
    settings->set_string("/osc/sending/", "address", wxString::FromUTF8(sending));
    settings->set_string("/osc/broadcast/", "address", wxString::FromUTF8(broadcast));
}

// In the program: the replies (the live sign every second among them) and
// the values it sends go to a host its name server never answers, and the
// broadcasts to one it knows nothing of; then the replies go to one it
// knows, where the OSC dump listens.
void held_hosts_by_name(qvl_oscdump& dump)
{
    qvl_name_server names(held_name_server, {{held_known_host, "127.0.0.1"}}, {held_missing_host});
    ASSERT_TRUE(names.ready());
    qvl_recorded_log log;
    const auto told = [&log](const std::string& beginning, const std::string& host) {
        return log.count_starting_with(wxString::FromUTF8(beginning + host + " "));
    };
    held_send_to_hosts(held_silent_host, held_silent_host, held_missing_host);
    ASSERT_TRUE(qvl_run_events_until([&] { return names.questions(held_silent_host) == 1; }));
    // The server keeps the lookup waiting for qvl_name_server_timeout_s.
    EXPECT_TRUE(qvl_run_frames(5)) << "the program draws while the lookup waits";
    EXPECT_EQ(told("OSC: cannot find the host ", held_silent_host), 0u) << "the lookup still waits";
    EXPECT_EQ(names.questions(held_silent_host), 1u) << "one lookup at a time, not one for each send";

    // A name that cannot be found is looked up again after a pause, and told once.
    ASSERT_TRUE(qvl_run_events_until([&] { return names.questions(held_missing_host) >= 3; }));
    EXPECT_EQ(told("OSC: cannot find the host ", held_missing_host), 1u) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(told("OSC: looking up the host ", held_missing_host), 1u);
    EXPECT_TRUE(qvl_run_events_until([&] { return told("OSC: cannot find the host ", held_silent_host) == 1; }));
    EXPECT_EQ(told("OSC: looking up the host ", held_silent_host), 1u);

    held_send_to_hosts(held_known_host, held_silent_host, held_missing_host);
    const int livesigns = dump.count_beginning(held_livesign);
    EXPECT_TRUE(qvl_run_events_until([&] { return dump.count_beginning(held_livesign) > livesigns; }))
        << "the replies go to the host found";
}

// ---- Floods of preview requests ----

// The render size of a show on a projector of full HD.
constexpr int held_full_hd_width = 1920;
constexpr int held_full_hd_height = 1080;
// The preview requests of one bundle, to each address.
constexpr int held_preview_requests = 50;
const char* const held_previewed[] = {"/qvl/track/1", "/qvl/track/1/layer/1"};
// Room for the replies of a bundle, each a small JPEG.
constexpr int held_reply_room = 8 << 20;

// The requests as one bundle, one datagram.
std::vector<char> held_preview_bundle()
{
    std::vector<char> buffer(qvl_osc::datagram_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginBundleImmediate;
    for (int n = 0; n < held_preview_requests; ++n)
        for (const char* address : held_previewed)
            stream << osc::BeginMessage(address) << "preview" << osc::EndMessage;
    stream << osc::EndBundle;
    return std::vector<char>(stream.Data(), stream.Data() + stream.Size());
}

// The replies that came to the receiver so far, counted by the address
// they answer.
void held_count_replies(qvl_udp_receiver& replies, std::map<std::string, int>& counted)
{
    for (std::vector<char> packet; !(packet = replies.receive(0)).empty();) {
        const osc::ReceivedPacket received(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size()));
        const osc::ReceivedBundle bundle(received);
        const osc::ReceivedMessage message(*bundle.ElementsBegin());
        ++counted[message.ArgumentsBegin()->AsString()];
    }
}

// ---- Long texts ----

// Turns of the two patches, and how much more the long one may cost: the
// whole text cost 40 times as much as the short one; its patch's 1 MB of
// text still goes through the patch's play, which on a loaded machine made
// it cost up to 3.4 times as much.
constexpr int held_text_rounds = 3;
constexpr int64_t held_text_cost_ratio = 10;

// A patch of one text clip, its lines "<word> 00000;<word> 00001;...".
std::string held_text_patch(const std::string& word, int lines)
{
    std::string text;
    char line[32];
    for (int n = 0; n < lines; ++n) {
        std::snprintf(line, sizeof line, "%s %05d on screen;", word.c_str(), n);
        text += line;
    }
    return "<QuorvellePatch_V2_0 fade_in_time=\"0\" keep_running=\"0\" title=\"" + word +
           "\"><Track><Clip movie=\"(qvl_text)" + word + "\"><media><MediaText Text=\"" + text +
           "\"/></media><InnerWidget id=\"10\"/></Clip><Layer positioninstack=\"0\" clipid=\"10\"/></Track>"
           "</QuorvellePatch_V2_0>";
}

// In the program: the clip of a track's first layer whose medium's name
// (a text's text) begins with the beginning; none when no layer shows it.
const qvl_clip* held_clip_named(const std::string& beginning)
{
    for (const qvl_ptr<qvl_track>& track : qvl_trackmanager::instance()->tracks()) {
        const qvl_ptr<qvl_layer> layer = track->layer_at(0);
        const qvl_clip* clip = layer ? layer->get_clip().get() : nullptr;
        if (clip && clip->get_media() &&
            clip->get_media()->get_display_name().StartsWith(wxString::FromUTF8(beginning)))
            return clip;
    }
    return nullptr;
}

// In the program: the main thread's processor time to play the patch (an
// OSC number, counted from 1) until its text shows and a few frames more.
int64_t held_play_cost(int port, int patch, const std::string& word)
{
    const int64_t before = qvl_thread_processor_ns();
    EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/set", "i", std::to_string(patch)}), 0);
    EXPECT_TRUE(qvl_run_events_until([&] { return held_clip_named(word + " 00000") != nullptr; })) << word;
    EXPECT_TRUE(qvl_run_frames(3));
    return qvl_thread_processor_ns() - before;
}

// ---- Effects not drawn before ----

// Effects of one clip, each a program of its own (they keep the picture as
// it is), none drawn before the clip plays.
constexpr int held_new_effects = 64;

std::string held_effect_name(int n)
{
    return "held" + std::to_string(n);
}

void held_write_new_effects(qvl_temp_resources& resources)
{
    for (int n = 0; n < held_new_effects; ++n)
        resources.write_user_data("effects/" + held_effect_name(n) + ".fxpack",
                                  effect_pack_bytes(held_effect_name(n),
                                                    "uniform sampler2D qvl_tex_plus_0_qvl;\nvoid main(void)\n{\n"
                                                    "    gl_FragColor = min(texture2D(qvl_tex_plus_0_qvl, "
                                                    "gl_TexCoord[0].xy), vec4(" +
                                                        std::to_string(n + 1) + ".0));\n}\n"));
}

// A set of one patch: a text clip through every new effect.
std::string held_effects_set()
{
    std::string chain;
    for (int n = 0; n < held_new_effects; ++n)
        chain += "<fx name=\"" + held_effect_name(n) + "\"/>";
    return "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 fade_in_time=\"0\" keep_running=\"0\" title=\"effects\"><Track>"
           "<Clip movie=\"(qvl_text)effects\"><media><MediaText Text=\"effects\"/></media><InnerWidget id=\"10\"/>"
           "<fxbatch>" +
           chain +
           "</fxbatch></Clip><Layer positioninstack=\"0\" clipid=\"10\"/></Track>"
           "</QuorvellePatch_V2_0></QuorvelleSet_V2_0>";
}

} // namespace

// A clip of every kind on the layers of the first track, and the clock set
// by days and back by /qvl/sync: an SWF movie stepped through every frame of
// 8 days one by one, in a float that stopped counting at 2^24, and froze the
// program for good. Each request is answered, the program draws on with
// every clip rendered, and once the last request's hold is over the clock
// goes back to the program's own time: the live sign and the count of
// refused messages, which waited for the clock to pass the time they were
// last sent or told at, come again.
TEST(osc_held_show, a_clock_that_jumps_by_days_and_back_holds_no_clip_kind)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.copy_shipped_effects();
    const std::string sharing = "qvlclock" + std::to_string(getpid());
    const std::vector<held_kind> kinds = held_media_of_every_kind(resources, sharing);
    const int result = osc_program_run(resources, "", [&](int port, qvl_oscdump& dump) {
        qvl_live_peer_process server(sharing, "clock");
        ASSERT_TRUE(server.publish(64, 48, 200, 100, 40));
        const std::vector<qvl_ptr<qvl_layer>> layers = held_layers_of(kinds);
        ASSERT_TRUE(qvl_run_frames(5));
        int requests = 0;
        for (const int64_t time : held_clock_jumps) {
            SCOPED_TRACE(time);
            const std::string message_id = "MSGID" + std::to_string(++requests);
            EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/sync", "si", message_id,
                                   std::to_string(time)}),
                      0);
            EXPECT_TRUE(qvl_run_events_until([&] { return held_replies(dump, message_id) == 1; }));
            EXPECT_TRUE(qvl_run_frames(5)) << "the program draws on";
            EXPECT_EQ(global_clock.load(), time) << "held at the time asked for";
            for (size_t n = 0; n < layers.size(); ++n)
                EXPECT_NE(layers[n]->get_clip()->output_texture(), 0u) << kinds[n].what;
        }
        // Told at the clock last asked for, held: refusals are counted in a
        // line a second.
        qvl_recorded_log log;
        const auto refusals_told = [&](size_t count) {
            return qvl_run_events_until([&] { return log.count_starting_with(held_refusal) == count; });
        };
        qvl_send_udp(held_malformed, port);
        EXPECT_TRUE(refusals_told(1));
        qvlGLCanvas* canvas = the_main_canvas();
        ASSERT_TRUE(qvl_run_events_until([&] { return canvas->sync_hold() == 0; }));
        const int livesigns = dump.count_beginning(held_livesign);
        EXPECT_TRUE(qvl_run_events_until([&] { return dump.count_beginning(held_livesign) > livesigns; }))
            << "the live sign comes again";
        qvl_send_udp(held_malformed, port);
        EXPECT_TRUE(refusals_told(2)) << "refusals are told again";
        held_take_away(layers);
        held_shut_down();
    });
    EXPECT_EQ(result, 0);
    const std::string region = sharing + "0";
    unlink(("/tmp/" + region).c_str());
    sem_unlink(region.c_str());
}

// Replies, the life sign and the values sent over OSC go to hosts given by
// name, and the program's name server never answers: each send looked the
// name up in the frame step, which held the output at 0.2 frames a second
// and the answers to OSC for seconds. Names are looked up on a thread of
// their own, once while a lookup waits, again some seconds after one failed;
// what would go to a host not found yet is dropped, and the log tells so
// once a name; a name found takes the replies.
TEST(osc_held_show, hosts_given_by_name_are_looked_up_while_the_program_draws_on)
{
    if (const std::string why = qvl_netns_pair::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    qvl_netns_pair machines;
    ASSERT_TRUE(machines.ready());
    const int result = qvl_run_in_child([&] {
        ASSERT_TRUE(machines.enter(qvl_netns_pair::lower));
        qvl_temp_resources resources;
        resources.copy_shipped_mixing();
        ASSERT_TRUE(qvl_ask_name_server(held_name_server, resources.folder()));
        EXPECT_EQ(osc_program_run(resources, "",
                                  [](int, qvl_oscdump& dump) {
                                      held_hosts_by_name(dump);
                                      held_shut_down();
                                  }),
                  0);
    });
    EXPECT_EQ(result, 0);
}

// A remote control program asks for the preview of a track and of a layer
// 50 times each in one bundle, at a render size of 1920 x 1080: each request
// mixed the whole track again into a new texture of the render size, which
// froze the output for 3.4 to 3.8 s and took 800 MB. Every asker gets its
// preview, each object's made once a frame step, and the memory stays.
TEST(osc_held_show, a_bundle_of_preview_requests_makes_each_preview_once)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const int result = osc_program_run(resources, "", [](int port, qvl_oscdump&) {
        {
            qvl_use<qvl_settings> settings;
            settings->set_bool("/windows/out/", "use_different_rendersize", true);
            settings->set_int("/windows/out/", "rendersizeX", held_full_hd_width);
            settings->set_int("/windows/out/", "rendersizeY", held_full_hd_height);
        }
        qvl_solid_media media(64, 64, {200, 100, 40, 255});
        qvl_clip* clip = new qvl_clip;
        clip->set_media(&media);
        const qvl_ptr<qvl_layer> layer = qvl_trackmanager::instance()->add_layer(qvl_ptr<qvl_clip>(clip), 0, 0);
        ASSERT_TRUE(layer);
        ASSERT_TRUE(qvl_run_frames(5));
        qvl_udp_receiver replies(held_reply_room);
        qvl_use<qvl_settings>()->set_int("/osc/sendingreply/", "port", replies.port());
        const std::vector<char> bundle = held_preview_bundle();
        std::map<std::string, int> counted;
        const size_t growth = qvl_peak_memory_growth([&] {
            qvl_send_udp(bundle, port);
            EXPECT_TRUE(qvl_run_events_until([&] {
                held_count_replies(replies, counted);
                return counted[held_previewed[0]] == held_preview_requests &&
                       counted[held_previewed[1]] == held_preview_requests;
            })) << ::testing::PrintToString(counted);
        });
        // Each preview mixed the track into a texture of 2048 x 2048 pixels.
        const size_t most_growth = size_t(200) << 20;
        EXPECT_LT(growth, most_growth) << (growth >> 20) << " MB";
        EXPECT_TRUE(qvl_run_frames(5)) << "the program draws on";
        qvl_trackmanager::instance()->delete_layer(layer);
        qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clip));
        qvl_run_events(100);
        held_shut_down();
    });
    EXPECT_EQ(result, 0);
}

// A set of two patches, each of a text clip: one of 40,000 lines (1 MB), one
// of the 20 lines that fill the output. Each time the long one played, its
// whole text was measured and drawn though only its first lines showed,
// which froze the output for 4 s. Played by turns over OSC, the long text
// costs the main thread's processor time as the short one does.
TEST(osc_held_show, a_patch_of_a_text_of_40000_lines_plays_as_one_of_20_lines)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write("texts.qvs", "<QuorvelleSet_V2_0>" + held_text_patch("long", 40000) +
                                     held_text_patch("short", 20) + "</QuorvelleSet_V2_0>");
    const std::string set_file = resources.folder() + "/texts.qvs";
    const int result = osc_program_run(resources, "", [&set_file](int port, qvl_oscdump&) {
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_showfile", "s", set_file}), 0);
        ASSERT_TRUE(qvl_run_events_until([] { return qvl_set::instance()->patch_count() == 2; }));
        int64_t long_cost = 0;
        int64_t short_cost = 0;
        for (int round = 0; round < held_text_rounds; ++round) {
            long_cost += held_play_cost(port, 1, "long");
            short_cost += held_play_cost(port, 2, "short");
        }
        EXPECT_LT(long_cost, held_text_cost_ratio * short_cost)
            << long_cost / 1000000 << " ms against " << short_cost / 1000000 << " ms";
        held_shut_down();
    });
    EXPECT_EQ(result, 0);
}

// A clip through 64 effects none drawn before, played in a patch: each
// program was compiled and made by the renderer when first drawn, all in the
// frame step that first drew the clip (128 took 5.6 s, a patch of 2 tracks
// of 8 layers through 2 new effects each 1.5 s). Effect programs have a
// bound per step, counted in the main thread's processor time: the clip
// shows black while programs of its effects wait, its effects are compiled
// over several steps, none of which takes half of their time, and then the
// clip shows its picture.
TEST(osc_held_show, a_clip_through_64_new_effects_is_compiled_over_several_frame_steps)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    held_write_new_effects(resources);
    resources.write("effects.qvs", held_effects_set());
    const std::string set_file = resources.folder() + "/effects.qvs";
    const int result = osc_program_run(resources, "", [&set_file](int port, qvl_oscdump&) {
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_showfile", "s", set_file}), 0);
        ASSERT_TRUE(qvl_run_events_until([] { return qvl_set::instance()->patch_count() == 1; }));
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/set", "i", "1"}), 0);
        ASSERT_TRUE(qvl_run_events_until([] { return held_clip_named("effects") != nullptr; }));
        int64_t longest = 0;
        int64_t total = 0;
        int black_steps = 0;
        ASSERT_TRUE(qvl_run_events_until([&] {
            const int64_t before = qvl_thread_processor_ns();
            EXPECT_TRUE(qvl_run_frames(1));
            const int64_t step = qvl_thread_processor_ns() - before;
            longest = std::max(longest, step);
            total += step;
            const qvl_clip* clip = held_clip_named("effects");
            const bool black = !clip || clip->output_texture() == black_texture;
            black_steps += black ? 1 : 0;
            return !black;
        }));
        EXPECT_GT(black_steps, 1) << "black while its programs wait";
        EXPECT_LT(2 * longest, total) << longest / 1000000 << " ms of " << total / 1000000 << " ms in one step";
        held_shut_down();
    });
    EXPECT_EQ(result, 0);
}

// ---- A preload bank at its bounds ----

namespace {

// A bank of the most places, each naming a file of its own in one of ten
// sequences of 100 pictures (hard links of one), loaded over OSC as a show
// file (the hostile harness's costly preload bank): each place opens its
// sequence, looking at each file of its folder, and the load of the bank
// held one frame step for seconds. The places are now filled over frame
// steps, none of which takes half of the load's processor time, and every
// place then holds its medium.
constexpr int held_preload_rows = 100;
constexpr int held_preload_columns = 10;
constexpr int held_preload_places = held_preload_rows * held_preload_columns;
static_assert(held_preload_places == qvl_preloadbank::most_places);
constexpr int held_preload_sequence_pictures = 100;

// Writes the sequences and the bank's file into the folder; the file's path.
std::string held_preload_bank_of_sequences(const std::string& folder)
{
    const std::string first = folder + "/first.png";
    std::ofstream(first, std::ios::binary) << qvl_source_file("resources/demo/sequence/wave_0001.png");
    std::string body;
    for (int n = 0; n < held_preload_places; ++n) {
        const std::string sequence = folder + "/sequence_" + std::to_string(n / held_preload_sequence_pictures);
        std::filesystem::create_directories(sequence);
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%04d.png", n % held_preload_sequence_pictures);
        std::filesystem::create_hard_link(first, sequence + name);
        qvl_use<qvl_settings>()->set_string("/media/mediafilesettings/" +
                                                qvl_settings::make_key(wxString::FromUTF8(sequence)),
                                            "internal_externalcodec", "read_as_img_sequence");
        body += "<clipdescription place=\"" + std::to_string(n) + "\"><Clip movie=\"" + sequence + name +
                "\" /></clipdescription>";
    }
    const std::string file = folder + "/big.qvlpreload";
    std::ofstream(file, std::ios::binary) << "<quorvelle_preload_file version=\"2008\">" + body +
                                                    "</quorvelle_preload_file>";
    return file;
}

// The main thread's processor time of one frame step.
int64_t held_step_ns()
{
    const int64_t before = qvl_thread_processor_ns();
    EXPECT_TRUE(qvl_run_frames(1));
    return qvl_thread_processor_ns() - before;
}

} // namespace

TEST(osc_held_show, a_preload_bank_of_the_most_places_fills_over_frame_steps)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    // Outside the shipped resources, whose sequences go to the frame cache.
    const qvl_temp_folder folder;
    const int result = osc_program_run(resources, "", [&folder](int port, qvl_oscdump&) {
        qvl_use<qvl_settings>()->set_string("/osc/receiving/", "load_folders", wxString::FromUTF8(folder.path()));
        // Each series plays as a sequence without asking.
        const std::string bank_file = held_preload_bank_of_sequences(folder.path());
        qvl_preloadbank& bank = qvl_editor::instance()->preload_bank();
        bank.create_places(held_preload_rows, held_preload_columns);
        ASSERT_EQ(bank.place_count(), held_preload_places);
        EXPECT_TRUE(qvl_run_frames(2));
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_showfile", "s", bank_file}), 0);
        int64_t longest = 0;
        int64_t total = 0;
        const auto filled = [&bank] {
            return !bank.filling() && bank.preload_clip(held_preload_places - 1)->get_media() != nullptr;
        };
        const auto places_filled = [&bank] {
            int64_t count = 0;
            for (int n = 0; n < held_preload_places; ++n)
                count += bank.preload_clip(n)->get_media() ? 1 : 0;
            return count;
        };
        ASSERT_TRUE(qvl_run_events_while_growing(
            [&] {
                const int64_t step = held_step_ns();
                longest = std::max(longest, step);
                total += step;
                return filled();
            },
            places_filled));
        EXPECT_LT(2 * longest, total) << longest / 1000000 << " ms of " << total / 1000000 << " ms in one step";
        EXPECT_EQ(places_filled(), held_preload_places);
        held_shut_down();
    });
    EXPECT_EQ(result, 0);
}
