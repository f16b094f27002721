/*
 * Draws top-level widgets into a small canvas and checks the pixels, the screen rectangles and the
 * pointer events that come of it. A test gives widgets their boxes, hands them to bring_to_front()
 * in back-to-front order and calls draw_frame(), which draws them and refills the hit list. Later
 * clicks and hit_test() calls are answered from that list, so they have to follow a frame. Several
 * tests hang a callback on drawing_widget to delete, clip, move matrices or throw in the middle of
 * the pass. The last test feeds clock values straight to the frame statistics and needs no canvas.
 */
#include "core/qvl_globals.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_framestats.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_widgetframe.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <deque>
#include <functional>
#include <vector>

namespace {

const qvl_color red{1, 0, 0, 1};
const qvl_color green{0, 1, 0, 1};
const qvl_color blue{0, 0, 1, 1};

// The default canvas: 340 x 240 pixels, 20 per GUI unit.
using widgetframe_test = qvl_gui_frame_test;

// A top-level widget whose drawing the test chooses.
class drawing_widget : public qvl_test_widget {
public:
    explicit drawing_widget(std::function<void(drawing_widget&)> paint, int kind = qvl_kind_button)
        : qvl_test_widget(kind), paint_(std::move(paint))
    {
    }
    void draw() override { paint_(*this); }
    // Goes straight to qvl_widget::draw(). A callback that called self.draw() instead would land
    // in paint_ again and recurse without end.
    void draw_base() { qvl_widget::draw(); }

private:
    std::function<void(drawing_widget&)> paint_;
};

// A widget whose drag marker throws; it lies far off the canvas, so that the
// pointer is never near it.
class throwing_marker_widget : public qvl_test_widget {
public:
    void draw() override { set_screen_rect({-100000, -100000, -99990, -99990}); }
    // Throws a string literal, not a std::exception, so the pass survives it only if its handler
    // accepts other types as well.
    void draw_drag_marker() override { throw "Null pointer"; }
};

// Works for state names that yield a single integer. GL leaves the variable untouched when a query
// fails, so the result is then 0.
GLint stack_depth(GLenum which)
{
    GLint depth = 0;
    glGetIntegerv(which, &depth);
    return depth;
}

} // namespace

// At 20 pixels a unit the boxes cover x 20..60, 100..140 and 180..220, all with y 20..60. The
// probes at x 40, 120 and 200 are their centres, x 80 lies in a gap, and (21, 21) and (61, 61)
// fall just inside and just outside a corner of the left one.
TEST_F(widgetframe_test, three_widgets_are_drawn_and_a_click_reaches_all_of_them)
{
    qvl_test_widget left(qvl_kind_button, red);
    qvl_test_widget middle(qvl_kind_button, green);
    qvl_test_widget right(qvl_kind_button, blue);
    left.set_bbox(1, 1, 3, 3);
    middle.set_bbox(5, 1, 7, 3);
    right.set_bbox(9, 1, 11, 3);
    for (qvl_widget* widget : {&left, &middle, &right})
        bring_to_front(widget);

    draw_frame();

    EXPECT_EQ(pixel(40, 40), rgba(red));
    EXPECT_EQ(pixel(120, 40), rgba(green));
    EXPECT_EQ(pixel(200, 40), rgba(blue));
    EXPECT_EQ(pixel(80, 40), (qvl_rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(21, 21), rgba(red));
    EXPECT_EQ(pixel(61, 61), (qvl_rgba{0, 0, 0, 255}));

    click(120, 40);

    // The widget under the pointer sees 0 for the press and 1 for the release. The others are told
    // of the same click as 5 and 3, and count neither a press nor a release.
    EXPECT_EQ(middle.states, (std::vector<int>{0, 1}));
    EXPECT_EQ(middle.presses, 1);
    EXPECT_EQ(middle.releases, 1);
    EXPECT_FALSE(middle.is_pressed());
    for (const qvl_test_widget* other : {&left, &right}) {
        EXPECT_EQ(other->states, (std::vector<int>{5, 3}));
        EXPECT_EQ(other->presses + other->releases, 0);
    }
    // Screen rectangles are in pixels: x1 is 5 * 20 = 100 and y2 is 3 * 20 = 60.
    const qvl_floatrect rect = middle.get_screen_rect();
    EXPECT_FLOAT_EQ(rect.x1, 100);
    EXPECT_FLOAT_EQ(rect.y2, 60);
}

// The boxes cover pixels 20..100 and 40..80, so (60, 60) lies in both and only the order of the
// bring_to_front() calls decides which one is seen and pressed.
TEST_F(widgetframe_test, later_top_level_widgets_lie_in_front_and_are_hit_first)
{
    qvl_test_widget back(qvl_kind_panel, red);
    qvl_test_widget front(qvl_kind_button, green);
    back.set_bbox(1, 1, 5, 5);
    front.set_bbox(2, 2, 4, 4);
    bring_to_front(&back);
    bring_to_front(&front);
    draw_frame();
    EXPECT_EQ(pixel(60, 60), rgba(green));
    click(60, 60);
    EXPECT_EQ(front.states, (std::vector<int>{0, 1}));
    EXPECT_EQ(back.states, (std::vector<int>{5, 3}));
}

// A widget that goes while the frame is drawn (a menu closing, a panel
// rebuilt) takes only its own rectangle: a click before the next frame still
// reaches the widgets drawn before it.
TEST_F(widgetframe_test, a_widget_gone_during_the_frame_takes_only_its_own_rectangle_from_the_hit_list)
{
    qvl_test_widget first(qvl_kind_button, red);
    auto* going = new qvl_test_widget(qvl_kind_button, green);
    // Captures the pointer by reference, so that the test can see it cleared. The remover is in
    // front and drawn last, which means the doomed widget has already entered its rectangle in the
    // hit list when it is deleted.
    drawing_widget remover([&going](drawing_widget& self) {
        self.draw_base();
        delete going;
        going = nullptr;
    });
    first.set_bbox(1, 1, 3, 3);
    going->set_bbox(5, 1, 7, 3);
    remover.set_bbox(9, 1, 11, 3);
    for (qvl_widget* widget : {static_cast<qvl_widget*>(&first), static_cast<qvl_widget*>(going),
                               static_cast<qvl_widget*>(&remover)})
        bring_to_front(widget);

    draw_frame();

    // A null pointer here proves that the callback ran; otherwise the checks below would say
    // nothing about a deletion.
    EXPECT_EQ(going, nullptr);
    EXPECT_TRUE(hit_test(120, 40).empty()) << "the widget gone";
    EXPECT_EQ(hit_test(200, 40), (std::deque<int>{static_cast<int>(remover.get_id())}));
    click(40, 40);
    EXPECT_EQ(first.states, (std::vector<int>{0, 1})) << "the widget drawn before it";
}

TEST_F(widgetframe_test, children_record_where_their_parent_placed_them)
{
    qvl_test_widget child;
    child.set_bbox(0, 0, 1, 1);
    qvl_test_widget scaled;
    scaled.set_bbox(1, 1, 3, 3);
    // Each child is placed between its own push and pop, so the first placement does not carry
    // over into the second. The parent draws nothing itself.
    drawing_widget parent([&](drawing_widget&) {
        glPushMatrix();
        // The unit box becomes 40 x 20 pixels with its corner at (200, 100), hence the rectangle
        // (200, 100)-(240, 120) and the probe at its centre, (220, 110).
        child.place_at_pixels(40, 20, 200, 100);
        child.draw();
        glPopMatrix();
        glPushMatrix();
        // The box is 2 x 2 units, 40 x 40 pixels unscaled, so reaching 80 x 20 takes a different
        // factor on each axis. Only the size is checked, not the position.
        scaled.scale_to_pixels(80, 20);
        scaled.draw();
        glPopMatrix();
    });
    bring_to_front(&parent);
    draw_frame();
    const qvl_floatrect placed = child.get_screen_rect();
    EXPECT_NEAR(placed.x1, 200, 1e-3);
    EXPECT_NEAR(placed.y1, 100, 1e-3);
    EXPECT_NEAR(placed.x2, 240, 1e-3);
    EXPECT_NEAR(placed.y2, 120, 1e-3);
    EXPECT_EQ(pixel(220, 110), (qvl_rgba{255, 255, 255, 255}));
    const qvl_floatrect rect = scaled.get_screen_rect();
    EXPECT_NEAR(rect.x2 - rect.x1, 80, 1e-3);
    EXPECT_NEAR(rect.y2 - rect.y1, 20, 1e-3);
}

TEST_F(widgetframe_test, a_scissor_box_clips_the_hit_rectangle_but_not_the_screen_rectangle)
{
    drawing_widget clipped([](drawing_widget& self) {
        // The scissor box covers pixels 20..60 on both axes. Of the widget's x range 20..100 only
        // the part up to 60 can be hit or seen: (40, 40) answers, (80, 40) does not, yet the
        // screen rectangle still ends at 100.
        glScissor(20, 20, 40, 40);
        glEnable(GL_SCISSOR_TEST);
        self.draw_base();
    });
    clipped.set_bbox(1, 1, 5, 3); // pixels 20 .. 100
    bring_to_front(&clipped);
    draw_frame();
    EXPECT_FLOAT_EQ(clipped.get_screen_rect().x2, 100);
    EXPECT_EQ(hit_test(40, 40), (std::deque<int>{static_cast<int>(clipped.get_id())}));
    EXPECT_TRUE(hit_test(80, 40).empty());
    EXPECT_EQ(pixel(80, 40), (qvl_rgba{0, 0, 0, 255}));
}

TEST_F(widgetframe_test, a_widget_that_throws_while_drawing_leaves_the_others_drawn)
{
    qvl_recorded_log log;
    drawing_widget failing([](drawing_widget&) {
        // Leaves a one-pixel scissor box switched on when it throws. If that state reached the
        // next widget, pixel (40, 40) would stay black.
        glScissor(0, 0, 1, 1);
        glEnable(GL_SCISSOR_TEST);
        throw "Null pointer";
    });
    qvl_test_widget after(qvl_kind_button, blue);
    after.set_bbox(1, 1, 3, 3);
    // The failing widget has to be added first: drawn after the blue one, it could no longer spoil
    // it.
    bring_to_front(&failing);
    bring_to_front(&after);
    draw_frame();
    EXPECT_EQ(pixel(40, 40), rgba(blue));
    // One frame with one failing draw gives exactly one line, which ends with the thrown text.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].EndsWith(" Null pointer"));
}

TEST_F(widgetframe_test, draws_that_throw_leave_the_matrix_stacks_as_they_were)
{
    qvl_recorded_log log;
    drawing_widget pushing([](drawing_widget&) {
        glPushMatrix();
        glTranslatef(3, 0, 0);
        throw "Null pointer";
    });
    // Moves the matrix it was given, as a draw does before its first push.
    drawing_widget translating([](drawing_widget&) {
        // No push precedes these calls, so popping back to the old depth would not undo them. If
        // they leaked, the blue box at x 1..3 would shrink and move to x 3.2..3.6, pixels 64..72,
        // and miss the probe at (40, 40).
        glTranslatef(3, 0, 0);
        glScalef(0.2f, 0.2f, 1);
        throw "Null pointer";
    });
    throwing_marker_widget dragged;
    qvl_test_widget after(qvl_kind_button, blue);
    after.set_bbox(1, 1, 3, 3);
    bring_to_front(&pushing);
    bring_to_front(&translating);
    bring_to_front(&dragged);
    bring_to_front(&after);
    // The widget's own rectangle is far off the canvas, so an entry made by hand lets the press at
    // (5, 5) capture it. Its marker can be drawn, and throw, only while it is held.
    hit_list().add({{0, 0, 10, 10}, 0.5, static_cast<int32_t>(dragged.get_id())});
    mouse(0, 0, 5, 5);
    ASSERT_EQ(qvl_widgetregistry::instance()->captured().get(), &dragged);

    // Both depths are taken before the first failing frame, as the values to return to.
    const GLint modelview = stack_depth(GL_MODELVIEW_STACK_DEPTH);
    const GLint texture = stack_depth(GL_TEXTURE_STACK_DEPTH);
    // More frames than the model-view stack holds levels.
    for (int frame = 0; frame < 40; ++frame)
        EXPECT_NO_THROW(draw_frame()) << "frame " << frame;
    EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), modelview);
    EXPECT_EQ(stack_depth(GL_TEXTURE_STACK_DEPTH), texture);
    EXPECT_EQ(pixel(40, 40), rgba(blue)) << "the widget drawn after them is in its place";
    // A push onto a full stack leaves the depth alone and only records an error, so a leak that
    // hits the limit shows up here.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(log.lines.empty());
    // Lets go of the dragged widget before it is destroyed at the end of the test.
    mouse(0, 1, 5, 5);
}

// The frame step leaves the projection current after loading it: the pass
// still moves only the model-view, draws every widget in its place and hands
// the matrices back as it found them.
TEST_F(widgetframe_test, the_pass_moves_the_model_view_whichever_matrix_is_current)
{
    qvl_test_widget first(qvl_kind_button, red);
    qvl_test_widget second(qvl_kind_button, blue);
    first.set_bbox(1, 1, 3, 3);
    second.set_bbox(5, 1, 7, 3);
    bring_to_front(&first);
    bring_to_front(&second);
    draw_frame(); // binds the target with the GUI space's matrices
    const GLint projection = stack_depth(GL_PROJECTION_STACK_DEPTH);
    const GLint modelview = stack_depth(GL_MODELVIEW_STACK_DEPTH);
    // More frames than the projection stack holds levels.
    for (int frame = 0; frame < 40; ++frame) {
        // Clears by hand and runs the pass directly, because draw_frame() would set up the
        // matrices again and hide the projection mode chosen below.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        // With an empty list at the start of each pass, the final hit test finds the second widget
        // once and not once per frame.
        clear_hit_list();
        run_widget_frame();
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(stack_depth(GL_PROJECTION_STACK_DEPTH), projection);
    EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), modelview);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(pixel(40, 40), rgba(red));
    EXPECT_EQ(pixel(120, 40), rgba(blue));
    EXPECT_EQ(hit_test(120, 40), (std::deque<int>{static_cast<int>(second.get_id())}));
}

// Both ends of a route get the tint. It keeps red and takes green and blue to 0.8, so white
// becomes (255, 204, 204).
TEST_F(widgetframe_test, linked_widgets_are_drawn_tinted)
{
    qvl_test_widget source(qvl_kind_slider, {1, 1, 1, 1});
    qvl_test_widget target(qvl_kind_slider, {1, 1, 1, 1});
    source.set_bbox(1, 1, 3, 3);
    target.set_bbox(5, 1, 7, 3);
    bring_to_front(&source);
    bring_to_front(&target);
    source.add_route_to(qvl_ptr<qvl_widget>(&target));
    draw_frame();
    EXPECT_EQ(pixel(40, 40), (qvl_rgba{255, 204, 204, 255}));
    EXPECT_EQ(pixel(120, 40), (qvl_rgba{255, 204, 204, 255}));
}

TEST_F(widgetframe_test, each_frame_stamps_the_frame_statistics)
{
    global_clock = 1000;
    draw_frame();
    global_clock = 1040;
    draw_frame();
    EXPECT_DOUBLE_EQ(get_last_frame_interval(), 40);
}

TEST_F(widgetframe_test, the_frame_rate_shows_while_the_pointer_is_at_the_left_edge)
{
    // Counts bright pixels in the strip x 3..99, y 2..17 near the corner, 1552 in all. The test
    // asks for none or for more than 20, not for an exact picture of the digits.
    const auto light_pixels = [this] {
        int count = 0;
        for (int y = 2; y < 18; ++y) {
            for (int x = 3; x < 100; ++x)
                count += pixel(x, y)[0] > 128 ? 1 : 0;
        }
        return count;
    };
    // Other tests on the same display may move the pointer too: a frame
    // counts only when the pointer stayed where it was put.
    const auto frame_with_pointer_at = [this](const wxPoint& position) {
        wxUIActionSimulator pointer;
        for (int attempt = 0; attempt < 20; ++attempt) {
            pointer.MouseMove(position);
            qvl_run_events(20);
            if (wxGetMousePosition() != position)
                continue;
            draw_frame();
            // Looks a second time because the pointer may have been moved while the frame was
            // being drawn; such a frame is drawn again.
            if (wxGetMousePosition() == position)
                return true;
        }
        return false;
    };
    // Fills the statistics with frames 40 clock units apart, so that there is a rate to show once
    // the pointer reaches the edge.
    for (int frame = 0; frame < 50; ++frame) {
        global_clock = 40 * frame;
        draw_frame();
    }
    ASSERT_TRUE(frame_with_pointer_at(wxPoint(500, 400)));
    EXPECT_EQ(light_pixels(), 0);
    ASSERT_TRUE(frame_with_pointer_at(wxPoint(10, 10)));
    EXPECT_GT(light_pixels(), 20);
}

TEST_F(widgetframe_test, a_widget_dragged_away_shows_the_drag_marker_at_the_pointer)
{
    const wxPoint pointer_position(100, 100); // inside the target: no main canvas here
    const qvl_floatrect nowhere{-100000, -100000, -99990, -99990};
    const qvl_floatrect everywhere{-100000, -100000, 100000, 100000};
    // The marker needs both a suitable kind and a pointer outside the widget's screen rectangle.
    // The second case fails on the rectangle, which contains (100, 100), and the third on the
    // kind.
    struct {
        int kind;
        qvl_floatrect rect;
        bool marker;
    } const cases[] = {{qvl_kind_button, nowhere, true},
                       {qvl_kind_button, everywhere, false},
                       {qvl_kind_panel, nowhere, false}};
    for (const auto& c : cases) {
        // Draws nothing, so its screen rectangle stays where the case puts it.
        drawing_widget captured([&](drawing_widget& self) { self.set_screen_rect(c.rect); }, c.kind);
        bring_to_front(&captured);
        hit_list().add({{0, 0, 10, 10}, 0.5, static_cast<int32_t>(captured.get_id())});
        mouse(0, 0, 5, 5);
        ASSERT_EQ(qvl_widgetregistry::instance()->captured().get(), &captured);
        wxUIActionSimulator pointer;
        bool steady = false;
        // Ends after the first frame during which the pointer held still, so the pixel read below
        // belongs to that frame.
        for (int attempt = 0; attempt < 20 && !steady; ++attempt) {
            pointer.MouseMove(pointer_position);
            qvl_run_events(20);
            if (wxGetMousePosition() != pointer_position)
                continue;
            draw_frame();
            steady = wxGetMousePosition() == pointer_position;
        }
        ASSERT_TRUE(steady);
        // The widget paints nothing and the background is black, so any red at the pointer comes
        // from the marker.
        const qvl_rgba centre = pixel(100, 100);
        EXPECT_EQ(centre[0] != 0, c.marker) << c.kind << " " << int(centre[0]);
        mouse(0, 1, 5, 5);
    }
}

TEST(framestats, rate_and_interval_of_the_last_fifty_frames)
{
    qvl_framestats stats;
    EXPECT_EQ(stats.frames_per_second(), 0);
    EXPECT_EQ(stats.last_frame_interval(), 0);
    stats.add_frame(100);
    EXPECT_EQ(stats.frames_per_second(), 0);
    // A second frame at the same clock gives a time span of zero, which has to yield a rate of 0
    // and not a division by it.
    stats.add_frame(100);
    EXPECT_EQ(stats.frames_per_second(), 0); // no time passed
    // Adds 60 frames, at 140 up to 2500. That is more than the store keeps, so the doubled stamp
    // at 100 drops out and the rate is exactly 1000 / 40 = 25.
    for (int64_t clock = 140; clock <= 100 + 60 * 40; clock += 40)
        stats.add_frame(clock);
    EXPECT_EQ(stats.size(), qvl_framestats::capacity);
    EXPECT_DOUBLE_EQ(stats.frames_per_second(), 25);
    EXPECT_DOUBLE_EQ(stats.last_frame_interval(), 40);
}
