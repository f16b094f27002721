// A clip addressed over OSC: the clip information reply on 127.0.0.1, the
// commands clipinfo, clear and a file name, messages for its medium, the
// values it contributes and the time variables of its conditions.
#include "tests/media/qvl_clip_test.h"

#include "core/qvl_pending_loads.h"
#include "core/qvl_globals.h"
#include "io/qvl_osc.h"
#include "media/qvl_cachedtext.h"
#include "tests/media/qvl_test_medium.h"
#include "tests/support/qvl_udp_receiver.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include <oscpack/osc/OscReceivedElements.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The message tests hand a clip ready-made OSC messages through on_osc and look at what comes out:
// a real UDP datagram, a changed medium or silence. The fixture points the reply settings at its
// own receiver, reply_arguments flattens the received bundle into tagged strings, and info_reply
// builds the same list from expected values, so a whole reply is compared in one step. Two further
// tests use no message: one collects the clip's values, the other steps the global clock until a
// condition fires.
const std::string address = "/qvl/track/1/layer/1/clip";

// The reply's arguments as "s:text", "t:tag" and "h:number".
std::vector<std::string> reply_arguments(const std::vector<char>& datagram)
{
    std::vector<std::string> arguments;
    const osc::ReceivedPacket packet(datagram.data(), osc::osc_bundle_element_size_t(datagram.size()));
    // An empty datagram, which receive() gives when nothing came in time, has no bundle mark and
    // ends here, so a lost reply shows as a failed comparison.
    if (!packet.IsBundle())
        return {"not a bundle"};
    const osc::ReceivedBundle bundle(packet);
    arguments.push_back("bundle:" + std::to_string(bundle.TimeTag()));
    const osc::ReceivedMessage message(*bundle.ElementsBegin());
    arguments.push_back(message.AddressPattern());
    // The type is asked before each As call because oscpack throws on a mismatch. A type outside
    // the three expected ones becomes "?" and its tag: a number sent as int32 would show as "?i".
    for (auto argument = message.ArgumentsBegin(); argument != message.ArgumentsEnd(); ++argument) {
        if (argument->IsString())
            arguments.push_back("s:" + std::string(argument->AsString()));
        else if (argument->IsTimeTag())
            arguments.push_back("t:" + std::to_string(argument->AsTimeTag()));
        else if (argument->IsInt64())
            arguments.push_back("h:" + std::to_string(argument->AsInt64()));
        else
            arguments.push_back(std::string("?") + argument->TypeTag());
    }
    return arguments;
}

qvl_oscmessage message_of(const std::string& to, std::vector<qvl_oscargument> arguments)
{
    return {to, std::move(arguments)};
}

// A medium that keeps the strings of the OSC messages it is given.
class listening_medium : public qvl_test_medium {
public:
    listening_medium() : qvl_test_medium(8, 8, 4) {}
    bool handle_osc(const qvl_oscmessage& message, const wxString& message_id) override
    {
        for (const qvl_oscargument& argument : message.arguments) {
            const std::string* text = std::get_if<std::string>(&argument);
            heard.push_back(text ? *text : "?");
        }
        heard_id = message_id;
        return true;
    }
    std::vector<std::string> heard;
    wxString heard_id;
};

class condition_target : public qvl_widget {
public:
    int get_type() const override { return qvl_kind_button; }
    void on_linked_value(const qvl_linkmessage& message) override { fired.push_back(int(message.link_id)); }
    std::vector<int> fired;
};

class clip_osc : public qvl_clip_test {
protected:
    // The members are constructed before this body runs, so the receiver's port is known here, but
    // the settings are written after osc exists.
    clip_osc()
    {
        settings->set_bool("/osc/", "sendingreply", true);
        settings->set_string("/osc/sendingreply/", "address", "127.0.0.1");
        settings->set_int("/osc/sendingreply/", "port", receiver.port());
    }

    // The side stands for both width and height, so expected pictures must be square. An empty
    // message id is left out, not sent as an empty string, and what follows moves up one place.
    std::vector<std::string> info_reply(const std::string& message_id, const std::string& state, const std::string& path,
                                        const char* frames, const char* side, const char* ms)
    {
        // Time tag 1 is OSC's value for "immediately".
        std::vector<std::string> expected{"bundle:1", "/qvl/reply"};
        if (!message_id.empty())
            expected.push_back("s:" + message_id);
        for (const std::string& argument :
             {"s:" + address, std::string("t:1"), std::string("h:") + frames, std::string("h:") + side,
              std::string("h:") + side, std::string("h:") + ms, "s:" + state, "s:" + path})
            expected.push_back(argument);
        return expected;
    }

    qvl_udp_receiver receiver;
    qvl_osc osc;
};

} // namespace

TEST_F(clip_osc, clip_information_is_sent_to_the_reply_target)
{
    const std::string shots = write_shots("shots").utf8_string();
    // One pixel: the size is the same before and after the picture is decoded.
    const std::string still = write_picture("still.png", colour(2), 1).utf8_string();
    const struct {
        const char* name;
        std::string load;
        std::vector<qvl_oscargument> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {"a sequence, asked in capitals after a message id", shots, {std::string("MSGID7"), std::string("CLIPINFO")},
         info_reply("MSGID7", "notcachecomplete", shots, "10", "8", "40")},
        {"an empty clip", "", {std::string("clipinfo")}, info_reply("", "empty", "empty", "0", "0", "0")},
        {"a still picture", still, {std::string("clipinfo")}, info_reply("", "cachecomplete", still, "1", "1", "1000")},
        {"clear after a message id", still, {std::string("MSGID7"), std::string("clear")},
         info_reply("MSGID7", "empty", "empty", "0", "0", "0")},
        {"a file name opens the file", "", {std::string(shots)}, info_reply("", "notcachecomplete", shots, "10", "8", "40")},
    };
    for (const auto& c : cases) {
        const qvl_ptr<qvl_clip> clip = make_clip();
        if (!c.load.empty())
            clip->load_media(wxString::FromUTF8(c.load), false);
        // The id goes to on_osc twice, inside the arguments and on its own. rfind from position 0
        // matches only at the front, so "clipinfo" or a file path gives an empty id.
        const std::string* first = std::get_if<std::string>(&c.arguments.front());
        const wxString message_id = first && first->rfind("MSGID", 0) == 0 ? wxString(*first) : wxString();
        EXPECT_TRUE(clip->on_osc(message_of(address, c.arguments), message_id)) << c.name;
        // A load waits for the frame step and answers then.
        while (qvl_pending_loads::run_next()) {
        }
        // One receiver serves all cases, so each has to take its own reply; one left over would be
        // compared with the next case.
        EXPECT_EQ(reply_arguments(receiver.receive(1000)), c.expected) << c.name;
    }
}

TEST_F(clip_osc, clear_is_ignored_when_the_setting_says_so)
{
    settings->set_bool("/osc/", "ignore_old_PW", true);
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(write_picture("kept.png", colour(1)), false);
    // The message still counts as handled, although the medium stays and no reply comes within 200
    // ms.
    EXPECT_TRUE(clip->on_osc(message_of(address, {std::string("clear")}), ""));
    EXPECT_NE(clip->get_media(), nullptr);
    EXPECT_TRUE(receiver.receive(200).empty());
}

TEST_F(clip_osc, a_long_message_id_and_path_fit_the_reply)
{
    // Three nested folders of 200 letters keep each name below the usual 255-byte limit of file
    // systems while the path passes 600 characters.
    const std::string folder(200, 'f');
    const std::string path = write_shots(folder + "/" + folder + "/" + folder).utf8_string();
    const std::string message_id = "MSGID" + std::string(9000, '7');
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(wxString::FromUTF8(path), false);
    EXPECT_TRUE(clip->on_osc(message_of(address, {message_id, std::string("clipinfo")}), message_id));
    EXPECT_EQ(reply_arguments(receiver.receive(1000)), info_reply(message_id, "notcachecomplete", path, "10", "8", "40"));
}

TEST_F(clip_osc, messages_for_the_medium_go_to_the_medium)
{
    listening_medium* medium = add_medium(std::make_unique<listening_medium>(), "l/l0001.png");
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->set_media(medium);
    // The clip passes the arguments on whole: the medium hears the id among them and also as
    // message_id. The clip itself sends no reply.
    EXPECT_TRUE(clip->on_osc(message_of(address + "/media", {std::string("MSGID3"), std::string("settext"), std::string("Hi")}),
                             "MSGID3"));
    EXPECT_EQ(medium->heard, (std::vector<std::string>{"MSGID3", "settext", "Hi"}));
    EXPECT_EQ(medium->heard_id, "MSGID3");
    EXPECT_EQ(clip->get_media(), medium);
    EXPECT_TRUE(receiver.receive(200).empty());
}

TEST_F(clip_osc, values_are_collected_under_the_prefix)
{
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->find_child("KeyIn")->set_value(0.25f);
    std::map<wxString, float> values{{"/clip/speed", 9}};
    clip->collect_values("/clip/", values);
    // The 9 put in beforehand must be overwritten, and comparing the whole map also catches an
    // additional key. No frame has run, so the mode still reads 0.2; an update would snap it to
    // 1/6.
    const std::map<wxString, float> expected{{"/clip/keyin", 0.25f}, {"/clip/keyout", 1}, {"/clip/position", 0},
                                             {"/clip/speed", 0.6f},  {"/clip/mode", 0.2f}, {"/clip/reset", 0}};
    EXPECT_EQ(values, expected);
}

TEST_F(clip_osc, a_condition_on_the_time_values_fires_near_the_end)
{
    qvl_test_medium* medium = add_medium(std::make_unique<qvl_test_medium>(8, 8, 20), "c/c0001.png");
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->set_media(medium);
    const qvl_ptr<condition_target> target(new condition_target);
    clip->add_condition("position_as_ms>=end_as_ms-2*one_frame_in_ms", target, 42);
    int fired_at = -1;
    // The first three renders do not move a new clip; after them each 40 ms is one of 20 frames,
    // or 0.05. The eighteenth step reaches 0.9, and 0.9 * 19 = 17.1 rounds to 17. That takes 21
    // rounds; the limit of 25 ends the loop if the condition never fires.
    for (int frame = 0; frame < 25 && fired_at < 0; ++frame) {
        ++frame_counter;
        global_clock += 40;
        clip->update_and_render();
        clip->update();
        if (!target->fired.empty())
            fired_at = int(std::lround(clip->get_position() * 19));
    }
    EXPECT_EQ(fired_at, 17);
    EXPECT_EQ(target->fired, std::vector<int>{42});
    qvl_widgetregistry::instance()->queue_delete(target);
}

TEST_F(clip_osc, settext_for_the_medium_changes_a_text_clip)
{
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(media_path("(qvl_text)greeting"), false);
    auto* text = dynamic_cast<qvl_cachedtext*>(clip->get_media());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(clip->on_osc(message_of(address + "/media", {std::string("settext"), std::string("Hi")}), ""));
    EXPECT_EQ(text->get_text(), "Hi");
    // The same object must still be there: the text changes in place and no new medium takes over.
    EXPECT_EQ(clip->get_media(), text);
}
