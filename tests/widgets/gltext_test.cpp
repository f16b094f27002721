/*
 * Tests the text renderer by drawing labels into an offscreen target and reading the pixels back.
 * The usual path is drawn(), which clears, draws one label and scans: the result holds the pixels
 * that differ from the background, with their bounds, colours and a mask. The tests compare such
 * results with the label's box, with one another, and with the renderer's count of cached texts.
 * White and grey labels are expected in the cache, red ones are not. The renderer is shared by use
 * count, and the fixture holds one use throughout a test.
 */
#include "app/qvl_neighbour_services.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_widget_services.h"

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace {

// Corners in window pixels, y upwards. within() takes x2 and y2 as the first column and row
// outside.
struct box {
    int x1, y1, x2, y2;
};

// The pixels a drawing changed: their bounds and colours.
struct lit_pixels {
    int count = 0;
    // The start values lie beyond any pixel, so the first one found sets all four bounds.
    int left = INT_MAX, right = INT_MIN, bottom = INT_MAX, top = INT_MIN;
    std::set<qvl_rgba> colours;
    // One entry per pixel, row by row from the bottom: y * width + x.
    std::vector<bool> mask;

    // A drawing that changed nothing passes too, because its bounds are still INT_MAX and INT_MIN;
    // a test has to check separately that something was drawn.
    bool within(const box& b) const
    {
        return left >= b.x1 && right < b.x2 && bottom >= b.y1 && top < b.y2;
    }
};

constexpr qvl_color white{1, 1, 1, 1};
constexpr qvl_color mid_grey{0.5f, 0.5f, 0.5f, 1};
constexpr qvl_color light_grey{0.8f, 0.8f, 0.8f, 1};
constexpr qvl_color red{1, 0, 0, 1};

// Draws labels into an offscreen target cleared to a dark blue, in window
// pixels with the raster position at the box's lower-left corner.
class gltext_test : public qvl_gl_test {
protected:
    void SetUp() override
    {
        qvl_gl_test::SetUp();
        target_ = std::make_unique<qvl_offscreen_target>(width, height);
        clear();
    }

    void clear()
    {
        target_->bind();
        glClearColor(0.1f, 0.2f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel, with the origin at the lower left.
        gluOrtho2D(0, width, 0, height);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    void draw(const wxString& label, unsigned size, int alignment, const box& b, const qvl_color& colour)
    {
        // Colour before position: OpenGL takes the raster colour from the current colour at the
        // moment the raster position is set, so a colour set afterwards would not apply to it.
        gl_set_color(colour);
        glWindowPos2i(b.x1, b.y1);
        text->draw_label(label, size, alignment, b.x1, b.y1, b.x2, b.y2);
    }

    // Starts from a cleared target, whereas draw alone adds to what is already there.
    lit_pixels drawn(const wxString& label, unsigned size, int alignment, const box& b, const qvl_color& colour)
    {
        clear();
        draw(label, size, alignment, b, colour);
        return scan();
    }

    lit_pixels scan()
    {
        std::vector<qvl_rgba> pixels(width * height);
        target_->bind();
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const qvl_rgba background = pixels.back(); // the top right corner stays clear
        lit_pixels lit;
        lit.mask.resize(pixels.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const qvl_rgba& p = pixels[y * width + x];
                if (p == background)
                    continue;
                lit.mask[y * width + x] = true;
                ++lit.count;
                lit.left = std::min(lit.left, x);
                lit.right = std::max(lit.right, x);
                lit.bottom = std::min(lit.bottom, y);
                lit.top = std::max(lit.top, y);
                lit.colours.insert(p);
            }
        }
        return lit;
    }

    static constexpr int width = 320;
    static constexpr int height = 96;
    qvl_temp_resources resources;
    // Declared after resources, and so released before them. Holding a use through the test keeps
    // the cache between draws.
    qvl_use<qvl_gltext> text;

private:
    std::unique_ptr<qvl_offscreen_target> target_;
};

} // namespace

TEST_F(gltext_test, labels_leave_pixels_in_their_colour_inside_the_box_and_none_outside)
{
    const box b{40, 20, 260, 50};
    const struct {
        const char* label;
        unsigned size;
        int alignment;
        qvl_color colour;
    } cases[] = {
        {"Quorvelle", 14, 0, white},   {"Quorvelle", 14, 1, mid_grey}, {"Quorvelle", 14, 2, red},
        {"Layer 12 opacity", 11, 1, light_grey}, {"gjpqy|QW", 16, 0, white}, {"Qy", 24, 1, red},
    };
    // The last check in numbers, for size 14 in this box 30 high: centring raises the text by (30
    // - 14) / 2 = 8, so no pixel may lie above row 20 + 8 + 14 = 42.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " size " << c.size << " alignment " << c.alignment);
        const lit_pixels lit = drawn(c.label, c.size, c.alignment, b, c.colour);
        EXPECT_GT(lit.count, 10);
        EXPECT_TRUE(lit.within(b)) << lit.left << ".." << lit.right << " x " << lit.bottom << ".." << lit.top;
        // No anti-aliasing: every changed pixel is the text colour itself.
        EXPECT_EQ(lit.colours, std::set<qvl_rgba>{rgba(c.colour)});
        // At most size rows above the raster position moved up by the centring.
        EXPECT_LE(lit.top, b.y1 + (b.y2 - b.y1 - static_cast<int>(c.size)) / 2 + static_cast<int>(c.size));
    }
}

TEST_F(gltext_test, alignment_moves_the_text_by_the_estimated_width)
{
    // 10 characters at size 12: estimated 60 pixels wide, so in a box 100
    // wide the left text starts 2 pixels in, the centred one 20, the right one
    // 36; a box 20 high raises the text by 4.
    const wxString label = "illicit il";
    const box wide{40, 20, 140, 40};
    const int left = drawn(label, 12, 0, wide, white).left;
    // The difference of the two starts, 20 - 2. The right-aligned text on the next line gives 36 -
    // 2, its start being 100 - 60 - 4.
    EXPECT_EQ(drawn(label, 12, 1, wide, white).left - left, 18);
    EXPECT_EQ(drawn(label, 12, 2, wide, white).left - left, 34);
    // An alignment other than 0, 1 and 2, here 7, is treated as left.
    EXPECT_EQ(drawn(label, 12, 7, wide, white).left, left);

    const box flat{40, 20, 140, 20};
    // A box without height gets no centring, while one 20 high raises the text by (20 - 12) / 2 =
    // 4.
    EXPECT_EQ(drawn(label, 12, 0, wide, white).bottom - drawn(label, 12, 0, flat, white).bottom, 4);
    const box empty{40, 20, 40, 20}; // as the frame-rate overlay passes it
    EXPECT_EQ(drawn(label, 12, 0, empty, white).left, left);

    // A label wider than its box starts 2 pixels in whatever the alignment.
    const box narrow{40, 20, 90, 40};
    for (int alignment : {0, 1, 2})
        EXPECT_EQ(drawn(label, 12, alignment, narrow, white).left, left) << "alignment " << alignment;
}

TEST_F(gltext_test, grey_texts_are_cached_apart_by_size_and_colour)
{
    const box b{20, 20, 300, 80};
    const lit_pixels small_mid = drawn("Cache", 11, 0, b, mid_grey);
    EXPECT_EQ(text->cached_texts(), 1u);

    const lit_pixels large_light = drawn("Cache", 20, 0, b, light_grey);
    EXPECT_EQ(large_light.colours, std::set<qvl_rgba>{rgba(light_grey)});
    EXPECT_GT(large_light.top - large_light.bottom, small_mid.top - small_mid.bottom);
    EXPECT_EQ(text->cached_texts(), 2u);

    const lit_pixels small_light = drawn("Cache", 11, 0, b, light_grey);
    EXPECT_EQ(small_light.colours, std::set<qvl_rgba>{rgba(light_grey)});
    // The same text and size set the same pixels, yet the other colour makes this a third entry.
    EXPECT_EQ(small_light.mask, small_mid.mask);
    EXPECT_EQ(text->cached_texts(), 3u);

    // Replayed from its list: the same pixels as the first time.
    const lit_pixels replayed = drawn("Cache", 11, 0, b, mid_grey);
    EXPECT_EQ(replayed.mask, small_mid.mask);
    EXPECT_EQ(replayed.colours, small_mid.colours);
    EXPECT_EQ(text->cached_texts(), 3u);
}

TEST_F(gltext_test, the_cache_stays_bounded_and_evicted_texts_draw_again)
{
    const box b{20, 20, 300, 80};
    const lit_pixels first = drawn("label 0", 11, 0, b, mid_grey);
    // Together with "label 0" this makes 40 texts more than the cache holds, so the first must
    // have given way. The target is not cleared in between, as the loop is there to fill the
    // cache.
    for (std::size_t n = 1; n < qvl_gltext::cache_capacity + 40; ++n)
        draw(wxString::Format("label %zu", n), 11, 0, b, mid_grey);
    EXPECT_EQ(text->cached_texts(), qvl_gltext::cache_capacity);

    const lit_pixels again = drawn("label 0", 11, 0, b, mid_grey);
    EXPECT_EQ(again.mask, first.mask);
    EXPECT_EQ(again.colours, first.colours);
    // Drawing the evicted text adds an entry again and so pushes out another; the count stays at
    // the capacity.
    EXPECT_EQ(text->cached_texts(), qvl_gltext::cache_capacity);
}

TEST_F(gltext_test, coloured_texts_and_texts_inside_another_list_are_drawn_directly)
{
    const box b{20, 20, 300, 80};
    // Red has unequal components, so it is no grey and bypasses the cache.
    EXPECT_EQ(drawn("Red", 14, 0, b, red).colours, std::set<qvl_rgba>{rgba(red)});
    EXPECT_EQ(text->cached_texts(), 0u);

    // Even a text that is cached is compiled into the other list as pixels.
    const lit_pixels direct = drawn("Inside", 14, 0, b, white);
    EXPECT_EQ(text->cached_texts(), 1u);
    clear();
    const GLuint outer = glGenLists(1);
    // While one list is being compiled OpenGL allows no second glNewList, so a new text cannot get
    // a list of its own here. GL_COMPILE records without drawing, which is why the scan that
    // follows finds nothing.
    glNewList(outer, GL_COMPILE);
    draw("Inside", 14, 0, b, white);
    draw("Not cached", 14, 0, {20, 50, 300, 80}, white);
    glEndList();
    EXPECT_EQ(text->cached_texts(), 1u);
    EXPECT_EQ(scan().count, 0);
    // After this the outer list must still show the text, so it may not rely on the cache entry
    // that is now gone.
    for (std::size_t n = 0; n < qvl_gltext::cache_capacity; ++n) // evicts "Inside"
        draw(wxString::Format("%zu", n), 11, 0, b, white);
    clear();
    glCallList(outer);
    const lit_pixels replayed = scan();
    EXPECT_GT(replayed.count, direct.count);
    // The outer list holds two labels, so the replay may have more pixels than the direct drawing
    // but must have all of those.
    for (std::size_t i = 0; i < direct.mask.size(); ++i)
        ASSERT_TRUE(!direct.mask[i] || replayed.mask[i]) << "pixel " << i % width << ", " << i / width;
    EXPECT_TRUE(replayed.within(b));
    glDeleteLists(outer, 1);
}

TEST_F(gltext_test, empty_zero_sized_and_oversized_texts_draw_nothing)
{
    const box b{20, 20, 300, 80};
    EXPECT_EQ(drawn("", 14, 0, b, white).count, 0);
    EXPECT_EQ(drawn("zero", 0, 0, b, white).count, 0);
    // Recording starts here, so the two drawings above have no part in the one line expected.
    qvl_recorded_log log;
    // 100 characters at size 1000 are refused with a log message instead of being drawn.
    EXPECT_EQ(drawn(wxString('x', 100), 1000, 0, b, red).count, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.texts()[0].find("too large"), std::string::npos) << log.texts()[0];
    EXPECT_EQ(text->cached_texts(), 0u);
}

TEST_F(gltext_test, the_object_graph_holds_the_renderer_and_its_cache)
{
    const auto before = qvl_gltext::use_count();
    create_gl_text();
    EXPECT_EQ(qvl_gltext::use_count(), before + 1);
    draw("kept", 11, 0, {20, 20, 300, 80}, white);
    {
        // A second use reaches the same instance and finds the text that was drawn through the
        // fixture's use.
        qvl_use<qvl_gltext> caller;
        EXPECT_EQ(caller.get(), text.get());
        EXPECT_EQ(caller->cached_texts(), 1u);
    }
    // Gives back the graph's use; the fixture's own still keeps the renderer alive.
    destroy_gl_text();
    EXPECT_EQ(qvl_gltext::use_count(), before);
}

TEST_F(gltext_test, an_aligned_text_wider_than_its_estimate_still_ends_inside_its_box)
{
    // Eight W at size 12 are estimated 48 pixels wide but drawn much wider.
    const box b{40, 20, 200, 40};
    // By the estimate the right-aligned text would start 160 - 48 - 4 = 108 pixels into the box.
    // Drawn more than 60 wide it would run past 160, so it has to be moved left.
    for (int alignment : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "alignment " << alignment);
        const lit_pixels lit = drawn("WWWWWWWW", 12, alignment, b, white);
        EXPECT_GT(lit.right - lit.left, 60);
        EXPECT_TRUE(lit.within(b)) << lit.left << ".." << lit.right;
    }
    EXPECT_GT(drawn("WWWWWWWW", 12, 2, b, white).right, b.x2 - 12) << "still right-aligned";
}

TEST_F(gltext_test, recorded_texts_tell_which_pixels_their_glyphs_set_one_frame_at_a_time)
{
    text->set_recording(true);
    const box b{40, 20, 260, 50};
    const lit_pixels lit = drawn("Quorvelle", 14, 1, b, red);
    ASSERT_EQ(text->recorded_texts().size(), 1u);
    // A reference into the renderer's own list, so it is read before the next draw, which may
    // change that list.
    const qvl_drawn_text& recorded = text->recorded_texts().front();
    EXPECT_EQ(recorded.text, "Quorvelle");
    EXPECT_EQ(recorded.colour, red);
    EXPECT_EQ(recorded.box.x1, b.x1);
    EXPECT_EQ(recorded.box.y2, b.y2);
    int ink = 0;
    // The ink is stored row by row from the bottom; recorded.x and recorded.y place its first
    // pixel in the target.
    for (int row = 0; row < recorded.height; ++row)
        for (int column = 0; column < recorded.width; ++column) {
            if (!recorded.ink[static_cast<size_t>(row * recorded.width + column)])
                continue;
            ++ink;
            EXPECT_TRUE(lit.mask[static_cast<size_t>((recorded.y + row) * width + recorded.x + column)])
                << column << ", " << row;
        }
    // The loop found the inked pixels lit, so equal counts mean that no lit pixel is missing from
    // the record.
    EXPECT_EQ(ink, lit.count);

    draw("same frame", 14, 0, b, white);
    EXPECT_EQ(text->recorded_texts().size(), 2u);
    // Stands for the start of a new frame: the next draw drops both texts of the frame before.
    ++frame_counter;
    draw("next frame", 14, 0, b, white);
    ASSERT_EQ(text->recorded_texts().size(), 1u);
    EXPECT_EQ(text->recorded_texts().front().text, "next frame");
    text->set_recording(false);
    // With recording off, this text is left out and the one recorded before is gone too.
    draw("not recorded", 14, 0, b, white);
    EXPECT_TRUE(text->recorded_texts().empty());
}

TEST_F(gltext_test, descenders_and_underscores_are_drawn_whole)
{
    // The low stroke of an underscore and the tails of g, j, p, q and y hang
    // below the baseline.
    const box b{40, 20, 260, 60};
    for (unsigned size : {9u, 11u, 14u, 24u}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const lit_pixels underscore = drawn("_", size, 0, b, white);
        EXPECT_GT(underscore.count, 2);
        const lit_pixels x = drawn("x", size, 0, b, white);
        // The integer division sets how deep a tail must reach: more than 1 pixel below the x at
        // sizes 9 and 11, more than 2 at 14, and more than 4 at 24.
        for (const char* tail : {"g", "j", "p", "q", "y"})
            EXPECT_LT(drawn(tail, size, 0, b, white).bottom, x.bottom - static_cast<int>(size) / 6) << tail;
        // The span from the lowest stroke to the top of the bar stays close to the nominal size:
        // at size 14, at most 16 rows apart.
        EXPECT_LE(drawn("|", size, 0, b, white).top - underscore.bottom, static_cast<int>(size) + 2);
    }
}
