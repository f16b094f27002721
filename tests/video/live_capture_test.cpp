// Live sources as the operator meets them: frames another program shares
// are listed under "Syphon/<application>/<server>" and drawn as it shares
// them, also after it changes their size; a camera that is not there keeps
// its settings and is reported.
#include "tests/support/qvl_live_peer_process.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/video/qvl_video_test.h"

#include "video/qvl_livecapture.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The two differ by 200, 60 and 170 in red, green and blue, which tells a new frame from one left
// over from the publish before.
constexpr qvl_rgba shared_first{220, 30, 70, 255};
constexpr qvl_rgba shared_second{20, 90, 240, 255};
// The cast wraps to 4294967263; loading and fetching the texture must both pass this same value.
constexpr uint32_t live_test_frame = static_cast<uint32_t>(-33);
constexpr int live_test_priority = 4;

class live_capture_test : public qvl_video_test {
protected:
    // An application name of this test process.
    static std::string application() { return "qvltest" + std::to_string(getpid()); }

    static bool listed(const wxString& name)
    {
        // Index compares whole names with their case, so a server whose name merely starts alike
        // does not count.
        wxArrayString names;
        qvl_livecapture::list_devices(names);
        return names.Index(name) != wxNOT_FOUND;
    }

    static bool publish(qvl_live_peer_process& server, int width, int height, const qvl_rgba& colour)
    {
        return server.publish(width, height, colour[0], colour[1], colour[2]);
    }

    // Every pixel of the medium's texture; its size through width and height.
    static std::vector<qvl_rgba> texture_of(qvl_livecapture& medium, int& width, int& height)
    {
        medium.load_frame(live_test_frame, live_test_priority);
        GLuint texture = 0;
        medium.get_texture(texture, nullptr, live_test_frame);
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        // Sized by the texture, not the picture, because glGetTexImage writes the whole level: 128
        // x 96 texels need 49152 bytes. This relies on qvl_rgba being four packed bytes.
        std::vector<qvl_rgba> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        // Rows must follow each other without padding. Under an alignment of 8, a row of 3 texels
        // would take 16 bytes instead of 12 and the read would run past the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    // The frame fills width x height texels from the texture's origin (the
    // texture may be larger).
    static void expect_whole_frame(qvl_livecapture& medium, int width, int height, const qvl_rgba& colour)
    {
        int texture_width = 0;
        int texture_height = 0;
        const std::vector<qvl_rgba> pixels = texture_of(medium, texture_width, texture_height);
        // These keep the index below inside the pixels. A failure leaves only this helper; the
        // calling test goes on.
        ASSERT_GE(texture_width, width);
        ASSERT_GE(texture_height, height);
        // Mismatches are counted, so a bad frame gives one failure instead of one per pixel. Rows
        // are stepped by the texture's width: in a texture 128 wide, the second row of a 32-wide
        // frame starts at index 128, not 32.
        size_t wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                wrong += colours_near(colour, pixels[static_cast<size_t>(y * texture_width + x)]) ? 0 : 1;
        EXPECT_EQ(wrong, 0u) << "of " << width * height << " pixels";
        EXPECT_EQ(medium.picture_width(), static_cast<uint32_t>(width));
        EXPECT_EQ(medium.picture_height(), static_cast<uint32_t>(height));
    }
};

} // namespace

TEST_F(live_capture_test, frames_another_program_shares_are_listed_and_drawn_whole_also_after_a_resize)
{
    qvl_live_peer_process server(application(), "main");
    ASSERT_TRUE(publish(server, 64, 48, shared_first));
    const wxString name = "Syphon/" + application() + "/main";
    EXPECT_TRUE(listed(name));
    // Declared after the server, so it is destroyed first, while the server still exists. It is
    // opened once and has to follow both the growth to 128 x 96 and the shrinking to 32 x 24.
    qvl_livecapture medium;
    ASSERT_TRUE(medium.open(name));
    EXPECT_EQ(medium.get_kind(), media_kind_live);
    EXPECT_EQ(medium.default_effect(), "0-No-Effect");
    expect_whole_frame(medium, 64, 48, shared_first);
    ASSERT_TRUE(publish(server, 128, 96, shared_second));
    expect_whole_frame(medium, 128, 96, shared_second);
    ASSERT_TRUE(publish(server, 32, 24, shared_first));
    expect_whole_frame(medium, 32, 24, shared_first);
}

TEST_F(live_capture_test, a_sharing_name_opens_only_when_exactly_one_server_has_it)
{
    // The process id in the application name keeps test runs at the same time from adding servers
    // of the same name, which would upset the counts this test depends on.
    qvl_live_peer_process first(application(), "twice");
    qvl_live_peer_process second(application(), "twice");
    qvl_live_peer_process other(application(), "once");
    for (qvl_live_peer_process* server : {&first, &second, &other})
        ASSERT_TRUE(publish(*server, 16, 16, shared_first));
    // The name with "x" appended shows that the application part has to match in full, not just at
    // its start.
    const struct {
        const char* what;
        wxString name;
        bool opens;
    } cases[] = {
        {"two servers of the name", "Syphon/" + application() + "/twice", false},
        {"no server of the name", "Syphon/" + application() + "/none", false},
        {"another application", "Syphon/" + application() + "x/once", false},
        {"no server part", "Syphon/" + application(), false},
        {"one server of the name", "Syphon/" + application() + "/once", true},
        {"one server, further parts ignored", "Syphon/" + application() + "/once/more", true},
    };
    // Each case gets a fresh medium, so nothing carries over from the one before. A refused
    // sharing name leaves the error text empty, unlike a missing camera.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvl_livecapture medium;
        EXPECT_EQ(medium.open(c.name), c.opens);
        EXPECT_EQ(medium.error_text, "");
    }
}

TEST_F(live_capture_test, a_camera_that_is_not_there_keeps_its_settings_and_is_reported)
{
    const qvl_recorded_log log;
    EXPECT_FALSE(manager->open_live_device("USB Camera #2"));
    // Letters become lower case, and the space and the "#" each become an underscore, hence two
    // before the 2. The name as given survives only in friendly_name.
    const wxString path = "/media/live/usb_camera__2";
    EXPECT_EQ(settings->get_string(path, "friendly_name", ""), "USB Camera #2");
    EXPECT_EQ(qvl_stored_number(path, "fps", 0), 25);
    EXPECT_EQ(qvl_stored_number(path, "size_w", 0), 640);
    EXPECT_EQ(qvl_stored_number(path, "size_h", 0), 480);
    const std::vector<std::string> lines = log.texts();
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // logged. Both texts are then expected in the last line.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("not opening USB Camera #2"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("livemedia osx: could not open"), std::string::npos) << lines.back();

    // Opened directly, without the manager, the medium itself holds the error text that the log
    // line above contains.
    qvl_livecapture camera;
    EXPECT_FALSE(camera.open("USB Camera #2"));
    EXPECT_EQ(camera.error_text, "livemedia osx: could not open");
    EXPECT_EQ(camera.default_effect(), "sys_jitter");
}
