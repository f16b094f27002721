/*
 * Asks a track for its preview by OSC and reads the answer from a real UDP socket on the loopback
 * address. A request goes straight to the track's on_osc; the reply comes back as a bundle, which
 * read_reply takes apart into strings, time tags and JPEG bytes. SetUp points the reply settings
 * at the receiver and gives track 1 a teal layer in slot 0, on which the pixel checks depend. The
 * last test leaves OSC aside and checks how a layer's preview texture goes back to the texture
 * pool.
 */
#include "tests/mixer/qvl_mixer_test.h"

#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "io/qvl_osc.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "tests/support/qvl_udp_receiver.h"
#include "widgets/qvl_oscmessage.h"

#include <oscpack/osc/OscReceivedElements.h>

#include "core/qvl_freeimage.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr qvl_rgba teal{30, 160, 140, 255};

// The arguments of one reply, sorted by type: the strings keep their order among themselves, but
// their place relative to the time tag and the blob is lost.
struct reply {
    osc::uint64 bundle_time = 0;
    std::string address;
    std::vector<std::string> strings;
    osc::uint64 time_tag = 0;
    std::vector<unsigned char> jpeg;
};

// Uses EXPECT and not ASSERT, because a function that returns a value cannot hold ASSERT. The
// caller therefore makes sure first that the packet is not empty.
reply read_reply(const std::vector<char>& packet)
{
    reply result;
    const osc::ReceivedPacket received(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size()));
    EXPECT_TRUE(received.IsBundle());
    const osc::ReceivedBundle bundle(received);
    result.bundle_time = bundle.TimeTag();
    EXPECT_EQ(bundle.ElementCount(), 1u);
    const osc::ReceivedMessage message(*bundle.ElementsBegin());
    result.address = message.AddressPattern();
    for (auto argument = message.ArgumentsBegin(); argument != message.ArgumentsEnd(); ++argument) {
        if (argument->IsString()) {
            result.strings.push_back(argument->AsString());
        } else if (argument->IsTimeTag()) {
            result.time_tag = argument->AsTimeTag();
        } else if (argument->IsBlob()) {
            const void* data = nullptr;
            osc::osc_bundle_element_size_t size = 0;
            argument->AsBlob(data, size);
            const auto* bytes = static_cast<const unsigned char*>(data);
            // The blob points into the packet, so its bytes are copied to let the reply outlive
            // it.
            result.jpeg.assign(bytes, bytes + size);
        }
    }
    return result;
}

class preview_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        // A render size of 800 x 600 makes the expected preview 100 x 75.
        set_setting("/windows/out/", "rendersizeX", 800);
        set_setting("/windows/out/", "rendersizeY", 600);
        set_setting("/osc/", "sendingreply", 1);
        // The receiver is a member and so already has its port when SetUp runs.
        set_setting("/osc/sendingreply/", "port", receiver.port());
        qvl_use<qvl_settings> settings;
        settings->set_string("/osc/sendingreply/", "address", "127.0.0.1");
        build_mixer();
        track(0).add_layer(solid_clip(teal), 0);
        update_clips();
    }

    // The track's OSC input as the dispatcher hands it over.
    void ask_preview(const std::string& message_id)
    {
        // The id travels twice, as the first argument and as on_osc's second parameter; a true
        // result means that the track took the message.
        qvl_oscmessage message{"/qvl/track/1", {message_id, std::string("preview")}};
        EXPECT_TRUE(track(0).on_osc(message, wxString::FromUTF8(message_id)));
    }

    qvl_udp_receiver receiver;
    qvl_osc osc;
};

} // namespace

TEST_F(preview_test, a_track_preview_arrives_as_a_small_jpeg_of_the_picture)
{
    ask_preview("MSGID7");
    const std::vector<char> packet = receiver.receive(2000);
    ASSERT_FALSE(packet.empty());
    const reply r = read_reply(packet);
    // In OSC a time tag of 1 stands for "immediately".
    EXPECT_EQ(r.bundle_time, 1u);
    EXPECT_EQ(r.address, "/qvl/reply");
    EXPECT_EQ(r.strings, (std::vector<std::string>{"MSGID7", "/qvl/track/1"}));
    EXPECT_EQ(r.time_tag, 1u);
    ASSERT_FALSE(r.jpeg.empty());
    EXPECT_LE(r.jpeg.size(), 4096u);

    FIMEMORY* stream = FreeImage_OpenMemory(const_cast<unsigned char*>(r.jpeg.data()), static_cast<DWORD>(r.jpeg.size()));
    EXPECT_EQ(FreeImage_GetFileTypeFromMemory(stream), FIF_JPEG);
    FIBITMAP* picture = FreeImage_LoadFromMemory(FIF_JPEG, stream);
    ASSERT_NE(picture, nullptr);
    // An eighth of the render size each way: 800 / 8 = 100 and 600 / 8 = 75.
    EXPECT_EQ(FreeImage_GetWidth(picture), 100u);
    EXPECT_EQ(FreeImage_GetHeight(picture), 75u);
    // The centre and two points near opposite corners, with a tolerance of 8 for the JPEG loss.
    for (const auto& [x, y] : {std::pair{50u, 37u}, std::pair{10u, 10u}, std::pair{90u, 65u}}) {
        RGBQUAD colour{};
        FreeImage_GetPixelColor(picture, x, y, &colour);
        EXPECT_TRUE(colours_near(teal, {colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 255}, 8)) << x << ", " << y;
    }
    FreeImage_Unload(picture);
    FreeImage_CloseMemory(stream);
}

TEST_F(preview_test, a_long_message_id_still_gets_a_whole_reply)
{
    // 5 + 1995 = 2000 characters, which have to fit into the reply beside the picture.
    const std::string long_id = "MSGID" + std::string(1995, '7');
    ask_preview(long_id);
    const std::vector<char> packet = receiver.receive(2000);
    ASSERT_FALSE(packet.empty());
    const reply r = read_reply(packet);
    EXPECT_EQ(r.strings, (std::vector<std::string>{long_id, "/qvl/track/1"}));
    EXPECT_FALSE(r.jpeg.empty());
}

TEST_F(preview_test, a_request_without_message_id_starts_the_reply_with_the_address)
{
    // The command is matched in capitals too. With an empty id the reply leaves that string out
    // instead of sending an empty one.
    qvl_oscmessage message{"/qvl/track/1", {std::string("PREVIEW")}};
    EXPECT_TRUE(track(0).on_osc(message, ""));
    const std::vector<char> packet = receiver.receive(2000);
    ASSERT_FALSE(packet.empty());
    EXPECT_EQ(read_reply(packet).strings, (std::vector<std::string>{"/qvl/track/1"}));
}

TEST_F(preview_test, with_replies_off_nothing_arrives)
{
    // Switched off after the mixer was built, so the setting has to take effect on a running
    // mixer. The track still accepts the request; only the answer is missing.
    set_setting("/osc/", "sendingreply", 0);
    ask_preview("MSGID7");
    EXPECT_TRUE(receiver.receive(300).empty());
}

TEST_F(preview_test, a_preview_texture_is_renewed_when_its_size_changes)
{
    qvl_layer& layer = *track(0).layer_at(0);
    EXPECT_EQ(layer.texture(), black_texture); // never rendered: no size
    layer.render_into_preview(track(0).layer_at(0)->get_clip()->output_texture(), 128, 128);
    // Only the texture's number is kept, to recognise it later once the layer has let it go.
    const GLuint first = layer.texture();
    EXPECT_TRUE(layer.has_texture());
    layer.render_into_preview(track(0).layer_at(0)->get_clip()->output_texture(), 64, 64);
    int width = 0;
    int height = 0;
    const std::vector<qvl_rgba> pixels = texture_pixels(layer.texture(), width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    // Index 32 * 64 + 32 is the texel in the middle of the new 64 x 64 picture.
    EXPECT_TRUE(colours_near(teal, pixels[32 * 64 + 32]));
    EXPECT_NE(layer.texture(), first);
    // The first one went back to the pool: the next 128 x 128 request gets it.
    GLuint again = acquire_texture(128, 128, texture_tag_kept, texture_kind_plain, GL_RGBA);
    EXPECT_EQ(again, first);
    // Taken from the pool by the test itself, so the test hands it back.
    release_texture(again);
}
