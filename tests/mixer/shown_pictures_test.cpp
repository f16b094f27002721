// Clips of a picture at the size bound on every layer of a track: each
// clip's pass over it takes a texture of the picture's size, so that the
// pictures shown reach their bound on memory after a few clips. The real
// picture file is decoded and drawn through the real passes.
#include "tests/mixer/qvl_effects_test.h"

#include "core/qvl_globals.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"
#include "media/qvl_effectsmanager.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_track.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int bound_width = 8192;
constexpr int bound_height = 4352;
// The sides of the pool's textures for such a picture: powers of two.
constexpr int64_t texture_side = 8192;
const qvl_rgba picture_colour{200, 100, 40, 255};
constexpr int frames_after_the_refusal = 3;
// A texture made aside that no clip asks for.
constexpr int marker_side = 4096;
constexpr int64_t marker_bytes = int64_t(marker_side) * marker_side * 4;

class shown_pictures_test : public qvl_effects_test {
protected:
    void SetUp() override
    {
        qvl_effects_test::SetUp();
        write_pack("0-No-Effect.fxpack", pass_through_source);
        scan();
    }

    // A picture of bound_width x bound_height pixels of one colour.
    wxString write_bound_picture()
    {
        static_assert(int64_t(bound_width) * bound_height == qvl_picture_reader::largest_picture_pixels);
        std::vector<unsigned char> pixels(size_t(bound_width) * bound_height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = picture_colour[2];
            pixels[i + 1] = picture_colour[1];
            pixels[i + 2] = picture_colour[0];
            pixels[i + 3] = picture_colour[3];
        }
        const wxString path = wxString::FromUTF8(resources->folder() + "/bound.png");
        EXPECT_TRUE(save_png(bound_width, bound_height, pixels.data(), path, 4));
        return path;
    }

    // Clips of the picture file on every layer of the track.
    void fill_track(int index, qvl_cached_media* picture)
    {
        for (int slot = 0; slot < qvl_track::slot_count(); ++slot) {
            qvl_clip* clip = new qvl_clip;
            clip->set_media(picture);
            clips.emplace_back(clip);
            ASSERT_TRUE(track(index).add_layer(clips.back(), slot));
        }
    }

    // A frame step of the media and the clips of the tracks.
    void step_frame()
    {
        ++frame_counter;
        media_manager->update();
        update_clips();
    }

    // The pixel at (10, 10) of the texture.
    static qvl_rgba pixel_of(GLuint texture)
    {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        qvl_rgba pixel{};
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixel;
    }
};

// How long a picture at the size bound may take to decode and show.
constexpr int bound_picture_wait_ms = 5 * qvl_wait_limit_ms;

} // namespace

// The clips' pass textures are made aside, those of the clips waiting for
// them counted in the bound on memory; the clips within the bound show the
// picture, the others black, the log names the picture once, and the frames
// go on.
TEST_F(shown_pictures_test, clips_of_a_picture_at_the_size_bound_show_it_until_the_bound_on_memory)
{
    const wxString path = write_bound_picture();
    const qvl_recorded_log log;
    qvl_cached_media* picture = media_manager->open_media(path, false, false);
    ASSERT_NE(picture, nullptr);
    fill_track(0, picture);
    const std::string refusal = "not showing " + path.utf8_string() + " -- ";
    // The picture holds its compressed pixels and their texture; every clip
    // a pass texture of four bytes a pixel.
    const int64_t picture_bytes = int64_t(bound_width) * bound_height + texture_side * texture_side;
    const int64_t pass_bytes = texture_side * texture_side * 4;
    const int64_t shown_clips = (qvl_picture_reader::loaded_pictures_bytes - picture_bytes) / pass_bytes;
    ASSERT_LT(shown_clips, qvl_track::slot_count());
    const auto shown = [&] {
        return std::count_if(clips.begin(), clips.end(),
                             [](const qvl_ptr<qvl_clip>& clip) { return clip->output_texture() != black_texture; });
    };
    const auto step_within_the_bound = [&] {
        step_frame();
        EXPECT_LE(texture_bytes, qvl_picture_reader::loaded_pictures_bytes) << "frame " << frame_counter;
    };
    // Until the picture is decoded, the clips beyond the bound are refused
    // and those within it show the picture, and a few frames more. A
    // sanitizer build on a busy machine decodes the picture in minutes.
    ASSERT_TRUE(qvl_run_events_until(
        [&] {
            step_within_the_bound();
            return logged(log.texts(), refusal) > 0 && shown() >= shown_clips;
        },
        bound_picture_wait_ms));
    for (int frame = 0; frame < frames_after_the_refusal; ++frame)
        step_within_the_bound();
    EXPECT_EQ(logged(log.texts(), refusal), 1u) << ::testing::PrintToString(log.texts());
    for (const qvl_ptr<qvl_clip>& clip : clips)
        if (clip->output_texture() != black_texture)
            EXPECT_TRUE(colours_near(picture_colour, pixel_of(clip->output_texture()), 8));
    EXPECT_EQ(shown(), shown_clips);
    // Textures are made aside in turn: once one asked for now came, all that
    // the clips asked for did, and the clips asked for no more than the bound.
    ASSERT_TRUE(qvl_run_events_until([] { return textures_at_hand(marker_side, marker_side, texture_kind_plain, GL_BGRA, 1); }));
    EXPECT_LE(texture_bytes - marker_bytes, qvl_picture_reader::loaded_pictures_bytes);
}

// A show played on the first track after the second, now faded out, took
// the memory of the pictures shown with passes over a picture at the size
// bound: a clip of that picture on the first track shows it, the faded
// track's clips giving their memory back to the track whose fader is up
// (the memory they leave is less than one pass over the picture).
TEST_F(shown_pictures_test, a_track_faded_out_leaves_the_memory_of_the_pictures_shown_to_the_track_shown)
{
    qvl_cached_media* bound = media_manager->open_media(write_bound_picture(), false, false);
    ASSERT_NE(bound, nullptr);
    fill_track(1, bound);
    track(0).set_value_no_partner(0.0f);
    track(1).set_value_no_partner(1.0f);
    qvl_render render;
    constexpr int window_side = 64;
    const auto frame = [this, &render] {
        media_manager->update();
        qvl_offscreen_target window(window_side, window_side);
        window.bind();
        render.draw();
        qvl_framebufferobject::unbind();
        ++frame_counter;
    };
    const qvl_recorded_log log;
    ASSERT_TRUE(qvl_run_events_until(
        [&] {
            frame();
            return logged(log.texts(), "not showing ") > 0;
        },
        bound_picture_wait_ms))
        << "the faded track's clips took all the memory they may";
    qvl_clip* clip = new qvl_clip;
    clip->set_media(bound);
    clips.emplace_back(clip);
    ASSERT_TRUE(track(0).add_layer(clips.back(), 0));
    track(1).set_value_no_partner(0.0f);
    track(0).set_value_no_partner(1.0f);
    EXPECT_TRUE(qvl_run_events_until([&] {
        frame();
        return clips.back()->output_texture() != black_texture &&
               colours_near(picture_colour, pixel_of(clips.back()->output_texture()), 8);
    })) << "the picture on the track shown";
}
