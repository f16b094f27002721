/*
 * Plays short picture sequences through the whole cache path and checks the colours that reach the
 * textures. Pictures are written to disk and opened as a sequence, the compressor packs them into
 * a chunk file, and the loader attaches the chunk's DXT data to the frames. The work of those
 * threads takes effect on the main thread in the manager's update, so tests either run frame steps
 * until a state is reached or leave them out to hold a state still. Clips must be registered as
 * consumers of a medium before they ask for textures and are unregistered before the manager goes.
 */
#include "tests/media/qvl_media_test.h"

#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "io/qvl_osc.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_cachedpicturefolder.h"
#include "media/qvl_check_media_cache.h"
#include "media/qvl_clip.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_queueingcacheloader.h"
#include "mixer/qvl_editor.h"
#include "tests/media/qvl_test_chunks.h"
#include "tests/media/qvl_test_medium.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/filename.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <set>

namespace {

using bytes_t = std::vector<unsigned char>;
using bgra_t = std::array<unsigned char, 4>;

constexpr int cached_side = 8;
// Fewer than the 50 frames a chunk holds, so the single chunk starting at frame 0 completes the
// cache.
constexpr int cached_frames = 10;
// DXT1 keeps colours in 5:6:5 bits and mixes its two end points.
constexpr int dxt_error = 8;

// The B, G, R, A colour of picture number k.
bgra_t colour(int k)
{
    // For k from 1 to 10 the channels stay in byte range: picture 1 is 20, 190, 7 and picture 10
    // is 200, 100, 70. Neighbouring pictures differ by 20 in blue and 10 in green, more than the
    // DXT tolerance of 8, so a frame shown one too early or late is noticed.
    return {uint8_t(20 * k), uint8_t(200 - 10 * k), uint8_t(7 * k), 255};
}

// Whether every texel of the texture's first side x side lies within the
// tolerance of the colour.
::testing::AssertionResult shows(GLuint texture, const bgra_t& expected, int tolerance, int side = cached_side)
{
    // The texels come as four bytes each in B, G, R, A order, so byte 37 is channel 1, green, of
    // texel 9. The first byte out of tolerance ends the comparison and is the one reported.
    const bytes_t texels = texture_bgra(texture, side, side);
    for (size_t i = 0; i < texels.size(); ++i)
        if (std::abs(int(texels[i]) - int(expected[i % 4])) > tolerance)
            return ::testing::AssertionFailure()
                   << "texel " << i / 4 << " channel " << i % 4 << " is " << int(texels[i])
                   << ", expected " << int(expected[i % 4]);
    return ::testing::AssertionSuccess();
}

// Fixture holding what a playing clip needs around it, with helpers to build sequences, start
// clips and drive frame steps.
class cached_play : public qvl_media_test {
protected:
    // This body runs before the members below are destroyed, whereas the base class is torn down
    // after them. Resetting the manager here ends the compressor while the editor still exists.
    ~cached_play() override { manager.reset(); } // the compressor reports to the editor

    // shot0001.png .. shot0010.png in the folder, side x side pictures,
    // picture k of colour k, opened as a sequence.
    qvl_cached_media* open_shots(const std::string& folder, int side = cached_side)
    {
        // Pictures count from 1 and frames from 0, so frame k - 1 shows colour k; the tests rely
        // on that shift throughout.
        for (int k = 1; k <= cached_frames; ++k) {
            const bgra_t c = colour(k);
            bytes_t pixels;
            for (int i = 0; i < side * side; ++i)
                pixels.insert(pixels.end(), c.begin(), c.end());
            const wxString path = media_path(folder + wxString::Format("/shot%04d.png", k).utf8_string());
            wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
            EXPECT_TRUE(save_png(side, side, pixels.data(), path, 4));
        }
        // The setting is stored per folder and has to be in place before open_media, which decides
        // there how to read the file.
        const wxString key = qvl_settings::make_key(media_path(folder));
        settings->set_string("/media/mediafilesettings/" + key, "internal_externalcodec",
                             "read_as_img_sequence");
        return manager->open_media(media_path(folder + "/shot0001.png"), false, false);
    }

    // A clip that plays the medium.
    qvl_ptr<qvl_clip> play(qvl_cached_media& medium)
    {
        qvl_ptr<qvl_clip> clip(new qvl_clip);
        clip->set_media(&medium);
        // Setting the clip's medium is only half of the link: the medium must also know its
        // consumer, since it keeps a texture for each clip and resets the clips' modes when the
        // cache completes.
        medium.set_consumer(true, clip);
        clips.push_back(clip);
        return clip;
    }

    // Runs the main thread's frame steps until the condition holds (30 s at most).
    template <class Condition>
    bool frames_until(Condition condition)
    {
        // A steady clock keeps the limit unaffected by changes to the system time. The condition
        // is checked once more at the end, so one met in the last step still counts.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
        while (!condition() && std::chrono::steady_clock::now() < end) {
            manager->update();
            wxMilliSleep(10);
        }
        return condition();
    }

    GLuint texture_of(qvl_cached_media& medium, const qvl_ptr<qvl_clip>& clip, uint32_t frame)
    {
        // Starts from the black texture, which remains the result if the medium assigns none.
        GLuint texture = black_texture;
        medium.get_texture(texture, clip.get(), frame);
        return texture;
    }

    void TearDown() override
    {
        // The consumer is removed while the clip can still name its medium; after
        // set_media(nullptr) there would be no way to find it.
        for (const qvl_ptr<qvl_clip>& clip : clips) {
            if (qvl_cached_media* medium = clip->get_media())
                medium->set_consumer(false, clip);
            clip->set_media(nullptr); // the medium goes with the media manager first
            qvl_widgetregistry::instance()->queue_delete(clip);
        }
    }

    qvl_osc osc;
    qvl_editor editor;
    std::vector<qvl_ptr<qvl_clip>> clips;
};

} // namespace

TEST_F(cached_play, frames_come_from_the_dxt_chunks_once_the_cache_is_complete)
{
    settings->set_int("/compression/", "quality", 0);
    qvl_cached_media* medium = open_shots("shots");
    ASSERT_NE(medium, nullptr);
    EXPECT_FALSE(medium->cache_complete);
    const qvl_ptr<qvl_clip> first = play(*medium);
    const qvl_ptr<qvl_clip> second = play(*medium);
    EXPECT_TRUE(medium->awaiting_first_frame());
    // Before the cache is complete the frame is decoded from its picture file, so the colour must
    // match exactly, with tolerance 0.
    EXPECT_TRUE(shows(texture_of(*medium, first, 2), colour(3), 0));
    EXPECT_FALSE(medium->awaiting_first_frame());
    EXPECT_EQ(medium->get_frame_buffer(2)->get_format(), GL_BGRA);

    // Both clips leave the loop mode, so that the return to it shows they were restarted on
    // completion.
    first->set_mode_by_name("oneshot");
    second->set_mode_by_name("bounce");

    manager->compressor->enqueue_chunk(medium, 0);
    ASSERT_TRUE(frames_until([&] { return medium->cache_complete.load(); }));
    EXPECT_EQ(first->get_mode_name(), "loop") << "the clips start again";
    EXPECT_EQ(second->get_mode_name(), "loop");
    first->set_mode_by_name("oneshot");
    // Reporting completion again is no change of state and must not restart clips that the user
    // has since set differently.
    medium->set_cache_complete(true);
    EXPECT_EQ(first->get_mode_name(), "oneshot") << "once only";
    // Completion alone does not fill the frames: further steps are needed until the loader has
    // replaced the decoded pixels of all ten with chunk data.
    ASSERT_TRUE(frames_until([&] {
        for (uint32_t i = 0; i < cached_frames; ++i)
            if (medium->get_frame_buffer(i)->get_format() != GL_COMPRESSED_RGB_S3TC_DXT1_EXT)
                return false;
        return true;
    })) << "every frame from the chunk";

    // Each clip has a texture of its own, so two clips on different frames do not overwrite each
    // other.
    const GLuint own_first = texture_of(*medium, first, 3);
    const GLuint own_second = texture_of(*medium, second, 8);
    EXPECT_NE(own_first, own_second);
    EXPECT_TRUE(shows(own_first, colour(4), dxt_error));
    EXPECT_TRUE(shows(own_second, colour(9), dxt_error));
    EXPECT_FALSE(shows(own_first, colour(9), dxt_error));
    // A second frame for the same clip within one step gets a separate texture, because the clip's
    // own one may already be in use for frame 3.
    const GLuint per_frame = texture_of(*medium, first, 5);
    EXPECT_NE(per_frame, own_first);
    EXPECT_TRUE(shows(per_frame, colour(6), dxt_error));
    EXPECT_TRUE(shows(own_second, colour(9), dxt_error)) << "the other clip keeps its frame";

    manager->update(); // per-frame textures go back to the pool
    medium->set_consumer(false, first);
    const auto dxt1_texture = [] {
        return acquire_texture(cached_side, cached_side, texture_tag_kept, texture_kind_dxt1,
                               GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    };
    std::set<GLuint> free_ones;
    // Takes textures out of the pool until it yields 0, repeats one or four are collected. The
    // limit matters because a pool may go on creating new textures once the free ones are used up.
    for (GLuint t = dxt1_texture(); t != 0 && free_ones.insert(t).second && free_ones.size() < 4;)
        t = dxt1_texture();
    EXPECT_EQ(free_ones.count(own_first), 1u) << "the removed clip's texture is free again";
    EXPECT_EQ(free_ones.count(own_second), 0u) << "the other clip still holds its own";
}

TEST_F(cached_play, completion_keeps_frames_already_read_from_a_chunk)
{
    qvl_cached_media* medium = open_shots("early");
    ASSERT_NE(medium, nullptr);
    // Fills all frames with decoded pixels first, so the chunk data has something to replace.
    for (uint32_t i = 0; i < cached_frames; ++i)
        medium->load_frame(i, 0);
    manager->compressor->enqueue_chunk(medium, 0);
    const wxString chunk = chunk_file_name(medium->cache_folder, *medium, 0);
    // The compressor has written the chunk; the main thread has not heard
    // yet that the cache is complete, and the cache loader reads the chunk.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    // Sleeps without calling the manager's update, unlike frames_until, because an update would
    // deliver the news of completion and end the state under test.
    while (!wxFileName::FileExists(chunk) && std::chrono::steady_clock::now() < end)
        wxMilliSleep(10);
    EXPECT_FALSE(medium->cache_complete);
    ASSERT_TRUE(read_chunk(medium, 0));
    // Completion may discard decoded pixels, but not frames that already hold chunk data.
    medium->set_cache_complete(true);
    for (uint32_t i = 0; i < cached_frames; ++i)
        EXPECT_EQ(medium->get_frame_buffer(i)->get_format(), GL_COMPRESSED_RGB_S3TC_DXT1_EXT) << i;
    const qvl_ptr<qvl_clip> clip = play(*medium);
    EXPECT_TRUE(shows(texture_of(*medium, clip, 6), colour(7), dxt_error));
}

TEST_F(cached_play, the_cache_check_finds_every_chunk_file)
{
    // Chunks start at every 50th frame: 120 frames need those at 0, 50 and 100, and 50 frames need
    // one, while frame 51 already calls for a second.
    const struct {
        uint32_t frames;
        std::vector<int64_t> present;
        bool complete;
    } cases[] = {
        {120, {0, 50, 100}, true},
        {120, {0, 100}, false},
        {120, {}, false},
        {50, {0}, true},
        {51, {0}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        auto* medium = add_medium(std::make_unique<qvl_test_medium>(8, 8, c.frames),
                                  "check" + std::to_string(n++) + "/walk_0001.png");
        for (int64_t start : c.present)
            write_file(chunk_file_name(medium->cache_folder, *medium, start), {1});
        // Starts from the opposite answer, so the check has to set the flag itself. The one-byte
        // files are enough because it looks for their presence, not their content.
        medium->set_cache_complete(!c.complete);
        // The return value is true even for an incomplete cache; the finding itself is in
        // cache_complete.
        EXPECT_TRUE(check_media_cache(*medium));
        EXPECT_EQ(medium->cache_complete, c.complete);
    }
}

TEST_F(cached_play, a_sequence_with_its_chunks_opens_complete)
{
    qvl_cached_media* medium = open_shots("built");
    ASSERT_NE(medium, nullptr);
    EXPECT_FALSE(medium->cache_complete);
    manager->compressor->enqueue_chunk(medium, 0);
    ASSERT_TRUE(frames_until([&] { return medium->cache_complete.load(); }));

    // A second medium on the same files, opened after the chunk is on disk, must find it during
    // open and needs no compressor.
    qvl_cachedpicturefolder again;
    ASSERT_TRUE(again.open(medium->file_name)) << again.error_text;
    EXPECT_TRUE(again.cache_complete);
    again.load_frame(4, 0);
    EXPECT_EQ(again.get_frame_buffer(4)->get_length(), 0) << "nothing decoded from the files";
}

TEST_F(cached_play, dxt_frames_of_sides_that_are_no_multiple_of_four_show_their_colours)
{
    // DXT works in blocks of 4 x 4 pixels, so partial blocks round up: side 13 takes 4 x 4 blocks
    // and side 2 a single one.
    for (int side : {10, 6, 2, 13}) {
        SCOPED_TRACE(side);
        qvl_cached_media* medium = open_shots("sides" + std::to_string(side), side);
        ASSERT_NE(medium, nullptr);
        manager->compressor->enqueue_chunk(medium, 0);
        ASSERT_TRUE(frames_until([&] { return medium->cache_complete.load(); }));
        // Attaches the chunk directly, so the textures below come from DXT data without waiting
        // for the loader.
        ASSERT_TRUE(read_chunk(medium, 0));
        const qvl_ptr<qvl_clip> clip = play(*medium);
        for (int k : {1, 6, 10}) {
            const GLuint texture = texture_of(*medium, clip, uint32_t(k - 1));
            // An upload whose byte count does not fit its size raises a GL error, which is caught
            // here before the colours are compared.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            EXPECT_TRUE(shows(texture, colour(k), dxt_error, side)) << "frame " << k - 1;
        }
    }
}
