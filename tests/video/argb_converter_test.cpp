// Camera frames become ARGB pixels as the ffmpeg program converts them: YUYV
// rows with padding at their ends, JPEG pictures and RGB rows; frames that
// are short or broken leave the picture as it was.
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_videos.h"

#include "platform/qvl_argb_converter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using camera_format = qvl_argb_converter::source_format;

// The converted pixels may differ from ffmpeg's by this many steps.
constexpr int argb_tolerance = 2;
// Not zero, so that padding read as pixels does not pass for black.
constexpr char row_padding_byte = '\xEE';

// Gives each test a temporary folder, fills it with ffmpeg's files and removes it afterwards.
// Files have to be named through path(), because the destructor deletes just those and rmdir fails
// on a folder that still holds something.
class argb_converter_test : public ::testing::Test {
protected:
    argb_converter_test()
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qvl-argb-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "";
    }

    ~argb_converter_test() override
    {
        // The files go before their folder. A name can be listed twice, as when a test calls
        // camera_frame twice; the second unlink then merely fails.
        for (const std::string& file : made)
            unlink(file.c_str());
        rmdir(folder.c_str());
    }

    std::string path(const std::string& name)
    {
        // The name is noted before the file exists, so a file left by a failed ffmpeg run is
        // deleted too.
        made.push_back(folder + "/" + name);
        return made.back();
    }

    // One frame of ffmpeg's moving test picture in the camera's format, and
    // the same frame as ffmpeg converts it to ARGB.
    void camera_frame(camera_format format, int width, int height, std::string& frame, std::string& argb)
    {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string source = "testsrc2=size=" + size + ":rate=25";
        const std::string coded = path("frame");
        const std::string reference = path("frame.argb");
        // The reference is decoded from the coded JPEG and not from the source picture, so the
        // loss of the JPEG coding is in both results and does not count as a difference.
        if (format == camera_format::mjpeg) {
            ASSERT_TRUE(qvl_run_ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", "-c:v", "mjpeg", "-f",
                                        "mjpeg", coded}));
            ASSERT_TRUE(qvl_run_ffmpeg({"-f", "mjpeg", "-i", coded, "-pix_fmt", "argb", "-f", "rawvideo", reference}));
        } else {
            const std::string pixels = format == camera_format::yuyv ? "yuyv422" : "rgb24";
            ASSERT_TRUE(qvl_run_ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", "-pix_fmt", pixels, "-f",
                                        "rawvideo", coded}));
            // Raw video has no header, so the pixel format and size must stand before -i, where
            // ffmpeg applies them to the input.
            ASSERT_TRUE(qvl_run_ffmpeg({"-f", "rawvideo", "-pix_fmt", pixels, "-s", size, "-i", coded, "-pix_fmt",
                                        "argb", "-f", "rawvideo", reference}));
        }
        frame = qvl_read_file(coded);
        argb = qvl_read_file(reference);
        // Four bytes a pixel: 64 x 48 gives 12288. The ASSERT macros return without a value, so
        // this function must be void and hands its results back by reference.
        ASSERT_EQ(argb.size(), static_cast<size_t>(width) * height * 4);
    }

    // Rows of row_bytes, each the packed row followed by padding.
    static std::string padded(const std::string& packed, int height, int padding)
    {
        // The packed row length follows from the size, which must be a whole number of rows: a 64
        // x 48 YUYV frame has 6144 bytes, so 128 a row, and 160 with 32 bytes of padding.
        const size_t row = packed.size() / static_cast<size_t>(height);
        std::string rows;
        for (size_t y = 0; y < static_cast<size_t>(height); ++y)
            rows += packed.substr(y * row, row) + std::string(static_cast<size_t>(padding), row_padding_byte);
        return rows;
    }

    // Looks for the largest difference over all bytes and reports its place, so a failure names
    // one byte instead of thousands.
    static ::testing::AssertionResult argb_near(const std::string& expected, const std::vector<uint8_t>& actual)
    {
        if (expected.size() != actual.size())
            return ::testing::AssertionFailure() << "sizes " << expected.size() << " and " << actual.size();
        size_t worst_at = 0;
        int worst = 0;
        for (size_t i = 0; i < actual.size(); ++i) {
            // char may be signed: without the cast to uint8_t, 0xFF would count as -1 and differ
            // from 255 by 256.
            const int difference = std::abs(static_cast<int>(static_cast<uint8_t>(expected[i])) - actual[i]);
            if (difference > worst) {
                worst = difference;
                worst_at = i;
            }
        }
        // A difference of 2 still passes, 3 fails. Byte 9 would be reported as pixel 2, since 9 /
        // 4 is 2.
        if (worst > argb_tolerance)
            return ::testing::AssertionFailure() << "byte " << worst_at << " (pixel " << worst_at / 4 << ") is "
                                                 << int(actual[worst_at]) << ", ffmpeg gives "
                                                 << int(static_cast<uint8_t>(expected[worst_at]));
        return ::testing::AssertionSuccess();
    }

    std::string folder;
    std::vector<std::string> made;
};

} // namespace

TEST_F(argb_converter_test, camera_frames_convert_to_the_argb_that_ffmpeg_gives)
{
    const struct {
        const char* what;
        camera_format format;
        int width;
        int height;
        int padding; // bytes at the end of each row
    } cases[] = {
        {"YUYV", camera_format::yuyv, 64, 48, 0},
        {"YUYV, padded rows", camera_format::yuyv, 64, 48, 32},
        {"YUYV, odd rows of 100 pixels padded", camera_format::yuyv, 100, 30, 24},
        {"MJPEG", camera_format::mjpeg, 64, 48, 0},
        {"MJPEG, a size that is no multiple of 16", camera_format::mjpeg, 100, 30, 0},
        {"RGB, padded rows", camera_format::rgb24, 64, 48, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string frame;
        std::string reference;
        camera_frame(c.format, c.width, c.height, frame, reference);
        // Used for the raw formats alone; JPEG frames keep a row length of 0.
        const int pixel_bytes = c.format == camera_format::yuyv ? 2 : 3;
        int row_bytes = 0;
        if (c.format != camera_format::mjpeg) {
            frame = padded(frame, c.height, c.padding);
            // Must match what padded() built: 100 YUYV pixels with 24 bytes of padding make 224,
            // 64 RGB pixels with 4 make 196.
            row_bytes = c.width * pixel_bytes + c.padding;
        }
        qvl_argb_converter converter(c.width, c.height);
        std::vector<uint8_t> argb(static_cast<size_t>(c.width) * c.height * 4);
        ASSERT_TRUE(converter.convert(c.format, reinterpret_cast<const uint8_t*>(frame.data()), frame.size(),
                                      c.width, c.height, row_bytes, argb.data()));
        EXPECT_TRUE(argb_near(reference, argb));
    }
}

TEST_F(argb_converter_test, a_short_or_broken_camera_frame_leaves_the_picture_as_it_was)
{
    std::string yuyv;
    std::string yuyv_argb;
    camera_frame(camera_format::yuyv, 64, 48, yuyv, yuyv_argb);
    std::string jpeg;
    std::string jpeg_argb;
    camera_frame(camera_format::mjpeg, 64, 48, jpeg, jpeg_argb);
    // A 64-pixel YUYV row needs 128 bytes and the whole frame 6144. The first case passes 6143,
    // rows of 126 cannot hold the width, and 48 rows of 160 would need 7680.
    const struct {
        const char* what;
        camera_format format;
        std::string frame;
        int row_bytes;
    } cases[] = {
        {"a YUYV frame one byte short", camera_format::yuyv, yuyv.substr(0, yuyv.size() - 1), 128},
        {"YUYV rows shorter than the width", camera_format::yuyv, yuyv, 126},
        {"YUYV rows padded past the frame's end", camera_format::yuyv, yuyv, 160},
        {"an empty JPEG", camera_format::mjpeg, "", 0},
        {"a JPEG cut after 16 bytes", camera_format::mjpeg, jpeg.substr(0, 16), 0},
        {"no picture at all", camera_format::mjpeg, std::string(4096, '\x42'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new converter for each case keeps one refused frame from influencing the next.
        qvl_argb_converter converter(64, 48);
        // Filled with 7 beforehand, so that a partial write before the refusal shows in the
        // comparison below.
        std::vector<uint8_t> argb(64 * 48 * 4, 7);
        EXPECT_FALSE(converter.convert(c.format, reinterpret_cast<const uint8_t*>(c.frame.data()), c.frame.size(), 64,
                                       48, c.row_bytes, argb.data()));
        EXPECT_EQ(argb, std::vector<uint8_t>(64 * 48 * 4, 7));
    }
}
