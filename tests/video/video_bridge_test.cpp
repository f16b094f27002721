// Video bridges as another program meets them: a description file names a
// shared region under /tmp, the first opener writes its header, a joiner
// takes the creator's picture, frames another process writes are drawn, and
// descriptions or headers that cannot make a sound region are refused with
// their texts.
#include "tests/support/qvl_live_peer_process.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"
#include "tests/video/qvl_video_test.h"

#include "video/qvl_videobridge.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Bytes in front of the picture: the last header field starts at 408 and is 8 bytes long, which
// makes 416.
constexpr size_t bridge_test_header = 416;
const char* const bridge_test_magic = "ThisIsAQVLVideoIPC";

// Bridges are opened through description files, and their regions are checked as raw bytes with
// field() and wide_text(), or planted beforehand from header(). Region names contain the process
// id, so test programs running at the same time do not meet in one region.
class video_bridge_test : public qvl_video_test {
protected:
    ~video_bridge_test() override
    {
        // The regions lie outside the temporary resources folder and would outlast the test. A
        // name may be listed twice or belong to a region that was not made; the calls then fail,
        // and their results are ignored.
        for (const std::string& region : regions) {
            unlink(("/tmp/" + region).c_str());
            sem_unlink(region.c_str());
        }
    }

    // The type of this test process's regions.
    static std::string type() { return "q" + std::to_string(getpid()); }

    // A description file with the Bridge element's attributes; the region
    // it names is removed at the end of the test.
    std::string description(const std::string& attributes, int index = 0)
    {
        // The index must be the one in the attributes, because the region's name is the type
        // followed by the index: process 1234 with index 2 gives q12342. A different value here
        // would leave the real region behind in /tmp.
        regions.push_back(type() + std::to_string(index));
        return describe("<QuorvelleBridge><Bridge " + attributes + "/></QuorvelleBridge>");
    }

    // Takes the whole XML text, so malformed descriptions can be written too. It does not note a
    // region for removal; a caller that bypasses description() has to do that itself.
    std::string describe(const std::string& xml)
    {
        // The counter gives each description its own file, so a creator's and a joiner's can exist
        // side by side.
        const std::string file = "bridge" + std::to_string(files++) + ".qvlbridge";
        resources.write(file, xml);
        return resources.folder() + "/" + file;
    }

    // Values go in unchecked, so a test can ask for a negative width or for two channels.
    static std::string sized(int index, int width, int height, int channels)
    {
        return "type=\"" + type() + "\" name=\"test\" channels=\"" + std::to_string(channels) + "\" index=\"" +
               std::to_string(index) + "\" sizeX=\"" + std::to_string(width) + "\" sizeY=\"" +
               std::to_string(height) + "\"";
    }

    static std::string region_bytes(const std::string& region) { return qvl_read_file("/tmp/" + region); }

    template <typename T> static T field(const std::string& bytes, size_t offset)
    {
        // Copying avoids a misaligned read at an arbitrary offset. Nothing checks the range:
        // offset plus the size of T must stay within the bytes.
        T value{};
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }

    // The wide text at the offset, as 4-byte units up to the first 0.
    static std::string wide_text(const std::string& bytes, size_t offset)
    {
        // Each unit is narrowed to one char, which is enough for the ASCII names used here. The
        // loop relies on a zero unit before the end of the bytes.
        std::string text;
        for (uint32_t unit = 0; (unit = field<uint32_t>(bytes, offset)) != 0; offset += 4)
            text += static_cast<char>(unit);
        return text;
    }

    // A header as another program may have left it.
    static std::string header(const std::string& name, const std::string& magic, int32_t channels, int32_t width,
                              int32_t height, int64_t total, int64_t header_size)
    {
        // The zero fill also terminates both texts. The name has the 128 bytes from 128 to 256,
        // that is 32 units, or 31 characters and the closing 0.
        std::string bytes(bridge_test_header, '\0');
        const auto put_wide = [&bytes](size_t offset, const std::string& text) {
            for (size_t i = 0; i < text.size(); ++i) {
                // Going through unsigned char keeps a char above 127 from being sign-extended into
                // a large unit.
                const uint32_t unit = static_cast<unsigned char>(text[i]);
                std::memcpy(&bytes[offset + 4 * i], &unit, 4);
            }
        };
        put_wide(128, name);
        put_wide(256, magic);
        std::memcpy(&bytes[388], &channels, 4);
        std::memcpy(&bytes[392], &width, 4);
        std::memcpy(&bytes[396], &height, 4);
        std::memcpy(&bytes[400], &total, 8);
        std::memcpy(&bytes[408], &header_size, 8);
        return bytes;
    }

    static void plant_region(const std::string& region, const std::string& bytes)
    {
        // O_EXCL makes this fail when the region already exists, so a caller that plants the same
        // name again must unlink it first.
        const int fd = open(("/tmp/" + region).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }

    std::vector<std::string> regions;
    int files = 0;
};

} // namespace

TEST_F(video_bridge_test, the_first_opener_makes_a_private_region_whose_header_describes_its_picture)
{
    qvl_videobridge medium;
    ASSERT_TRUE(medium.open(description(sized(2, 640, 480, 4), 2))) << medium.error_text;
    EXPECT_EQ(medium.get_kind(), media_kind_video_bridge);
    EXPECT_EQ(medium.picture_width(), 640u);
    EXPECT_EQ(medium.picture_height(), 480u);
    const std::string region = type() + "2";
    // lstat does not follow a symbolic link, so the size and mode are those of the entry in /tmp
    // itself.
    struct stat info {};
    ASSERT_EQ(lstat(("/tmp/" + region).c_str(), &info), 0);
    // 640 x 480 pixels of 4 bytes are 1228800 bytes, and the header adds 416.
    EXPECT_EQ(info.st_size, 1229216);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string bytes = region_bytes(region);
    ASSERT_EQ(bytes.size(), 1229216u);
    EXPECT_EQ(bytes.substr(0, 128), std::string(128, '\0'));
    EXPECT_EQ(wide_text(bytes, 128), region);
    EXPECT_EQ(wide_text(bytes, 256), bridge_test_magic);
    EXPECT_EQ(field<int32_t>(bytes, 384), 0);
    EXPECT_EQ(field<int32_t>(bytes, 388), 4);
    EXPECT_EQ(field<int32_t>(bytes, 392), 640);
    EXPECT_EQ(field<int32_t>(bytes, 396), 480);
    EXPECT_EQ(field<int64_t>(bytes, 400), 1229216);
    EXPECT_EQ(field<int64_t>(bytes, 408), 416);
}

TEST_F(video_bridge_test, a_joiner_takes_the_creators_picture_and_both_draw_the_frame_another_program_wrote)
{
    const struct {
        int channels;
        qvl_rgba colour;
    } cases[] = {{4, {200, 40, 120, 255}}, {3, {10, 220, 60, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        // The channel count doubles as the index, so the two rounds work on separate regions.
        const int index = c.channels;
        qvl_videobridge creator;
        ASSERT_TRUE(creator.open(description(sized(index, 640, 480, c.channels), index))) << creator.error_text;
        qvl_videobridge joiner;
        // The joiner deliberately asks for another size, and in the first round for another
        // channel count, to show that the existing header wins over its own description.
        ASSERT_TRUE(joiner.open(description(sized(index, 320, 240, 3), index))) << joiner.error_text;
        EXPECT_EQ(joiner.picture_width(), 640u);
        EXPECT_EQ(joiner.picture_height(), 480u);
        // Four channels give 1229216 bytes, three give 922016.
        const std::string total = std::to_string(416 + 640 * 480 * c.channels);
        // The drawing below needs the frame to be in the region already, so any result but 0 ends
        // the test here.
        ASSERT_EQ(qvl_live_peer_process::run({"bridge", type() + std::to_string(index), total,
                                               std::to_string(c.colour[0]), std::to_string(c.colour[1]),
                                               std::to_string(c.colour[2])}),
                  0);
        for (qvl_videobridge* medium : {&creator, &joiner}) {
            GLuint texture = 0;
            medium->get_texture(texture, nullptr, 0);
            EXPECT_TRUE(colours_near(c.colour, shown_colour(texture, 640, 480)));
        }
    }
}

TEST_F(video_bridge_test, a_description_that_names_no_sound_region_is_refused_with_its_text)
{
    // This text also covers names that do not fit: 31 characters plus the two digits of index 10
    // make 33, while the header's name field takes 31.
    const std::string no_sizes = "No sizes, no type or typename too long";
    // Here the attributes are present but their values cannot make a region. 65536 x 65536 x 4 is
    // 2 to the power of 34, which would wrap to 0 in 32 bits; 16384 x 16384 x 4 is 2 to the power
    // of 30, which still fits, so that case tests a limit and not an overflow.
    const std::string no_ipc = "cannot create ipc";
    const std::string sound = sized(0, 64, 48, 4);
    const struct {
        const char* what;
        std::string xml;
        std::string error;
    } cases[] = {
        {"no root", "<Bridge " + sound + "/>", "Malformed XML: QuorvelleBridge not defined"},
        {"no Bridge", "<QuorvelleBridge><Other " + sound + "/></QuorvelleBridge>", "Malformed XML: Bridge not defined"},
        {"no sizeY", "<QuorvelleBridge><Bridge type=\"" + type() + "\" channels=\"4\" sizeX=\"64\"/></QuorvelleBridge>",
         no_sizes},
        {"no type", "<QuorvelleBridge><Bridge channels=\"4\" sizeX=\"64\" sizeY=\"48\"/></QuorvelleBridge>", no_sizes},
        {"a 31-character type with index 10",
         "<QuorvelleBridge><Bridge type=\"" + std::string(31, 'q') +
             "\" index=\"10\" channels=\"4\" sizeX=\"64\" sizeY=\"48\"/></QuorvelleBridge>",
         no_sizes},
        {"a type leaving the folder",
         "<QuorvelleBridge><Bridge type=\"../x\" channels=\"4\" sizeX=\"64\" sizeY=\"48\"/></QuorvelleBridge>",
         no_sizes},
        {"two channels", "<QuorvelleBridge><Bridge " + sized(0, 64, 48, 2) + "/></QuorvelleBridge>", no_ipc},
        {"a negative width", "<QuorvelleBridge><Bridge " + sized(0, -64, 48, 4) + "/></QuorvelleBridge>", no_ipc},
        {"a picture of 65536 x 65536", "<QuorvelleBridge><Bridge " + sized(0, 65536, 65536, 4) + "/></QuorvelleBridge>",
         no_ipc},
        {"a picture of 16384 x 16384, each side within its bound",
         "<QuorvelleBridge><Bridge " + sized(0, 16384, 16384, 4) + "/></QuorvelleBridge>", no_ipc},
        {"not XML", "QuorvelleBridge", ""},
    };
    // describe() lists no region, so the name is added by hand in case a bridge makes one after
    // all.
    regions.push_back(type() + "0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvl_videobridge medium;
        EXPECT_FALSE(medium.open(describe(c.xml)));
        EXPECT_EQ(medium.error_text, c.error);
        // Checked in every round while the bridge still exists, so a region that its destructor
        // might remove would be noticed as well.
        struct stat info {};
        EXPECT_NE(lstat(("/tmp/" + type() + "0").c_str(), &info), 0) << "no region is made";
    }
    EXPECT_NE(access("/tmp/x0", F_OK), 0);
}

TEST_F(video_bridge_test, a_region_whose_header_is_not_sound_is_not_joined)
{
    const std::string name = type() + "0";
    // The sound size for 16 x 16 with four channels: 416 + 1024 = 1440. The case with two channels
    // carries its own matching total of 928, which leaves the channel count as the reason to
    // refuse it.
    const int64_t small_total = 416 + 16 * 16 * 4;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"another magic", header(name, "ThisIsAQVLVideoIPd", 4, 16, 16, small_total, 416)},
        {"header size 415", header(name, bridge_test_magic, 4, 16, 16, small_total, 415)},
        {"a total past the file", header(name, bridge_test_magic, 4, 640, 480, 1229216, 416)},
        {"a total that is not the picture's", header(name, bridge_test_magic, 4, 16, 16, small_total + 4096, 416)},
        {"channels 2", header(name, bridge_test_magic, 2, 16, 16, 416 + 16 * 16 * 2, 416)},
        {"a width of -16", header(name, bridge_test_magic, 4, -16, 16, small_total, 416)},
    };
    regions.push_back(name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.bytes;
        // header() returns 416 bytes; the zeros added here stand for the picture and bring the
        // file to 1440 bytes. The 640 x 480 case therefore claims 1229216 bytes of a much shorter
        // file.
        bytes.resize(static_cast<size_t>(small_total));
        plant_region(name, bytes);
        qvl_videobridge medium;
        EXPECT_FALSE(medium.open(description(sized(0, 16, 16, 4))));
        EXPECT_EQ(medium.error_text, "cannot create ipc");
        EXPECT_EQ(region_bytes(name), bytes) << "the other program's region is left as it was";
        // The next round plants the same name, which plant_region() refuses while the file exists.
        unlink(("/tmp/" + name).c_str());
    }
}

// Another program may cut the region short under an open bridge: the
// program does not end on the read beyond the file's end; the bridge shows
// the frame it had and the log says what happened, once.
TEST_F(video_bridge_test, a_region_cut_short_by_another_program_leaves_the_last_frame_and_a_line)
{
    qvl_videobridge medium;
    ASSERT_TRUE(medium.open(description(sized(1, 64, 32, 3), 1))) << medium.error_text;
    GLuint texture = 0;
    // Drawn once before the cut, so that the bridge has a frame to keep.
    medium.get_texture(texture, nullptr, 0);
    // Recording starts after the opening and the first draw, so lines logged by those do not count
    // below.
    const qvl_recorded_log log;
    // The region was 416 + 64 x 32 x 3 = 6560 bytes long. Touching a mapped page beyond the end of
    // its file raises SIGBUS, which by default ends the process.
    ASSERT_EQ(truncate(("/tmp/" + type() + "1").c_str(), 0), 0);
    // Three further draws against one expected line show that the report is not repeated.
    for (uint32_t frame = 1; frame < 4; ++frame) {
        medium.get_texture(texture, nullptr, frame);
        EXPECT_NE(texture, 0u);
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains("cut the shared memory of")) << log.lines[0];
}
