#include "tests/media/qvl_media_test.h"
#include "tests/support/qvl_peak_memory.h"

#include "core/qvl_log_only_errors.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_cachedpicturefolder.h"
#include "media/qvl_clip.h"
#include "media/qvl_traverser.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_test_files.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <array>
#include <zlib.h>

#include <fstream>
#include <unistd.h>

namespace {

using bytes_t = std::vector<unsigned char>;
using bgra_t = std::array<unsigned char, 4>;

constexpr int seq_side = 8;
constexpr int seq_frames = 10;

// The B, G, R, A colour of picture number k.
bgra_t colour(int k)
{
    return {uint8_t(20 * k), uint8_t(200 - 10 * k), uint8_t(7 * k), 255};
}

bytes_t solid(const bgra_t& bgra, int width, int height)
{
    bytes_t pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), bgra.begin(), bgra.end());
    return pixels;
}

// The texels of the texture's first side x side pixels.
bytes_t texture_pixels(GLuint texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    bytes_t texels(size_t(width) * height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    bytes_t picture;
    for (int y = 0; y < seq_side && y < height; ++y)
        picture.insert(picture.end(), texels.begin() + long(y) * width * 4,
                       texels.begin() + (long(y) * width + std::min(seq_side, width)) * 4);
    return picture;
}

class picture_sequence : public qvl_media_test {
protected:
    wxString write_picture(const std::string& relative, const bgra_t& bgra, int size = seq_side)
    {
        const wxString path = media_path(relative);
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const bytes_t pixels = solid(bgra, size, size);
        EXPECT_TRUE(save_png(size, size, pixels.data(), path, 4));
        return path;
    }

    // shot0001.png .. shot0010.png in the folder, picture k of colour k.
    wxString write_shots(const std::string& folder)
    {
        for (int k = seq_frames; k >= 1; --k)
            write_picture(folder + wxString::Format("/shot%04d.png", k).utf8_string(), colour(k));
        return media_path(folder + "/shot0001.png");
    }

    void answer_for_folder(const std::string& folder, const wxString& answer)
    {
        const wxString key = qvl_settings::make_key(media_path(folder));
        settings->set_string("/media/mediafilesettings/" + key, "internal_externalcodec", answer);
    }

    wxString stored_answer(const std::string& folder)
    {
        const wxString key = qvl_settings::make_key(media_path(folder));
        return settings->get_string("/media/mediafilesettings/" + key, "internal_externalcodec",
                                    "unknown");
    }
};

} // namespace

TEST_F(picture_sequence, numbered_pictures_play_as_frames_of_one_medium)
{
    answer_for_folder("shots", "read_as_img_sequence");
    qvl_cached_media* medium = manager->open_media(write_shots("shots"), false, false);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->get_kind(), media_kind_picture_folder);
    EXPECT_EQ(medium->frame_count, uint32_t(seq_frames));
    EXPECT_FLOAT_EQ(medium->ms_per_frame, 40);
    EXPECT_FALSE(medium->is_dxt5());
    EXPECT_TRUE(medium->supports_slow_motion());
    for (int k = 1; k <= seq_frames; ++k) {
        GLuint texture = black_texture;
        medium->get_texture(texture, nullptr, uint32_t(k - 1));
        EXPECT_EQ(texture_pixels(texture), solid(colour(k), seq_side, seq_side)) << "frame " << k - 1;
    }
    EXPECT_EQ(medium->get_frame_buffer(3)->get_format(), GL_BGRA);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(picture_sequence, two_numbered_pictures_are_still_pictures)
{
    write_picture("pair/a002.png", colour(2));
    qvl_cached_media* medium =
        manager->open_media(write_picture("pair/a001.png", colour(1)), false, false);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->get_kind(), media_kind_picture);
    EXPECT_EQ(stored_answer("pair"), "unknown");
}

TEST_F(picture_sequence, the_question_is_asked_once_per_folder)
{
    const struct {
        int button;
        int kind;
        const char* stored;
    } cases[] = {{wxID_YES, media_kind_picture_folder, "read_as_img_sequence"},
                 {wxID_NO, media_kind_picture, "read_as_pic"}};
    for (const auto& c : cases) {
        const std::string folder = c.button == wxID_YES ? "yes" : "no";
        const wxString first = write_shots(folder);
        qvl_cached_media* medium = nullptr;
        wxTEST_DIALOG(medium = manager->open_media(first, false, false),
                      wxExpectModal<qvl_messagebox>(c.button));
        ASSERT_NE(medium, nullptr);
        EXPECT_EQ(medium->get_kind(), c.kind);
        EXPECT_EQ(stored_answer(folder), c.stored);
        const wxString other = media_path(folder + "/shot0004.png");
        EXPECT_EQ(qvl_cachedpicturefolder::is_image_sequence(other), c.button == wxID_YES);
    }
}

// A numbered picture loaded over OSC (whose sender sees no box, and the
// show must not wait for one) asks nothing: the series plays as a sequence,
// and the question waits for the operator.
TEST_F(picture_sequence, a_series_loaded_for_a_remote_command_asks_nothing)
{
    const wxString first = write_shots("remote");
    qvl_dialog_counter boxes;
    qvl_cached_media* medium = nullptr;
    {
        const qvl_log_only_errors remote;
        medium = manager->open_media(first, false, false);
    }
    EXPECT_EQ(boxes.count, 0);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->get_kind(), media_kind_picture_folder);
    EXPECT_EQ(stored_answer("remote"), "unknown");
}

// A frame rate beyond the settings' choices plays at the default rate, and
// the log names the setting once.
TEST_F(picture_sequence, frame_rate_setting_gives_the_frame_time)
{
    const struct {
        int setting;
        float ms;
        size_t lines;
    } cases[] = {{0, 40, 0}, {1, 33.333332f, 0}, {3, 16.666666f, 0}, {5, 10, 0}, {6, 40, 1}, {-1, 40, 1}};
    for (const auto& c : cases) {
        const std::string folder = "fps" + std::to_string(c.setting);
        answer_for_folder(folder, "read_as_img_sequence");
        settings->set_int("/compression/", "framespersecond", c.setting);
        log.lines.clear();
        const wxString first = write_shots(folder);
        qvl_cached_media* medium = manager->open_media(first, false, false);
        ASSERT_NE(medium, nullptr) << c.setting;
        EXPECT_FLOAT_EQ(medium->ms_per_frame, c.ms);
        ASSERT_EQ(log.lines.size(), c.lines) << c.setting;
        if (c.lines) {
            EXPECT_TRUE(log.lines[0].StartsWith("Settings: framespersecond under /compression/")) << log.lines[0];
        }
    }
}

TEST_F(picture_sequence, series_matches_any_character_ignores_case_and_sub_folders)
{
    for (const char* name : {"s/a001.png", "s/A002.PNG", "s/a0x1.png", "s/b001.png", "s/a01.png",
                             "s/sub/a003.png", "s/a004.jpg"})
        write_picture(name, colour(1));
    wxArrayString files;
    EXPECT_EQ(qvl_cachedpicturefolder::collect_sequence_files(media_path("s/a001.png"), files), 3);
    files.Sort();
    const wxArrayString expected = [&] {
        wxArrayString list;
        for (const char* name : {"s/A002.PNG", "s/a001.png", "s/a0x1.png"})
            list.Add(media_path(name));
        return list;
    }();
    EXPECT_EQ(files, expected);
    wxArrayString none;
    EXPECT_EQ(qvl_cachedpicturefolder::collect_sequence_files(media_path("s/clip.png"), none), 0);
    EXPECT_TRUE(none.empty());
}

// A clip named like a frame of a sequence is looked for among the files of
// its own folder only: below a clip at the top of the disk, or in a folder
// holding a link to itself, a walk through the sub folders holds the frame
// loop for minutes. The progress the search shows counts the same files.
TEST_F(picture_sequence, search_for_a_series_counts_only_the_files_of_its_folder)
{
    for (const char* name : {"s/a001.png", "s/a002.png", "s/a003.png", "s/clip.png", "s/sub/a004.png"})
        write_picture(name, colour(1));
    ASSERT_EQ(symlink(".", media_path("s/loop").utf8_string().c_str()), 0);
    wxArrayString files;
    EXPECT_EQ(qvl_cachedpicturefolder::collect_sequence_files(media_path("s/a001.png"), files), 3);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_FLOAT_EQ(qvl_traverser::step, 1.0f / 4) << "the progress counts the four files of the folder";
}

TEST_F(picture_sequence, other_sizes_are_scaled_and_transparency_makes_dxt5)
{
    answer_for_folder("mixed", "read_as_img_sequence");
    bgra_t see_through = colour(1);
    see_through[3] = 128;
    write_picture("mixed/m01.png", see_through);
    write_picture("mixed/m02.png", colour(2), seq_side / 2);
    write_picture("mixed/m03.png", colour(3), seq_side * 2);
    qvl_cached_media* medium = manager->open_media(media_path("mixed/m02.png"), false, false);
    ASSERT_NE(medium, nullptr);
    EXPECT_TRUE(medium->is_dxt5());
    EXPECT_EQ(medium->picture_width(), uint32_t(seq_side));
    for (int k = 2; k <= 3; ++k) {
        GLuint texture = black_texture;
        medium->get_texture(texture, nullptr, uint32_t(k - 1));
        EXPECT_EQ(texture_pixels(texture), solid(colour(k), seq_side, seq_side)) << k;
    }
}

// A sequence takes its size from its first picture's header: one whose
// first picture states 8192 x 4352 pixels over pixels that are cut short
// opens with that size, none of them decoded (each sequence a load opened
// decoded its first picture on the main thread, a third of a second for one
// at the bound of a picture); the frame shows black when it is drawn.
TEST_F(picture_sequence, a_sequence_opens_with_the_size_its_first_picture_states_without_decoding_it)
{
    answer_for_folder("wide", "read_as_img_sequence");
    for (int k = 3; k >= 1; --k)
        write_picture(wxString::Format("wide/w%04d.png", k).utf8_string(), colour(k));
    // The PNG's header chunk: its width and height, then its CRC.
    const std::string first = media_path("wide/w0001.png").utf8_string();
    std::string png = qvl_read_file(first);
    const size_t header_type = 12;
    const size_t header_fields = 13;
    const uint32_t stated[] = {8192, 4352};
    for (size_t i = 0; i < 2; ++i)
        for (size_t b = 0; b < 4; ++b)
            png[header_type + 4 + 4 * i + b] = static_cast<char>(stated[i] >> (24 - 8 * b));
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(png.data() + header_type), 4 + header_fields));
    for (size_t b = 0; b < 4; ++b)
        png[header_type + 4 + header_fields + b] = static_cast<char>(crc >> (24 - 8 * b));
    std::ofstream(first, std::ios::binary | std::ios::trunc) << png;

    qvl_cached_media* medium = nullptr;
    const size_t growth = qvl_peak_memory_growth(
        [&] { medium = manager->open_media(wxString::FromUTF8(first), false, false); });
    ASSERT_NE(medium, nullptr) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(medium->get_kind(), media_kind_picture_folder);
    EXPECT_EQ(medium->picture_width(), 8192u);
    EXPECT_EQ(medium->picture_height(), 4352u);
    EXPECT_EQ(medium->frame_count, 3u);
    EXPECT_LT(growth, size_t(32) << 20) << "a picture's 136 MiB of pixels";
}

TEST_F(picture_sequence, name_without_digits_with_a_sequence_cache_folder_fails_to_open)
{
    const wxString clip = write_picture("single/clip.png", colour(1));
    wxFileName::Mkdir(cache_folder_for(clip, media_kind_picture_folder), wxS_DIR_DEFAULT,
                      wxPATH_MKDIR_FULL);
    EXPECT_TRUE(qvl_cachedpicturefolder::is_image_sequence(clip));
    EXPECT_EQ(manager->open_media(clip, false, false), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "not opening " + clip + " -- Fileslist is empty for: " + clip);
}

TEST_F(picture_sequence, unreadable_frame_answers_the_black_texture)
{
    answer_for_folder("broken", "read_as_img_sequence");
    const wxString first = write_shots("broken");
    std::ofstream(media_path("broken/shot0005.png").utf8_string()) << "no picture";
    qvl_cached_media* medium = manager->open_media(first, false, false);
    ASSERT_NE(medium, nullptr);
    GLuint texture = 0;
    medium->get_texture(texture, nullptr, 4);
    EXPECT_EQ(texture, black_texture);
    medium->get_texture(texture, nullptr, 5);
    EXPECT_EQ(texture_pixels(texture), solid(colour(6), seq_side, seq_side));
}

// The frame step decodes a frame that is not in the frame cache while the
// output waits for it: there a picture beyond 2048 x 2048 pixels (one at the
// bound of every picture takes seconds) stays black, named in the log once,
// while the compressor's thread still decodes it for the cache. An
// unreadable picture is named once and not read again.
TEST_F(picture_sequence, the_frame_step_leaves_pictures_beyond_its_bound_black_and_names_them_once)
{
    answer_for_folder("large", "read_as_img_sequence");
    const wxString first = write_shots("large");
    const int bound_side = 2048;
    const wxString beyond = write_picture("large/shot0004.png", colour(4), bound_side + 1);
    write_picture("large/shot0005.png", colour(5), bound_side);
    const wxString unreadable = media_path("large/shot0006.png");
    std::ofstream(unreadable.utf8_string()) << "no picture";
    qvl_cached_media* medium = manager->open_media(first, false, false);
    ASSERT_NE(medium, nullptr);
    ASSERT_EQ(medium->picture_width(), uint32_t(seq_side));
    log.lines.clear();
    // What each frame shows, in turn: black (0) or a picture's colour; a
    // refused frame keeps the picture shown before it.
    const struct {
        uint32_t frame;
        int shown;
    } cases[] = {{3, 0}, {5, 0}, {3, 0}, {5, 0}, {4, 5}, {3, 5}};
    {
        const qvl_log_only_errors in_the_frame_step;
        for (const auto& c : cases) {
            GLuint texture = 0;
            medium->get_texture(texture, nullptr, c.frame);
            if (c.shown == 0)
                EXPECT_EQ(texture, black_texture) << c.frame;
            else
                EXPECT_EQ(texture_pixels(texture), solid(colour(c.shown), seq_side, seq_side)) << c.frame;
        }
    }
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "not opening " + beyond +
                                " -- the picture states 2049 x 2049 pixels; a picture decoded while a frame is drawn "
                                "may have at most 4194304 pixels (2048 x 2048): import its sequence into the frame "
                                "cache or make a smaller copy of it");
    EXPECT_TRUE(log.lines[1].StartsWith("not opening " + unreadable + " -- it holds no PNG picture")) << log.lines[1];

    medium->load_frame(3, 0); // the compressor's thread
    GLuint texture = 0;
    medium->get_texture(texture, nullptr, 3);
    EXPECT_EQ(texture_pixels(texture), solid(colour(4), seq_side, seq_side));
    medium->load_frame(5, 0);
    EXPECT_EQ(log.lines.size(), 2u) << "the unreadable picture was read again";
}

TEST_F(picture_sequence, every_consumer_keeps_its_own_texture_until_removed)
{
    answer_for_folder("two", "read_as_img_sequence");
    qvl_cached_media* medium = manager->open_media(write_shots("two"), false, false);
    ASSERT_NE(medium, nullptr);
    const qvl_ptr<qvl_clip> first(new qvl_clip);
    const qvl_ptr<qvl_clip> second(new qvl_clip);
    medium->set_consumer(true, first);
    medium->set_consumer(true, second);
    GLuint own_first = 0, own_second = 0;
    medium->get_texture(own_first, first.get(), 0);
    medium->get_texture(own_second, second.get(), 5);
    GLuint per_frame = 0;
    medium->get_texture(per_frame, first.get(), 2);
    EXPECT_NE(own_first, own_second);
    EXPECT_NE(per_frame, own_first);
    EXPECT_EQ(texture_pixels(own_first), solid(colour(1), seq_side, seq_side));
    EXPECT_EQ(texture_pixels(own_second), solid(colour(6), seq_side, seq_side));
    EXPECT_EQ(texture_pixels(per_frame), solid(colour(3), seq_side, seq_side));

    manager->update(); // per-frame textures go back to the pool
    medium->set_consumer(false, first);
    EXPECT_EQ(medium->consumer_count(), 1u);
    EXPECT_EQ(acquire_texture(seq_side, seq_side, texture_tag_kept, texture_kind_plain, GL_BGRA), own_first);
    EXPECT_NE(acquire_texture(seq_side, seq_side, texture_tag_kept, texture_kind_plain, GL_BGRA), own_second);
    EXPECT_EQ(texture_pixels(own_second), solid(colour(6), seq_side, seq_side));
    medium->set_consumer(false, second);
    qvl_widgetregistry::instance()->queue_delete(first); // the clips go with the registry
    qvl_widgetregistry::instance()->queue_delete(second);
}

TEST_F(picture_sequence, completed_cache_drops_the_decoded_frames_once)
{
    answer_for_folder("done", "read_as_img_sequence");
    qvl_cached_media* medium = manager->open_media(write_shots("done"), false, false);
    ASSERT_NE(medium, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
        medium->load_frame(i, 0);
    const int32_t frame_bytes = seq_side * seq_side * 4;
    EXPECT_EQ(medium->get_frame_buffer(2)->get_length(), frame_bytes);
    medium->set_cache_complete(true);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(medium->get_frame_buffer(i)->get_length(), 0) << i;
    medium->load_frame(4, 0);
    EXPECT_EQ(medium->get_frame_buffer(4)->get_length(), 0);

    const bytes_t pixels = solid(colour(1), seq_side, seq_side);
    medium->get_frame_buffer(0)->set_data(pixels.data(), frame_bytes, GL_BGRA);
    medium->set_cache_complete(true);
    EXPECT_EQ(medium->get_frame_buffer(0)->get_length(), frame_bytes);
}
