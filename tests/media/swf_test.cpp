#include "tests/media/qvl_media_test.h"

#include "core/qvl_globals.h"
#include "media/qvl_cached_pic.h"
#include "media/qvl_cached_swf.h"
#include "platform/qvl_swfdefinition.h"
#include "tests/media/qvl_swf_writer.h"

#include <wx/filefn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

using bytes_t = std::vector<unsigned char>;

class swf_movie : public qvl_media_test {
protected:
    std::string write_movie(const std::string& name, const bytes_t& bytes)
    {
        const std::string path = media_folder + "/" + name;
        write_bytes(path, bytes);
        return path;
    }

    qvl_cached_media* open_movie(const std::string& name, const bytes_t& bytes)
    {
        return manager->open_media(wxString::FromUTF8(write_movie(name, bytes)), false, false);
    }

    // B, G, R, A of the texture's texel (x, row from the bottom).
    bytes_t texel(GLuint texture, int x, int row)
    {
        const bytes_t rows = texture_bgra(texture, x + 1, row + 1);
        return bytes_t(rows.end() - 4, rows.end());
    }

    // The red byte of the movie's centre after rendering the frame.
    int shown_red(qvl_cached_media& medium, uint32_t frame)
    {
        medium.load_frame(frame, 0);
        GLuint texture = 0;
        medium.get_texture(texture, nullptr, frame);
        return texel(texture, 8, 8)[2];
    }
};

// A 16 x 16 movie whose frame k is a rectangle of red 20 k.
qvl_swf_writer counting_movie(int frames)
{
    qvl_swf_writer movie(16, 16, 25, 0, 0, 0);
    for (int k = 0; k < frames; ++k)
        movie.add_frame({0, 0, 16, 16, uint8_t(20 * k), 0, 0});
    return movie;
}

const bytes_t red{0, 0, 255, 255};
const bytes_t blue{255, 0, 0, 255};

} // namespace

TEST_F(swf_movie, plain_and_packed_files_give_their_header)
{
    for (const char* kind : {"FWS", "CWS", "ZWS"}) {
        SCOPED_TRACE(kind);
        const qvl_swf_writer writer = counting_movie(3);
        const bytes_t bytes = kind[0] == 'Z' ? writer.lzma_file() : writer.file(kind[0] == 'C');
        const std::string path = write_movie(std::string(kind) + ".swf", bytes);
        const qvl_swfheader info = swf_movie_info(path);
        EXPECT_EQ(info.version, 10);
        EXPECT_EQ(info.width, 16);
        EXPECT_EQ(info.height, 16);
        EXPECT_FLOAT_EQ(info.fps, 25.0f);
        EXPECT_EQ(info.frame_count, 3);
        qvl_cached_media* medium = manager->open_media(wxString::FromUTF8(path), false, false);
        ASSERT_NE(medium, nullptr);
        EXPECT_EQ(medium->get_kind(), media_kind_swf);
        EXPECT_EQ(medium->frame_count, 3u);
        EXPECT_FLOAT_EQ(medium->ms_per_frame, 40.0f);
    }
    EXPECT_EQ(manager->swf_media.size(), 3u);
    EXPECT_EQ(swf_movie_info(media_folder + "/missing.swf").version, 0);
    write_bytes(media_folder + "/cut.swf", {'C', 'W', 'S', 10, 100, 0, 0, 0, 0x78});
    EXPECT_EQ(swf_movie_info(media_folder + "/cut.swf").version, 0);
}

TEST_F(swf_movie, movie_without_frames_is_refused)
{
    const std::string path = write_movie("empty.swf", counting_movie(1).file(false, 0));
    EXPECT_EQ(manager->open_media(wxString::FromUTF8(path), false, false), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "not opening " + wxString::FromUTF8(path) +
                                " -- Cannot open media. Media has zero length\n");
}

// A few bytes may ask for a stage of 9000 x 9000 pixels: it is drawn at the
// size a picture may have, its shape and picture kept.
TEST_F(swf_movie, a_huge_stage_is_drawn_at_the_size_a_picture_may_have)
{
    qvl_swf_writer writer(9000, 9000, 25, 0, 0, 255);
    writer.add_frame({3000, 3000, 3000, 3000, 255, 0, 0});
    const bytes_t file = writer.file(true);
    EXPECT_LT(file.size(), 100u);
    qvl_cached_media* medium = open_movie("huge.swf", file);
    ASSERT_NE(medium, nullptr) << (log.lines.empty() ? wxString() : log.lines[0]);
    const uint32_t side = medium->picture_width();
    EXPECT_EQ(medium->picture_height(), side);
    EXPECT_LE(uint64_t(side) * side * 4, static_texture_limit());
    EXPECT_GT(uint64_t(side + 1) * (side + 1) * 4, static_texture_limit());
    medium->load_frame(0, 0);
    GLuint texture = 0;
    medium->get_texture(texture, nullptr, 0);
    ASSERT_NE(texture, 0u);
    GLint texture_side = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texture_side);
    EXPECT_LE(uint64_t(texture_side) * uint64_t(texture_side) * 4, uint64_t(static_texture_limit()));
    const int middle = int(side / 2);
    EXPECT_EQ(texel(texture, middle, middle), red);
    EXPECT_EQ(texel(texture, int(side / 6), int(side / 6)), blue);
}

// Headers that give no movie: the open fails with the kit's message, and
// the refusal says why.
TEST_F(swf_movie, a_movie_without_frame_rate_or_stage_is_refused)
{
    const struct {
        const char* name;
        qvl_swf_writer writer;
        const char* reason;
    } cases[] = {
        {"rate 0", qvl_swf_writer(16, 16, 0, 0, 0, 0), "the movie's frame rate is 0"},
        {"no width", qvl_swf_writer(0, 16, 25, 0, 0, 0), "the movie's stage has no width or height"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_swf_writer writer = c.writer;
        writer.add_frame({0, 0, 16, 16, 255, 0, 0});
        const std::string path = write_movie(std::string(c.name) + ".swf", writer.file(false));
        EXPECT_EQ(swf_movie_info(path).version, 0);
        log.lines.clear();
        EXPECT_EQ(manager->open_media(wxString::FromUTF8(path), false, false), nullptr);
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0].utf8_string(), "flash error: can't get info of " + path);
        EXPECT_EQ(log.lines[1].utf8_string(), "not opening " + path + " -- " + c.reason);
    }
}

// What the player skips is told once, naming the movie.
TEST_F(swf_movie, a_script_it_skips_is_told_with_the_movie_named)
{
    qvl_swf_writer writer(16, 16, 25, 0, 0, 255);
    writer.add_script();
    writer.add_frame({0, 0, 8, 8, 255, 0, 0});
    writer.add_script();
    const std::string path = write_movie("script.swf", writer.file(false));
    log.lines.clear();
    ASSERT_NE(manager->open_media(wxString::FromUTF8(path), false, false), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].utf8_string(), "gameswf: " + path + ": skipping DoAction (tag 12)");
}

TEST_F(swf_movie, red_square_on_blue_lands_where_the_movie_puts_it)
{
    qvl_swf_writer writer(64, 48, 25, 0, 0, 255);
    writer.add_frame({16, 8, 32, 32, 255, 0, 0});
    qvl_cached_media* medium = open_movie("square.swf", writer.file(true));
    ASSERT_NE(medium, nullptr);
    medium->load_frame(0, 0);
    GLuint texture = 0;
    medium->get_texture(texture, nullptr, 0);
    ASSERT_NE(texture, 0u);
    // Movie row y is texture row 47 - y: the movie's top is the texture's top.
    EXPECT_EQ(texel(texture, 17, 47 - 9), red);
    EXPECT_EQ(texel(texture, 46, 47 - 38), red);
    EXPECT_EQ(texel(texture, 32, 47 - 4), blue);
    EXPECT_EQ(texel(texture, 32, 47 - 44), blue);
    EXPECT_EQ(texel(texture, 12, 47 - 24), blue);
    EXPECT_EQ(texel(texture, 52, 47 - 24), blue);
}

TEST_F(swf_movie, long_movies_follow_the_position_short_ones_their_clock)
{
    global_clock = 1000;
    qvl_cached_media* long_movie = open_movie("long.swf", counting_movie(11).file(false));
    ASSERT_NE(long_movie, nullptr);
    EXPECT_EQ(shown_red(*long_movie, 7), 140);
    EXPECT_EQ(shown_red(*long_movie, 3), 60);

    global_clock = 1040; // 26 frames since the clock started
    qvl_cached_media* short_movie = open_movie("short.swf", counting_movie(5).file(false));
    ASSERT_NE(short_movie, nullptr);
    EXPECT_EQ(shown_red(*short_movie, 3), 0); // the first rendering does not advance
    global_clock = 1120;                      // two frames at 25 fps
    EXPECT_EQ(shown_red(*short_movie, 3), 40);
    global_clock = 1240; // three more: past the last frame, back to the first
    EXPECT_EQ(shown_red(*short_movie, 3), 0);
}

// A time master's clock request moves the clock on by days: the movie moves
// on by millions of frames at once (a float counting them one by one froze
// the program for good past 2^24), and from there on by its frames again.
TEST_F(swf_movie, a_clock_moved_on_by_days_moves_a_short_movie_on_at_once)
{
    global_clock = 1000;
    qvl_cached_media* movie = open_movie("days.swf", counting_movie(5).file(false));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(shown_red(*movie, 3), 0); // the first rendering does not advance
    const struct {
        int64_t clock;
        int red;
    } steps[] = {
        {1080, 40},             // two frames at 25 fps
        {691201080, 0},         // 8 days later: past the last frame, back to the first
        {691201120, 20},        // one more frame
        {2147483647, 0},        // the latest clock a request holds
        {2147483647 + 40LL, 20},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.clock);
        global_clock = step.clock;
        EXPECT_EQ(shown_red(*movie, 3), step.red);
    }
}

TEST_F(swf_movie, written_movies_read_in_an_independent_parser)
{
    if (!wxFileExists("/usr/bin/python3") || std::system("/usr/bin/python3 -c 'import yaswfp'") != 0)
        GTEST_SKIP() << "python3-yaswfp is not installed";
    const std::string path = write_movie("checked.swf", counting_movie(3).file(false));
    const std::string out = media_folder + "/parsed.txt";
    const std::string command =
        "/usr/bin/python3 -c 'import sys; from yaswfp import swfparser; "
        "p = swfparser.parsefile(sys.argv[1]); "
        "print(p.header.FrameCount, \" \".join(t.name for t in p.tags))' " +
        path + " > " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string parsed;
    std::getline(in, parsed);
    EXPECT_EQ(parsed, "3 SetBackgroundColor DefineShape PlaceObject2 ShowFrame DefineShape "
                      "PlaceObject2 ShowFrame DefineShape PlaceObject2 ShowFrame");
}

TEST(swf_reader, lzma_file_asking_for_a_huge_dictionary_is_refused)
{
    // Found by fuzzing: a 4 GiB dictionary was allocated before any data.
    const bytes_t file = {0x5a, 0x57, 0x53, 0x46, 0x57, 0x53, 0x0a, 0xf0, 0x00,
                          0x00, 0x00, 0x80, 0x00, 0x00, 0x31, 0x0d, 0xf0};
    EXPECT_EQ(qvl_swfdefinition::parse(file), nullptr);
}
