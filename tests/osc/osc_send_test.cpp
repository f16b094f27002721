/*
 * Runs an OSC sender and receiver over loopback UDP and compares the datagrams and log lines that
 * come out with fixed expectations. Each test changes settings first, then drives the object by
 * hand with poll() or waits on a condition, so that the frame steps and their order are under its
 * control. To show that a step sent nothing, a marker is sent after it and must be the next thing
 * to arrive. The later tests pack track XML into blobs, in both directions, and check the text or
 * the loaded value at the far end.
 */
#include "tests/osc/qvl_osc_test.h"

#include "io/qvl_iotuio.h"
#include "core/qvl_xml_text.h"
#include "io/qvl_patchblob.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_udp_receiver.h"

#include <oscpack/osc/OscReceivedElements.h>
#include <tinyxml.h>

#include <cmath>
#include <filesystem>
#include <liblzf/lzf.h>
#include <random>
#include <thread>
#include <map>

namespace {

// Shared helpers for the sending tests: two read or provoke datagrams, one sets the target and one
// renders the active track as text for comparison.
class osc_send_test : public qvl_osc_test {
protected:
    // The sending target: a socket of the test.
    void publish_to(const qvl_udp_receiver& receiver)
    {
        set_setting("/osc/", "send", 1);
        set_setting("/osc/sending/", "port", receiver.port());
        set_text("/osc/sending/", "address", "127.0.0.1");
    }

    // The messages of a received bundle: name and float.
    static std::vector<std::pair<std::string, float>> bundle_values(const std::vector<char>& packet)
    {
        std::vector<std::pair<std::string, float>> values;
        // The oscpack readers only point into the packet, so the names are copied into strings
        // that outlive it. Only bundles whose messages start with a float fit here: AsFloat()
        // throws on another type, such as the blob of a track transfer.
        const osc::ReceivedBundle bundle(osc::ReceivedPacket(packet.data(), static_cast<int>(packet.size())));
        for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
            const osc::ReceivedMessage message(*element);
            values.emplace_back(message.AddressPattern(), message.ArgumentsBegin()->AsFloat());
        }
        return values;
    }

    // The next datagram the receiver gets is the marker that the manager
    // sends after a frame step: the step itself sent nothing.
    static bool nothing_before_marker(qvl_osc& sender, qvl_udp_receiver& receiver)
    {
        // The marker contains NUL bytes, so it is sent and compared with an explicit length; as a
        // plain C string it would end after "/marker".
        const char marker[] = "/marker\0,\0\0";
        sender.sendCore(marker, sizeof marker - 1, receiver.port(), 0x7f000001);
        // Relies on the loopback queue keeping its order: a datagram left over from an earlier
        // poll() would be read here instead of the marker and make the result false. An empty
        // receive gives false too.
        const std::vector<char> next = receiver.receive(10000);
        return std::string(next.begin(), next.end()) == std::string(marker, sizeof marker - 1);
    }

    std::string active_track_text() const
    {
        TiXmlElement saved("Track");
        // Rendered with TiXmlPrinter, as the received element is later, so that both texts have
        // the same layout and can be compared as strings.
        manager->save_active_track_layers(saved);
        TiXmlPrinter printer;
        saved.Accept(&printer);
        return printer.Str();
    }
};

} // namespace

TEST_F(osc_send_test, the_live_sign_goes_once_a_second_while_replies_are_on)
{
    qvl_oscdump dump;
    osc = std::make_unique<qvl_osc>();
    set_setting("/osc/sendingreply/", "port", dump.port());
    set_text("/osc/sendingreply/", "address", "127.0.0.1");
    // Turning replies on at 1500 sends nothing by itself: the first sign comes at 2000, nothing at
    // 2999, and the next at 3000. The steps must stay in this order, since one sender lives
    // through all of them.
    const struct {
        int64_t clock;
        bool replies;
        bool sent;
    } steps[] = {{1000, false, false}, {1500, true, false}, {1999, true, false},
                 {2000, true, true},   {2999, true, false}, {3000, true, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.clock);
        global_clock = step.clock;
        set_setting("/osc/", "sendingreply", step.replies);
        osc->poll();
        // The clock is part of the expected text, so a sign from an earlier step cannot be counted
        // for this one.
        const std::string expected = "/qvl/reply shhhfhhh \"livesign\" " + std::to_string(step.clock) + " ";
        EXPECT_EQ(dump.lines_before_marker().size() != 0, step.sent);
        EXPECT_EQ(dump.count_beginning(expected), step.sent ? 1 : 0);
    }
}

TEST_F(osc_send_test, a_sync_request_sets_the_clock_from_a_whole_number_in_range_and_replies)
{
    start_receiving();
    qvl_oscdump dump;
    reply_to(dump.port());
    // A request that starts with an id gets that id back as the first string of the reply, hence
    // "ssth" for the first case and "sth" for the others.
    const struct {
        std::vector<std::string> request;
        const char* reply;
    } cases[] = {
        {{"si", "MSGID7", "1000"}, "/qvl/reply ssth \"MSGID7\" \"/qvl/sync\" "},
        {{"f", "1234.9"}, "/qvl/reply sth \"/qvl/sync\" "},
        {{"i", "-5"}, "/qvl/reply sth \"/qvl/sync\" "},
        {{"f", "nan"}, "/qvl/reply sth \"/qvl/sync\" "},
        {{"f", "1e10"}, "/qvl/reply sth \"/qvl/sync\" "},
        {{"s", "text"}, "/qvl/reply sth \"/qvl/sync\" "},
    };
    // Expected last arguments, one per case in the same order. With a running time of 0 the reply
    // is the negated clock: 1234.9 is cut to 1234 and gives -1234, while 1e10 is held at
    // 2147483647. "text" gives 0 although it follows that large clock, so the old value is not
    // kept.
    const char* const times[] = {"-1000", "-1234", "0", "0", "-2147483647", "0"};
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.back());
        std::vector<std::string> message{"/qvl/sync"};
        message.insert(message.end(), c.request.begin(), c.request.end());
        send_and_dispatch(message);
        const std::vector<std::string> lines = dump.lines_before_marker();
        // The fatal check matters: lines.back() on an empty list is undefined.
        ASSERT_FALSE(lines.empty());
        const std::string& reply = lines.back();
        // Just the beginning and the last argument are compared; the time tag between them differs
        // from run to run.
        EXPECT_EQ(reply.compare(0, std::strlen(c.reply), c.reply), 0) << reply;
        // No main canvas runs here: its running time counts as 0.
        EXPECT_EQ(reply.substr(reply.rfind(' ') + 1), times[n++]) << reply;
    }
}

TEST_F(osc_send_test, the_send_filter_takes_includes_then_excludes)
{
    osc = std::make_unique<qvl_osc>();
    // Patterns match without needing a full path component: "/qvl/track/1" also lets track 10
    // through, and the closing slash in "/qvl/track/1/" shuts it out. "effect" is found in the
    // middle of a name, with or without digits after it. A line such as "+ ,x" does not count as
    // an include, so everything passes, as with an empty filter.
    const struct {
        const char* filter;
        const char* name;
        bool passes;
    } cases[] = {
        {"+,/qvl/track/1", "/qvl/track/1/layer/1/opacity", true},
        {"+,/qvl/track/1", "/qvl/track/10/layer/1/opacity", true},
        {"+,/qvl/track/1", "/qvl/trackmanager", false},
        {"+,/qvl/track/1", "/qvl/track/2/layer/1/opacity", false},
        {"-,*opacity*", "/qvl/track/1/layer/1/opacity", false},
        {"-,*opacity*", "/qvl/track/1/layer/1/rotation", true},
        {"+,/qvl/track/1/\n-,effect", "/qvl/track/1/layer/1/effect1", false},
        {"+,/qvl/track/1/\n-,effect", "/qvl/track/1/layer/1/rotation", true},
        {"+,/qvl/track/1/\n-,effect", "/qvl/track/10/layer/1/rotation", false},
        {"+ ,x", "/qvl/anything", true},
        {"", "/qvl/anything", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.name);
        osc->set_send_filter(c.filter);
        EXPECT_EQ(osc->passes_send_filter(c.name), c.passes);
    }
    osc->set_send_filter("-,x");
    EXPECT_EQ(osc->get_send_filter(), "-,x") << "the filter is kept in the settings";
}

TEST_F(osc_send_test, changed_values_go_in_ascending_bundles_of_about_1400_bytes_and_equal_ones_not_again)
{
    qvl_udp_receiver receiver;
    publish_to(receiver);
    // Fills the free slots so that there are enough values for several bundles; layers already
    // present stay.
    for (int t = 0; t < static_cast<int>(manager->tracks().size()); ++t) {
        for (int slot = 0; slot < qvl_track::slot_count(); ++slot) {
            if (!track(t).layer_at(slot))
                track(t).add_layer(solid_clip(qvl_test_colours::orange), slot);
        }
    }
    std::map<wxString, float> values;
    manager->collect_values("/qvl/", values);
    // An OSC float message in a bundle takes at least 20 bytes, so 300 of them need 6000 or more,
    // well beyond one bundle.
    ASSERT_GE(values.size(), 300u);
    osc = std::make_unique<qvl_osc>();
    // Keeps track transfers out of the stream, because bundle_values() can read float messages
    // only.
    osc->set_track_sending(false);
    std::vector<std::string> names;
    int bundles = 0;
    // Each pass takes one datagram after one poll(). If the sender stops early, the empty packet
    // ends the test rather than looping forever.
    while (names.size() < values.size()) {
        ++bundles;
        osc->poll();
        const std::vector<char> packet = receiver.receive(10000);
        ASSERT_FALSE(packet.empty()) << names.size() << " of " << values.size();
        const auto sent = bundle_values(packet);
        // A bundle may pass the size limit by its last message, and this is a generous bound for
        // that one. For a name of 28 characters it allows 56 bytes, where the message with its
        // size field takes 44: 4 + 32 + 4 + 4.
        const size_t last_message = 20 + sent.back().first.size() + 8;
        EXPECT_LE(packet.size(), qvl_osc::value_bundle_size + last_message);
        for (const auto& [name, value] : sent)
            names.push_back(name);
    }
    // The names of all bundles are checked as one list, so the order must also hold from one
    // bundle to the next.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.size(), values.size());
    EXPECT_GT(bundles, 1);
    osc->poll();
    EXPECT_TRUE(nothing_before_marker(*osc, receiver));
    // 0.5 is exact in a float, so the comparison below can be for equality. The single message
    // shows that the unchanged values are not repeated.
    layer->find_child("Opacity")->set_value(0.5f);
    osc->poll();
    const std::vector<char> change = receiver.receive(10000);
    ASSERT_FALSE(change.empty());
    const auto changed = bundle_values(change);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], std::make_pair(std::string(opacity_address), 0.5f));
}

TEST_F(osc_send_test, a_refused_track_transfer_stays_due_and_a_track_beyond_one_packet_of_8_kb_goes_whole)
{
    qvl_udp_receiver receiver;
    // The fixed seed gives the same names in each run.
    publish_to(receiver);
    // Pictures in folders of random names make a long track text that does
    // not pack small.
    std::mt19937 random(7);
    for (int slot = 2; slot < qvl_track::slot_count(); ++slot) {
        std::string folder = resources->folder();
        // Twelve levels of 200 letters add 2412 characters to each path, while a single name stays
        // below the 255 bytes common file systems allow.
        for (int depth = 0; depth < 12; ++depth) {
            folder += "/";
            for (int n = 0; n < 200; ++n)
                folder += char('a' + random() % 26);
        }
        std::filesystem::create_directories(folder);
        // Letters only: a name ending in digits would be taken for a picture sequence.
        const std::string picture = folder + "/picture.png";
        // Needs ImageMagick's convert on the machine; without it the test stops here.
        ASSERT_EQ(std::system(("convert -size 8x8 xc:red " + picture).c_str()), 0);
        qvl_clip* clip = new qvl_clip;
        clip->set_media(media_manager->open_media(picture, false, false));
        clips.emplace_back(clip);
        track(0).add_layer(clips.back(), slot);
    }
    // Taken after the last layer is added and before anything is sent, as the reference for the
    // received track.
    const std::string layers = active_track_text();
    osc = std::make_unique<qvl_osc>();
    // The filter refuses the transfer's address, so the first poll() cannot send it and the
    // request must remain set.
    osc->set_send_filter("-,trackmanager");
    osc->set_track_sending(true);
    osc->poll();
    EXPECT_TRUE(osc->track_sending());
    // Takes the first poll's datagram off the queue, so that the next receive() returns what the
    // second poll sends.
    receiver.receive(10000);
    osc->set_send_filter("");
    osc->poll();
    EXPECT_FALSE(osc->track_sending());
    const std::vector<char> packet = receiver.receive(10000);
    ASSERT_GT(packet.size(), qvl_osc::packet_room);
    const osc::ReceivedBundle bundle(osc::ReceivedPacket(packet.data(), static_cast<int>(packet.size())));
    const osc::ReceivedMessage message(*bundle.ElementsBegin());
    ASSERT_STREQ(message.AddressPattern(), "/qvl/trackmanager");
    const void* blob = nullptr;
    osc::osc_bundle_element_size_t blob_size = 0;
    // The blob pointer refers to memory inside packet, which has to live until unpack() is done.
    message.ArgumentsBegin()->AsBlob(blob, blob_size);
    std::string text;
    ASSERT_TRUE(qvl_patchblob::unpack(blob, static_cast<size_t>(blob_size), text));
    TiXmlDocument document;
    document.Parse(text.c_str());
    // TiXmlHandle passes a missing element on as null, so a wrong structure fails the assertion
    // below instead of crashing.
    const TiXmlElement* track_element =
        TiXmlHandle(&document).FirstChildElement("QuorvellePatch_V2_0").FirstChildElement("Track").ToElement();
    ASSERT_TRUE(track_element);
    TiXmlPrinter printer;
    track_element->Accept(&printer);
    EXPECT_EQ(printer.Str(), layers);
}

TEST_F(osc_send_test, a_packed_track_of_more_than_32768_bytes_of_text_is_unpacked_and_loaded)
{
    start_receiving();
    // Text that packs small: the receive loop takes datagrams of up to
    // about 4 KB.
    const std::string padding(40000, 'a');
    const std::string text = "<QuorvellePatch_V2_0><Track Value=\"0.75\"><Padding text=\"" + padding +
                             "\"/></Track></QuorvellePatch_V2_0>";
    // lzf_compress returns 0 if the result does not fit, so the buffer is roomy and the 0 is
    // checked. The run of 40000 equal letters shrinks to about half a kilobyte, as LZF covers up
    // to 264 bytes with a 3-byte reference.
    std::vector<char> packed(text.size() * 2);
    const unsigned int packed_size = lzf_compress(text.data(), static_cast<unsigned int>(text.size()), packed.data(),
                                                  static_cast<unsigned int>(packed.size()));
    ASSERT_GT(packed_size, 0u);
    ASSERT_LT(packed_size, 4000u);
    std::vector<char> buffer(qvl_osc::datagram_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginMessage("/qvl/trackmanager") << osc::Blob(packed.data(), packed_size) << osc::EndMessage;
    qvl_send_udp(packet_of(stream), port, "127.0.0.2");
    // Loading happens in a later step, so the value is awaited; 0.75 is exact in a float.
    EXPECT_TRUE(poll_until([&] { return track(0).get_value() == 0.75f; }));
}

// Packed tracks are read as every XML text from outside: text nested deep
// enough to exhaust the parser's stack, or an element of more attributes
// than the bound (the parser compares each with those before it), is
// refused with its sender named in the log, and the next packed track loads.
TEST_F(osc_send_test, packed_tracks_beyond_the_bounds_of_xml_text_are_refused_naming_the_sender)
{
    start_receiving();
    // A failed ASSERT in here leaves only the lambda, not the test, and it requires the lambda to
    // return void.
    const auto send_packed = [this](const std::string& text) {
        std::vector<char> packed(text.size() * 2);
        const unsigned int packed_size = lzf_compress(text.data(), static_cast<unsigned int>(text.size()),
                                                      packed.data(), static_cast<unsigned int>(packed.size()));
        ASSERT_GT(packed_size, 0u);
        ASSERT_LT(packed_size, 4000u);
        std::vector<char> buffer(qvl_osc::datagram_room);
        osc::OutboundPacketStream stream(buffer.data(), buffer.size());
        stream << osc::BeginMessage("/qvl/trackmanager") << osc::Blob(packed.data(), packed_size)
               << osc::EndMessage;
        qvl_send_udp(packet_of(stream), port, "127.0.0.2");
    };
    std::string deep = "<QuorvellePatch_V2_0><Track Value=\"0.25\">";
    // The 300000 characters pack to about 3.4 KB, close to the 4000 bytes send_packed accepts, so
    // a much larger count would no longer fit.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    std::string wide = "<QuorvellePatch_V2_0><Track Value=\"0.25\" ";
    // With <= the loop alone writes one attribute more than the bound, and Value comes on top. The
    // names are numbered because TinyXML treats a repeated attribute as an error of its own.
    for (int i = 0; i <= most_xml_attributes; ++i)
        wide += "a" + std::to_string(i) + "=\"\" ";
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"deep", deep + "</Track></QuorvellePatch_V2_0>", "its elements are nested deeper than 200 levels"},
        {"wide", wide + "/></QuorvellePatch_V2_0>", "an element of it holds more than 256 attributes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_setting("/stability/", "allerrcount", 0);
        // A new log for each case, so that exactly one line can be demanded below.
        qvl_recorded_log log;
        send_packed(c.text);
        EXPECT_TRUE(poll_until([&] { return !log.lines.empty(); }));
        const std::string line =
            "OSC: the packed tracks sent to /qvl/trackmanager are refused: " + c.reason + ", sent by 127.0.0.2:";
        ASSERT_EQ(log.lines.size(), 1u) << ::testing::PrintToString(log.texts());
        // rfind from position 0 tests the beginning only; what follows the last colon is left
        // open.
        EXPECT_EQ(log.texts()[0].rfind(line, 0), 0u) << log.texts()[0];
        // 0.25 is the value the refused text carries, so finding it would mean that part of the
        // track was loaded.
        EXPECT_NE(track(0).get_value(), 0.25f);
    }
    send_packed("<QuorvellePatch_V2_0><Track Value=\"0.75\"/></QuorvellePatch_V2_0>");
    EXPECT_TRUE(poll_until([&] { return track(0).get_value() == 0.75f; }));
}

TEST_F(osc_send_test, input_events_go_to_the_broadcast_address_and_its_name_is_looked_up_off_the_posting_threads)
{
    qvl_oscdump dump;
    osc = std::make_unique<qvl_osc>();
    set_setting("/osc/broadcast/", "distribute_io_events", 1);
    // Events go out to the port set for receiving, so the dump's port is entered there.
    set_setting("/osc/receiving/", "port", dump.port());
    qvl_iotuio tuio;
    // The first host is the broadcast address of the loopback network, the second a single
    // machine; the two modes appear in the text as "fix" and "decrement".
    const struct {
        const char* host;
        int mode;
        const char* line;
    } cases[] = {
        {"127.255.255.255", qvl_iovalue::mode_set, "/qvl/io/simulate s \"TUIO 2Dcur_Tap00_x 0.500000 fix\""},
        {"127.0.0.1", qvl_iovalue::mode_decrement, "/qvl/io/simulate s \"TUIO 2Dcur_Tap00_x 0.500000 decrement\""},
    };
    qvl_recorded_log log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        set_text("/osc/broadcast/", "address", c.host);
        osc->poll(); // the frame step that takes the changed host
        tuio.post_event(0, 0, {0.5f, c.mode}, source_tuio);
        EXPECT_TRUE(dump.wait_for_line(c.line));
    }
    EXPECT_TRUE(log.lines.empty());
    // A name (the machine's own, which its hosts file knows) is looked up on
    // a thread of its own, once, not by the threads that post: what they
    // post before its address is known is dropped.
    set_text("/osc/broadcast/", "address", "localhost");
    EXPECT_TRUE(poll_until([&] {
        // Posts again on each try, since earlier events may have been dropped. The immediate join
        // keeps the reference to tuio valid.
        std::thread([&tuio] { tuio.post_event(0, 1, {0.5f}, source_tuio); }).join();
        return dump.count_beginning("/qvl/io/simulate s \"TUIO 2Dcur_Tap00_y") > 0;
    }));
    const size_t looking_up = log.count_starting_with("OSC: looking up the host localhost (/osc/broadcast/ address)");
    EXPECT_LE(looking_up, 1u);
    // Apart from the lookup message, if there is one, the whole test may log nothing.
    EXPECT_EQ(log.lines.size(), looking_up) << ::testing::PrintToString(log.texts());
}
