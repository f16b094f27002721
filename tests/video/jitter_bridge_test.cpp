// The jitter bridge as the operator meets it: the patching environment's
// plug-in (played by the live peer program) writes its table and frames, and
// the program's jitter media open its channels, draw their frames through
// sys_jitter and refuse, with their texts, what the plug-in has not sent.
#include "tests/support/qvl_jitter_bridge_lock.h"
#include "tests/support/qvl_live_peer_process.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"
#include "tests/video/qvl_video_test.h"

#include "media/qvl_clip.h"
#include "media/qvl_effectsmanager.h"
#include "platform/qvl_framebufferobject.h"
#include "platform/qvl_ipcmemory.h"
#include "video/qvl_mediaclassjitter.h"
#include "widgets/qvl_widgetregistry.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

const char* const jitter_control_file = "/tmp/quorvelle-jitter-bridge";
constexpr int jitter_channels = 4;
constexpr qvl_rgba jitter_colour{30, 160, 90, 255};
constexpr int jitter_width = 320;
constexpr int jitter_height = 240;
constexpr uid_t jitter_other_user = 65534;

class jitter_bridge_test : public qvl_video_test {
protected:
    // Held from before the bridge is removed until after it is removed
    // again: the bridge's names are the machine's.
    qvl_jitter_bridge_lock machine_lock;

    jitter_bridge_test()
    {
        remove_bridge();
        resources.write("effects/sys_jitter.fxpack", shipped_resource("effects/sys_jitter.fxpack"));
        effects = std::make_unique<qvl_effectsmanager>();
    }

    ~jitter_bridge_test() override
    {
        effects->forget_consumer(consumer.get());
        effects.reset();
        qvl_widgetregistry::instance()->queue_delete(consumer);
        remove_bridge();
    }

    // The regions and semaphores the bridge leaves behind.
    static void remove_bridge()
    {
        for (int i = -1; i < jitter_channels; ++i) {
            const std::string name = std::string("quorvelle-jitter-bridge") + (i < 0 ? "" : std::to_string(i));
            unlink(("/tmp/" + name).c_str());
            sem_unlink(name.c_str());
        }
    }

    // The plug-in takes a matrix of the size on the channel (0 x 0: it is
    // only placed in the patch); whether it accepted it.
    static bool plugin_sends(int channel, int width, int height)
    {
        return qvl_live_peer_process::run({"jitter", std::to_string(channel), std::to_string(width),
                                           std::to_string(height), std::to_string(jitter_colour[0]),
                                           std::to_string(jitter_colour[1]), std::to_string(jitter_colour[2])}) == 0;
    }

    static int64_t table_value(size_t offset)
    {
        int64_t value = 0;
        const int fd = open(jitter_control_file, O_RDONLY);
        EXPECT_EQ(pread(fd, &value, sizeof value, static_cast<off_t>(offset)), static_cast<ssize_t>(sizeof value));
        close(fd);
        return value;
    }

    static void write_table_value(size_t offset, int64_t value)
    {
        const int fd = open(jitter_control_file, O_WRONLY);
        EXPECT_EQ(pwrite(fd, &value, sizeof value, static_cast<off_t>(offset)), static_cast<ssize_t>(sizeof value));
        close(fd);
    }

    // The medium drawn once through its default effect, as a clip draws it.
    qvl_rgba drawn(qvl_cached_media& medium)
    {
        GLuint texture = 0;
        medium.get_texture(texture, nullptr, 0);
        const GLuint output = effects->apply(&medium, texture, medium.default_effect(), consumer, jitter_width,
                                             jitter_height);
        qvl_framebufferobject::unbind();
        return shown_colour(output, jitter_width, jitter_height);
    }

    // The error reporter counts and stops after ten reports: each case
    // starts afresh.
    void reset_error_reports()
    {
        settings->set_int("/stability/", "allerrcount", 0);
        settings->set_string("/stability/", "lasterror", "");
    }

    std::unique_ptr<qvl_effectsmanager> effects;
    qvl_ptr<qvl_clip> consumer{new qvl_clip};
};

} // namespace

TEST_F(jitter_bridge_test, a_plugin_frame_on_channel_1_opens_jitter_2_and_stays_on_screen_between_frames)
{
    ASSERT_TRUE(plugin_sends(1, jitter_width, jitter_height));
    const size_t second_entry = 8 + 280;
    EXPECT_EQ(table_value(second_entry + 264), jitter_width) << "width at 552";
    EXPECT_EQ(table_value(second_entry + 272), jitter_height) << "height at 560";

    manager.reset();
    settings->set_int("/media/jitter_bridges/", "open", 2);
    settings->set_bool("/media/live/", "open", false);
    const qvl_recorded_log log;
    manager = std::make_unique<qvl_mediamanager>();
    ASSERT_EQ(manager->all_media.size(), 1u) << "channel 0 has no frame";
    const wxString name = manager->all_media[0];
    EXPECT_TRUE(name.EndsWith("Jitter 2")) << name;
    ASSERT_EQ(manager->media.count(name), 1u);
    qvl_cached_media* medium = manager->media[name].get();
    EXPECT_EQ(medium->get_kind(), media_kind_jitter);
    EXPECT_EQ(medium->picture_width(), static_cast<uint32_t>(jitter_width));
    EXPECT_EQ(medium->picture_height(), static_cast<uint32_t>(jitter_height));
    EXPECT_EQ(medium->frame_count, 1u);
    EXPECT_EQ(medium->default_effect(), "sys_jitter");
    for (int draw = 0; draw < 4; ++draw)
        EXPECT_TRUE(colours_near(jitter_colour, drawn(*medium))) << "draw " << draw;
}

TEST_F(jitter_bridge_test, a_channel_without_a_frame_of_the_plugin_is_refused_with_its_text)
{
    // The reader's own opening posts the table's semaphore once, so from its
    // side the table is out of reach only when its file or its semaphore is
    // not the user's own.
    const auto foreign = [](const std::string& path) {
        return [path] {
            ASSERT_TRUE(plugin_sends(0, jitter_width, jitter_height));
            ASSERT_EQ(chown(path.c_str(), jitter_other_user, jitter_other_user), 0);
        };
    };
    const auto table_sizes = [](int64_t width, int64_t height) {
        return [width, height] {
            ASSERT_TRUE(plugin_sends(0, jitter_width, jitter_height));
            write_table_value(8 + 264, width);
            write_table_value(8 + 272, height);
        };
    };
    const auto linked = [](const std::string& path) {
        return [path] {
            ASSERT_TRUE(plugin_sends(0, jitter_width, jitter_height));
            const std::string moved = path + "-moved";
            ASSERT_EQ(rename(path.c_str(), moved.c_str()), 0);
            ASSERT_EQ(symlink(moved.c_str(), path.c_str()), 0);
        };
    };
    const struct {
        const char* what;
        std::function<void()> plugin;
        const char* channel;
        const char* report; // empty: refused without a report
    } cases[] = {
        {"channel 4", [] { ASSERT_TRUE(plugin_sends(0, jitter_width, jitter_height)); }, "4",
         "jitter bridge: jitter bridge index is too high"},
        {"a channel that is no number", [] {}, "one", "jitter bridge: jitter bridge index is too high"},
        {"the plug-in never ran", [] {}, "0", "jitter bridge: jitter must be started before quorvelle"},
        {"another user's table", foreign(jitter_control_file), "0",
         "jitter bridge: connection lost please restart jitter & qvl"},
        {"another user's semaphore of the table", foreign("/dev/shm/sem.quorvelle-jitter-bridge"), "0",
         "jitter bridge: connection lost please restart jitter & qvl"},
        {"the plug-in is placed but sent no frame", [] { ASSERT_TRUE(plugin_sends(0, 0, 0)); }, "0",
         "jitter bridge: jitter must send video data before connect"},
        {"the plug-in refused a matrix of 1024 x 240",
         [] { ASSERT_FALSE(plugin_sends(0, 1024, jitter_height)); }, "0",
         "jitter bridge: jitter must send video data before connect"},
        {"a table of 555 x 666", table_sizes(555, 666), "0",
         "jitter bridge: jitter must send video data before connect"},
        {"a table of 1024 x 240", table_sizes(1024, jitter_height), "0",
         "jitter bridge: jitter sent a frame size out of range (1024 x 240)"},
        {"a table of -1 x 240", table_sizes(-1, jitter_height), "0",
         "jitter bridge: jitter sent a frame size out of range (-1 x 240)"},
        {"a table of 5000000000 x 1", table_sizes(5000000000, 1), "0",
         "jitter bridge: jitter sent a frame size out of range (5000000000 x 1)"},
        {"a link in place of the table", linked(jitter_control_file), "0",
         "jitter bridge: jitter must be started before quorvelle"},
        {"a link in place of the channel", linked(std::string(jitter_control_file) + "0"), "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plugin();
        reset_error_reports();
        qvl_mediaclassjitter medium;
        const qvl_recorded_log log;
        EXPECT_FALSE(medium.open(c.channel));
        const std::vector<std::string> lines = log.texts();
        if (*c.report)
            EXPECT_EQ(lines, std::vector<std::string>{c.report});
        else
            EXPECT_TRUE(lines.empty());
        for (const char* suffix : {"", "0"})
            unlink((std::string(jitter_control_file) + suffix + "-moved").c_str());
        remove_bridge();
    }
}

TEST_F(jitter_bridge_test, opening_before_the_plugin_ran_leaves_a_private_table_that_the_plugin_then_fills)
{
    qvl_mediaclassjitter before;
    EXPECT_FALSE(before.open("0"));
    struct stat info {};
    ASSERT_EQ(lstat(jitter_control_file, &info), 0);
    EXPECT_EQ(info.st_size, 4096);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(lstat("/dev/shm/sem.quorvelle-jitter-bridge", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(plugin_sends(0, jitter_width, jitter_height));
    qvl_mediaclassjitter after;
    ASSERT_TRUE(after.open("0"));
    EXPECT_EQ(after.file_name, "Jitter 1");
    EXPECT_TRUE(colours_near(jitter_colour, drawn(after)));
}

// Another program of the user may cut the shared memory short under an open
// channel (the channel's region, or the table): the program does not end on
// the read beyond the file's end; the channel shows its last frame and the
// log says what happened, once.
TEST_F(jitter_bridge_test, a_region_cut_short_by_another_program_leaves_the_last_frame_and_a_line)
{
    const struct {
        const char* region;
        off_t kept;
    } cases[] = {{"/tmp/quorvelle-jitter-bridge0", 4096}, {jitter_control_file, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region);
        remove_bridge();
        ASSERT_TRUE(plugin_sends(0, jitter_width, jitter_height));
        manager.reset();
        settings->set_int("/media/jitter_bridges/", "open", 1);
        settings->set_bool("/media/live/", "open", false);
        reset_error_reports();
        manager = std::make_unique<qvl_mediamanager>();
        ASSERT_EQ(manager->all_media.size(), 1u);
        qvl_cached_media* medium = manager->media[manager->all_media[0]].get();
        EXPECT_TRUE(colours_near(jitter_colour, drawn(*medium)));

        const qvl_recorded_log log;
        ASSERT_EQ(truncate(c.region, c.kept), 0);
        const size_t first_sequence = 8 + 280 * jitter_channels;
        if (c.kept > 0)
            write_table_value(first_sequence, table_value(first_sequence) + 2);
        for (int draw = 0; draw < 3; ++draw)
            EXPECT_TRUE(colours_near(jitter_colour, drawn(*medium))) << "draw " << draw;
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].Contains("cut the shared memory of Jitter 1 short")) << log.lines[0];
    }
}
