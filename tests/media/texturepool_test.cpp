#include "tests/support/qvl_gl_test.h"

#include "core/qvl_kept_memory.h"
#include "core/qvl_settings.h"
#include "media/qvl_mediamanager.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr qvl_rgba opaque_black{0, 0, 0, 255};

class texture_pool : public qvl_gl_test {
protected:
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    std::unique_ptr<qvl_mediamanager> manager{new qvl_mediamanager};
};

GLint level_parameter(GLuint texture, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    return value;
}

GLint texture_parameter(GLuint texture, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// A side of a texture too large to make in a frame step (64 MB of four bytes
// a texel), and one made where it is asked for.
constexpr int aside_side = 4096;
constexpr int at_once_side = 2048;
constexpr int64_t aside_bytes = int64_t(aside_side) * aside_side * 4;

// Asks until count textures of the large side are at hand; false when they
// did not come in a minute.
bool wait_until_at_hand(int count, GLenum format = GL_RGBA, int side = aside_side)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!textures_at_hand(side, side, texture_kind_plain, format, count)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST_F(texture_pool, rounds_up_and_reuses_a_released_texture_of_the_same_kind_and_format)
{
    GLuint texture = acquire_texture(640, 480, texture_tag_kept, texture_kind_plain, GL_RGBA);
    EXPECT_EQ(level_parameter(texture, GL_TEXTURE_WIDTH), 1024);
    EXPECT_EQ(level_parameter(texture, GL_TEXTURE_HEIGHT), 512);
    const GLuint first = texture;
    release_texture(texture);
    EXPECT_EQ(texture, 0u);
    EXPECT_NE(acquire_texture(1000, 300, texture_tag_kept, texture_kind_plain, GL_BGRA), first);
    EXPECT_NE(acquire_texture(1000, 300, texture_tag_kept, texture_kind_dxt1, GL_RGBA), first);
    EXPECT_EQ(acquire_texture(1000, 300, texture_tag_kept, texture_kind_plain, GL_RGBA), first);
}

TEST_F(texture_pool, reuses_the_lower_free_id_first)
{
    GLuint a = acquire_texture(64, 64, texture_tag_kept, texture_kind_plain, GL_RGBA);
    GLuint b = acquire_texture(64, 64, texture_tag_kept, texture_kind_plain, GL_RGBA);
    const GLuint lower = std::min(a, b);
    const GLuint higher = std::max(a, b);
    release_texture(higher == a ? a : b); // the higher one goes back first
    release_texture(lower == a ? a : b);
    EXPECT_EQ(acquire_texture(50, 50, texture_tag_kept, texture_kind_plain, GL_RGBA), lower);
    EXPECT_EQ(acquire_texture(50, 50, texture_tag_kept, texture_kind_plain, GL_RGBA), higher);
}

TEST_F(texture_pool, frame_textures_return_at_the_media_update_kept_ones_do_not)
{
    const GLuint frame = acquire_texture(32, 32, texture_tag_frame, texture_kind_plain, GL_RGBA);
    const GLuint kept = acquire_texture(32, 32, texture_tag_kept, texture_kind_plain, GL_RGBA);
    EXPECT_NE(acquire_texture(32, 32, texture_tag_frame, texture_kind_plain, GL_RGBA), frame);
    manager->update();
    const GLuint again = acquire_texture(32, 32, texture_tag_kept, texture_kind_plain, GL_RGBA);
    EXPECT_EQ(again, frame);
    const GLuint next = acquire_texture(32, 32, texture_tag_kept, texture_kind_plain, GL_RGBA);
    EXPECT_NE(next, kept);
}

TEST_F(texture_pool, temporary_textures_return_after_an_effect_pass)
{
    const GLuint temporary =
        acquire_texture(16, 16, texture_tag_released, texture_kind_plain, GL_RGBA);
    recycle_temporary_textures();
    EXPECT_EQ(acquire_texture(16, 16, texture_tag_kept, texture_kind_plain, GL_RGBA), temporary);
}

TEST_F(texture_pool, purge_deletes_released_and_recycled_textures_and_counts_their_bytes)
{
    GLuint released = acquire_texture(256, 256, texture_tag_kept, texture_kind_plain, GL_RGB);
    acquire_texture(128, 64, texture_tag_frame, texture_kind_dxt5, GL_RGBA);
    const GLuint kept = acquire_texture(64, 64, texture_tag_kept, texture_kind_plain, GL_BGRA);
    const GLuint released_id = released;
    release_texture(released);
    manager->update();
    const int64_t before = texture_bytes;
    purge_free_textures();
    EXPECT_EQ(before - texture_bytes, 256 * 256 * 3 + 128 * 64);
    EXPECT_FALSE(glIsTexture(released_id));
    EXPECT_TRUE(glIsTexture(kept));
    EXPECT_TRUE(glIsTexture(black_texture));
    EXPECT_EQ(texture_bytes, 64 * 64 * 4 + 1 * 1 * 3);
}

// A picture's texture given back by a load goes at the housekeeping once
// nobody took it again for three seconds of the clock; one taken again in
// the meantime stays, and so does one still handed out.
TEST_F(texture_pool, housekeeping_deletes_free_textures_nobody_took_again_for_three_seconds)
{
    global_clock = 10000;
    GLuint given_back = acquire_texture(1024, 1024, texture_tag_kept, texture_kind_plain, GL_RGBA);
    GLuint taken_again = acquire_texture(512, 512, texture_tag_kept, texture_kind_plain, GL_RGBA);
    const GLuint held = acquire_texture(256, 256, texture_tag_kept, texture_kind_plain, GL_RGBA);
    const GLuint given_back_id = given_back;
    release_texture(given_back);
    release_texture(taken_again);
    global_clock = 12000;
    taken_again = acquire_texture(512, 512, texture_tag_kept, texture_kind_plain, GL_RGBA);
    release_texture(taken_again);
    global_clock = 13000;
    manager->housekeeping();
    EXPECT_TRUE(glIsTexture(given_back_id)) << "free for 3 s, not more";
    global_clock = 14001;
    manager->housekeeping();
    EXPECT_FALSE(glIsTexture(given_back_id));
    EXPECT_EQ(texture_bytes, 512 * 512 * 4 + 256 * 256 * 4 + 1 * 1 * 3) << "the one given back at 12 s and the held one stay";
    global_clock = 15001;
    manager->housekeeping();
    EXPECT_EQ(texture_bytes, 256 * 256 * 4 + 1 * 1 * 3);
    EXPECT_TRUE(glIsTexture(held));
}

TEST_F(texture_pool, free_all_empties_both_pools)
{
    acquire_texture(16, 16, texture_tag_kept, texture_kind_plain, GL_RGBA);
    GLuint released = acquire_texture(16, 16, texture_tag_kept, texture_kind_plain, GL_RGBA);
    release_texture(released);
    free_all_textures();
    EXPECT_EQ(texture_bytes, 0);
}

TEST(dxt_image_size, counts_blocks_of_the_compressed_formats)
{
    struct size_case {
        int width, height;
        GLenum format;
        int bytes;
    };
    const size_case cases[] = {
        {1, 1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8},
        {1, 1, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16},
        {5, 5, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 32},
        {5, 5, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 32},
        {8, 4, GL_RGB_S3TC, 16},
        {8, 4, GL_RGBA4_S3TC, 32},
        {100, 60, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 6000},
        {100, 60, GL_RGBA, 0},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " " << c.format);
        EXPECT_EQ(dxt_image_size(c.width, c.height, 1, c.format), c.bytes);
    }
}

TEST_F(texture_pool, release_of_a_foreign_id_leaves_the_variable)
{
    GLuint foreign = 0;
    glGenTextures(1, &foreign);
    GLuint variable = foreign;
    release_texture(variable);
    EXPECT_EQ(variable, foreign);
    glDeleteTextures(1, &foreign);
}

TEST_F(texture_pool, released_black_texture_clears_the_variable_and_still_samples_black)
{
    GLuint variable = black_texture;
    ASSERT_NE(variable, 0u);
    release_texture(variable);
    EXPECT_EQ(variable, 0u);
    // A 1 x 1 RGB request must not get the black texture back.
    EXPECT_NE(acquire_texture(1, 1, texture_tag_kept, texture_kind_plain, GL_RGB), black_texture);
    qvl_offscreen_target target(8, 8);
    qvl_draw_texture(black_texture, target);
    EXPECT_EQ(target.pixel(4, 4), opaque_black);
}

TEST_F(texture_pool, knows_the_format_of_its_textures)
{
    const GLuint bgra = acquire_texture(8, 8, texture_tag_kept, texture_kind_plain, GL_BGRA);
    const GLuint rgb = acquire_texture(8, 8, texture_tag_kept, texture_kind_plain, GL_RGB);
    EXPECT_TRUE(texture_has_format(bgra, GL_BGRA));
    EXPECT_TRUE(texture_has_format(bgra, texture_format_bgra));
    EXPECT_FALSE(texture_has_format(bgra, GL_RGBA));
    EXPECT_TRUE(texture_has_format(rgb, GL_RGB));
    EXPECT_FALSE(texture_has_format(rgb, texture_format_bgra));
    EXPECT_FALSE(texture_has_format(12345, GL_RGB));
}

TEST_F(texture_pool, filter_setting_applies_to_textures_made_after_it)
{
    const GLuint before = acquire_texture(8, 8, texture_tag_kept, texture_kind_plain, GL_RGBA);
    settings->set_int("/performance/", "perf_render_nearest_or_linear", 1);
    const GLuint after = acquire_texture(8, 8, texture_tag_kept, texture_kind_plain, GL_RGBA);
    EXPECT_EQ(texture_parameter(before, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texture_parameter(after, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(after, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(texture_pool, memory_level_follows_the_fixed_budget)
{
    int level = -1;
    double budget = 0;
    int64_t total = -1;
    manager->memory_level(level, budget, total);
    EXPECT_EQ(budget, 512.0 * (1 << 20));
    EXPECT_EQ(total, texture_bytes);
    EXPECT_EQ(level, 0);
}

// A texture too large to make in a frame step is made on a thread of its own:
// not at hand when first asked for, and nothing made on the asking thread; it
// comes into the free pool later, black and filtered as set, and is asked
// for once however often the question comes before it; acquire_texture then
// hands it out without making another.
TEST_F(texture_pool, a_large_texture_is_made_on_a_thread_of_its_own_once_and_comes_black_into_the_free_pool)
{
    ASSERT_TRUE(texture_made_aside(aside_side, aside_side - 1, texture_kind_plain, GL_RGBA));
    EXPECT_FALSE(texture_made_aside(at_once_side, at_once_side, texture_kind_plain, GL_RGBA));
    EXPECT_TRUE(textures_at_hand(at_once_side, at_once_side, texture_kind_plain, GL_RGBA, 3));
    settings->set_int("/performance/", "perf_render_nearest_or_linear", 1);
    const int64_t before = texture_bytes;
    EXPECT_FALSE(textures_at_hand(aside_side, aside_side - 1, texture_kind_plain, GL_RGBA, 1));
    EXPECT_FALSE(textures_at_hand(aside_side, aside_side, texture_kind_plain, GL_RGBA, 1));
    EXPECT_EQ(texture_bytes, before);
    // They are made in turn: once one asked for later came, those before did.
    ASSERT_TRUE(wait_until_at_hand(1, GL_BGRA));
    EXPECT_TRUE(textures_at_hand(aside_side, aside_side, texture_kind_plain, GL_RGBA, 1));
    EXPECT_EQ(texture_bytes - before, 2 * aside_bytes) << "one of each asked for, one of each made";

    const GLuint made = acquire_texture(aside_side - 100, aside_side, texture_tag_frame, texture_kind_plain, GL_RGBA);
    EXPECT_EQ(texture_bytes - before, 2 * aside_bytes) << "handed out, not made again";
    EXPECT_EQ(level_parameter(made, GL_TEXTURE_WIDTH), aside_side);
    EXPECT_EQ(texture_parameter(made, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    std::vector<uint8_t> texels(size_t(aside_bytes), 0xff);
    glBindTexture(GL_TEXTURE_2D, made);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t texel) { return texel == 0; }));

    EXPECT_FALSE(textures_at_hand(aside_side, aside_side, texture_kind_plain, GL_RGBA, 1)) << "the one there is taken";
    manager->update();
    EXPECT_TRUE(textures_at_hand(aside_side, aside_side, texture_kind_plain, GL_RGBA, 1)) << "back at the next frame";
}

// The largest texture the pool makes (8192 x 8192, 256 MB) takes its memory
// from the kernel before the renderer is held, however slow the kernel is to
// hand it out: the main thread, which waits for the renderer in every frame
// step, never waits for the pages. The log names a texture that took them
// while it held the renderer.
TEST_F(texture_pool, the_largest_texture_takes_its_memory_before_it_holds_the_renderer)
{
    if (!qvl_kept_memory::kept())
        GTEST_SKIP() << "a sanitizer's allocator keeps memory its own way";
    constexpr int largest_side = 8192;
    qvl_recorded_log log;
    for (const GLenum format : {GL_RGBA, GL_BGRA}) {
        ASSERT_TRUE(wait_until_at_hand(1, format, largest_side));
        for (const auto& line : log.texts())
            EXPECT_EQ(line.find("pages of fresh memory"), std::string::npos) << line;
        purge_free_textures();
    }
}

// Freeing every texture ends the thread at the texture it makes and deletes
// what it made; the next question starts it again.
TEST_F(texture_pool, free_all_ends_the_thread_at_the_texture_it_makes_and_textures_can_be_asked_again)
{
    EXPECT_FALSE(textures_at_hand(aside_side, aside_side, texture_kind_plain, GL_RGBA, 2));
    free_all_textures();
    EXPECT_EQ(texture_bytes, 0);
    ASSERT_TRUE(wait_until_at_hand(2));
    EXPECT_EQ(texture_bytes, 2 * aside_bytes);
}

// Under memory pressure every frame step deletes the free textures: one made
// aside still reaches the clip that asked for it, which takes it at once,
// wherever in the frame it came.
TEST_F(texture_pool, a_texture_made_on_a_thread_reaches_its_asker_under_memory_pressure)
{
    settings->set_int("/memory/fixed/", "amount", 1);
    acquire_texture(512, 512, texture_tag_kept, texture_kind_plain, GL_RGBA); // 1 MB held
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool at_hand = false;
    while (!at_hand && std::chrono::steady_clock::now() < deadline) {
        manager->update();
        int level = 0;
        double budget = 0;
        int64_t total = 0;
        manager->memory_level(level, budget, total);
        ASSERT_GE(level, 2) << "under pressure";
        at_hand = textures_at_hand(aside_side, aside_side, texture_kind_plain, GL_RGBA, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(at_hand);
}
