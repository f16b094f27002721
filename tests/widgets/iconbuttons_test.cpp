/*
 * Draws icon buttons on an owner panel inside a real GUI frame and reads pixels back to check
 * where each icon and its face appear. The panel keeps pointers to the buttons a test places in
 * numbered slots and draws them after its own box; tests sample those slots by fractions of a
 * button's size. A second part clicks a play and a pause button and compares the states the panel
 * records at the release messages with those left afterwards. The last test needs no drawing and
 * checks which values toggle pause.
 */
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_addbutton.h"
#include "widgets/qvl_arrowbutton.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_maximizebutton.h"
#include "widgets/qvl_minimizebutton.h"
#include "widgets/qvl_pausebutton.h"
#include "widgets/qvl_playbutton.h"
#include "widgets/qvl_skiptonextbutton.h"
#include "widgets/qvl_stepfirstbutton.h"
#include "widgets/qvl_stepnextbutton.h"
#include "widgets/qvl_stepprevbutton.h"
#include "widgets/qvl_subtractbutton.h"

#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// The face colour has three different channels, so a face drawn with two of them swapped does not
// match.
const qvl_color panel_color{0.15f, 0.15f, 0.15f, 1};
const qvl_color face_color{0.3f, 0.5f, 0.7f, 1};
const qvl_color near_white{0.95f, 0.95f, 0.95f, 1};
const qvl_color near_black{0.05f, 0.05f, 0.05f, 1};
const qvl_color dark_red{0.6f, 0, 0, 1};

// Buttons are 4 units (80 pixels) square, side by side 5 units apart; their
// edges fall on pixel centres.
const float slot_x1 = 1.025f; // pixel 20.5
const float slot_y1 = 1.025f;
const float slot_step = 5;
const float slot_size = 4;
// The slot origin in pixels: 1.025 units at 20 pixels each is 20.5. The constants below must be
// changed together with the unit values above, since the pixel arithmetic uses these and the
// placing of the buttons uses those.
const double first_pixel = 20.5;
const double slot_pixels = 80;
const double step_pixels = 100;

// The pixel under a point of slot i given in fractions of the button's width
// and height.
wxPoint pixel_at(int slot, const wxRealPoint& point)
{
    // The centre of slot 1, point (0.5, 0.5), gives x = 20.5 + 100 + 40 = 160.5 and y = 60.5, so
    // pixel (160, 60). Rounding down picks the pixel that contains the position.
    return {static_cast<int>(std::floor(first_pixel + step_pixels * slot + slot_pixels * point.x)),
            static_cast<int>(std::floor(first_pixel + slot_pixels * point.y))};
}

// The face at a height (fraction of the button's height): the owner's colour
// at the top edge, 25 steps darker at the bottom edge.
qvl_color face_at(double y)
{
    // At y = 0.2 the face is 25 * 0.8 = 20 steps of 255 darker than the owner's colour; at y = 1
    // it is that colour itself.
    const float darker = 25.0f / 255 * static_cast<float>(1 - y);
    return {face_color.r - darker, face_color.g - darker, face_color.b - darker, 1};
}

// An owner that draws its buttons framed in the face colour in front of its
// own box, and records the toggles of its play and pause buttons at every
// release message they send it.
class icon_panel : public qvl_test_widget {
public:
    // The box has room for slots 0 to 2: slot 2 ends at x 15.025, while slot 3 would reach 20.025
    // and stick out of the 17 units.
    icon_panel() : qvl_test_widget(qvl_kind_panel, panel_color) { set_bbox(0, 0, 17, 12); }

    // Places the button and adds it to those drawn in the next frame. Only the pointer is kept, so
    // the button must outlive every later draw or be taken out of the list first.
    void show(qvl_button& button, int slot)
    {
        const float x1 = slot_x1 + slot_step * static_cast<float>(slot);
        button.set_bbox(x1, slot_y1, x1 + slot_size, slot_y1 + slot_size);
        buttons.push_back(&button);
    }

    void draw() override
    {
        qvl_test_widget::draw();
        // The small step in depth puts the buttons in front of the panel's box; the opposite step
        // at the end leaves the matrix as it was for whatever is drawn next.
        glTranslatef(0, 0, 0.01f);
        for (qvl_button* button : buttons) {
            // Set anew for each button, because the one before may have left the colour of its
            // icon as the current colour.
            gl_set_color(face_color);
            button->draw_framed();
        }
        glTranslatef(0, 0, -0.01f);
    }

    void on_linked_value(const qvl_linkmessage& message) override
    {
        // State 1 is the release. Messages that arrive before a test has set both pointers are
        // ignored, as there are no two states to record. The states are read during the message,
        // which is what tells a toggle before it from a toggle after it.
        if (message.state == 1 && play && pause)
            releases_seen.emplace_back(message.link_id, play->is_playing(), pause->is_paused());
    }

    // Not owned. A test that reuses a slot clears the list first, or the earlier button would be
    // drawn there too.
    std::vector<qvl_button*> buttons;
    const qvl_playbutton* play = nullptr;
    const qvl_pausebutton* pause = nullptr;
    // Link id, playing, paused.
    std::vector<std::tuple<float, bool, bool>> releases_seen;
};

// Holds the panel for one test. The panel is made after the base fixture is set up and destroyed
// before that is taken down, so it exists only while the frame does.
class iconbuttons_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        panel_ = std::make_unique<icon_panel>();
        bring_to_front(panel_.get());
    }
    void TearDown() override
    {
        panel_.reset();
        qvl_gui_frame_test::TearDown();
    }

    icon_panel& panel() { return *panel_; }

    qvl_rgba pixel_at_point(int slot, const wxRealPoint& point)
    {
        const wxPoint at = pixel_at(slot, point);
        return pixel(at.x, at.y);
    }

    // Every pixel of slot 0's button, outline included.
    std::vector<qvl_rgba> first_slot_pixels()
    {
        // The button covers 20.5 to 100.5, so 19 to 102 takes in its edge pixels and at least one
        // pixel around them: 84 by 84 pixels, row by row from the bottom.
        std::vector<qvl_rgba> pixels;
        for (int y = 19; y <= 102; ++y) {
            for (int x = 19; x <= 102; ++x)
                pixels.push_back(pixel(x, y));
        }
        return pixels;
    }

private:
    std::unique_ptr<icon_panel> panel_;
};

// Returns the base pointer for each button type, so that make<T> fits the one function type used
// in the table of cases.
template <class T>
std::unique_ptr<qvl_button> make()
{
    return std::make_unique<T>();
}

// A play button already in its playing state. The flag decides which icon that state shows: the
// play triangle if set, the stop square if not.
std::unique_ptr<qvl_button> playing(bool keep_play_icon)
{
    auto button = std::make_unique<qvl_playbutton>();
    button->set_playing(true);
    button->set_aux_flag(keep_play_icon);
    return button;
}

std::unique_ptr<qvl_button> not_playing_keeping_the_icon()
{
    auto button = std::make_unique<qvl_playbutton>();
    button->set_aux_flag(true);
    return button;
}

// Directions 0 to 3 point up, down, right and left; the tests also pass values outside that range.
std::unique_ptr<qvl_button> arrow(int direction)
{
    auto button = std::make_unique<qvl_arrowbutton>();
    button->set_direction(direction);
    return button;
}

std::unique_ptr<qvl_button> paused()
{
    auto button = std::make_unique<qvl_pausebutton>();
    button->set_paused(true);
    return button;
}

} // namespace

// Each icon button drawn by its owner: the icon in its colour where the icon
// lies, the face where it does not.
TEST_F(iconbuttons_test, each_icon_button_shows_its_icon_on_its_face)
{
    // One button and what its pixels must show. The button is built by a function, so each case
    // starts with a fresh one that no earlier case has changed.
    struct icon_case {
        const char* name;
        std::function<std::unique_ptr<qvl_button>()> make;
        qvl_color icon;
        std::vector<wxRealPoint> icon_points;
        std::vector<wxRealPoint> face_points;
    };
    const double sixth = 1.0 / 6;
    // One pixel of an 80 pixel button is 0.0125. The maximise case uses it to pin the frame's
    // edges: its top bar is sampled at 1 - 1/6, pixel row 87, and one row lower at 86, while row
    // 89 must already be face. At the bottom, row 33 is icon and row 32 is face.
    const double one_pixel = 1 / slot_pixels;
    const icon_case cases[] = {
        {"maximise", make<qvl_maximizebutton>, near_white,
         {{sixth, 0.5}, {0.5, 1 - sixth}, {0.5, 1 - sixth - one_pixel}, {1 - sixth, 0.5}, {0.5, sixth}},
         {{0.5, 0.5}, {0.5, 1 - sixth + 2 * one_pixel}, {0.5, sixth - one_pixel}, {sixth - 2 * one_pixel, 0.5}}},
        {"minimise", make<qvl_minimizebutton>, near_white, {{0.25, 0.2}, {0.75, 0.2}},
         {{0.5, 0.5}, {0.5, 0.25}, {0.1, 0.2}}},
        {"delete", make<qvl_deletebutton>, near_white, {{0.3, 0.3}, {0.7, 0.7}, {0.3, 0.7}, {0.7, 0.3}},
         {{0.5, 0.3}, {0.3, 0.5}, {0.1, 0.1}}},
        {"add", make<qvl_addbutton>, near_white, {{0.5, 0.3}, {0.5, 0.75}, {0.3, 0.5}, {0.75, 0.5}},
         {{0.3, 0.3}, {0.5, 0.9}, {0.9, 0.5}}},
        {"subtract", make<qvl_subtractbutton>, near_white, {{0.3, 0.5}, {0.75, 0.5}},
         {{0.5, 0.3}, {0.5, 0.7}, {0.1, 0.5}}},
        {"play", make<qvl_playbutton>, near_black, {{0.4, 0.5}, {0.35, 0.7}}, {{0.7, 0.7}, {0.2, 0.5}}},
        {"play while playing", [] { return playing(false); }, near_black, {{0.7, 0.7}, {0.3, 0.25}, {0.4, 0.5}},
         {{0.2, 0.5}, {0.5, 0.85}, {0.8, 0.5}}},
        {"play while playing, keeping the play icon", [] { return playing(true); }, near_black,
         {{0.4, 0.5}, {0.35, 0.7}}, {{0.7, 0.7}, {0.2, 0.5}}},
        {"play keeping the play icon", not_playing_keeping_the_icon, near_black, {{0.4, 0.5}, {0.35, 0.7}},
         {{0.7, 0.7}, {0.2, 0.5}}},
        {"arrow up", [] { return arrow(0); }, near_black, {{0.5, 0.4}, {0.3, 0.25}}, {{0.5, 0.8}, {0.3, 0.6}}},
        {"arrow down", [] { return arrow(1); }, near_black, {{0.5, 0.5}, {0.3, 0.65}}, {{0.5, 0.15}, {0.3, 0.3}}},
        {"arrow right", [] { return arrow(2); }, near_black, {{0.4, 0.45}, {0.3, 0.6}},
         {{0.2, 0.45}, {0.7, 0.65}}},
        {"arrow left", [] { return arrow(3); }, near_black, {{0.6, 0.45}, {0.7, 0.6}},
         {{0.8, 0.45}, {0.3, 0.65}}},
        {"skip to next", make<qvl_skiptonextbutton>, near_black, {{0.25, 0.5}, {0.6, 0.5}},
         {{0.45, 0.7}, {0.9, 0.5}}},
        {"step next", make<qvl_stepnextbutton>, near_black, {{0.35, 0.5}, {0.8, 0.7}, {0.8, 0.25}},
         {{0.9, 0.5}, {0.6, 0.75}}},
        {"step previous", make<qvl_stepprevbutton>, near_black, {{0.6, 0.5}, {0.15, 0.7}, {0.15, 0.25}},
         {{0.05, 0.5}, {0.4, 0.75}}},
        {"step first", make<qvl_stepfirstbutton>, near_black, {{0.6, 0.5}, {0.2, 0.7}, {0.1, 0.3}},
         {{0.15, 0.5}, {0.03, 0.5}, {0.4, 0.75}}},
        {"pause", make<qvl_pausebutton>, near_black, {{0.3, 0.5}, {0.7, 0.3}}, {{0.5, 0.5}, {0.1, 0.5}}},
        {"pause while paused", paused, dark_red, {{0.3, 0.5}, {0.7, 0.3}}, {{0.5, 0.5}, {0.1, 0.5}}},
    };
    for (const icon_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<qvl_button> button = c.make();
        panel().show(*button, 0);
        draw_frame();
        for (const wxRealPoint& point : c.icon_points)
            EXPECT_TRUE(near(pixel_at_point(0, point), rgba(c.icon))) << "icon at " << point.x << ", " << point.y;
        // The expected face colour depends on the height of the point, because the face darkens
        // towards the bottom edge.
        for (const wxRealPoint& point : c.face_points)
            EXPECT_TRUE(near(pixel_at_point(0, point), rgba(face_at(point.y))))
                << "face at " << point.x << ", " << point.y;
        // The button is destroyed at the end of this pass, so the panel has to forget it before
        // that.
        panel().buttons.clear();
    }
}

// A plain button without an icon provides the reference picture. The directions tried lie just
// below the valid range, just above it (4) and far above it (1000); none may draw anything or
// disturb the face.
TEST_F(iconbuttons_test, an_arrow_button_without_a_direction_shows_only_its_face)
{
    qvl_button plain;
    panel().show(plain, 0);
    draw_frame();
    const std::vector<qvl_rgba> face = first_slot_pixels();
    panel().buttons.clear();
    for (int direction : {-1, 4, 1000}) {
        SCOPED_TRACE(direction);
        const std::unique_ptr<qvl_button> button = arrow(direction);
        panel().show(*button, 0);
        draw_frame();
        // Compared exactly and over the whole slot, so a single stray pixel of an arrow fails the
        // test.
        EXPECT_TRUE(first_slot_pixels() == face);
        panel().buttons.clear();
    }
}

// The play button toggles before it tells its link target about the release,
// the pause button after; both show the new state in the next frame.
TEST_F(iconbuttons_test, a_click_toggles_play_before_and_pause_after_the_link_target_hears_the_release)
{
    qvl_playbutton play;
    qvl_pausebutton pause;
    panel().show(play, 0);
    panel().show(pause, 1);
    // The link ids 1 and 2 tell the two buttons apart in the recorded messages.
    play.link_to(qvl_ptr<qvl_widget>(&panel()), 1);
    pause.link_to(qvl_ptr<qvl_widget>(&panel()), 2);
    panel().play = &play;
    panel().pause = &pause;
    // A press and a release on the same pixel, the centre of the slot: (60, 60) for slot 0 and
    // (160, 60) for slot 1.
    const auto click = [this](int slot) {
        const wxPoint centre = pixel_at(slot, {0.5, 0.5});
        mouse(0, 0, centre.x, centre.y);
        mouse(0, 1, centre.x, centre.y);
    };
    draw_frame();

    click(0);
    click(1);
    EXPECT_TRUE(play.is_playing());
    EXPECT_TRUE(pause.is_paused());
    draw_frame();
    // The point (0.7, 0.7) lies inside the stop square but outside the play triangle, so it alone
    // tells the two icons apart.
    EXPECT_TRUE(near(pixel_at_point(0, {0.7, 0.7}), rgba(near_black))) << "stop square";
    EXPECT_TRUE(near(pixel_at_point(1, {0.3, 0.5}), rgba(dark_red))) << "paused bars";

    // The second round is clicked in the opposite order, so that pause is released while play is
    // still on.
    click(1);
    click(0);
    EXPECT_FALSE(play.is_playing());
    EXPECT_FALSE(pause.is_paused());
    using seen = std::tuple<float, bool, bool>;
    // Play's own entries already hold its new state, true and then false. Pause's entries hold the
    // state before its toggle: false at the first release, although it ends up paused, and true at
    // the second, although it ends up running.
    EXPECT_EQ(panel().releases_seen,
              (std::vector<seen>{{1, true, false}, {2, true, false}, {2, true, true}, {1, false, false}}));
    draw_frame();
    EXPECT_TRUE(near(pixel_at_point(0, {0.7, 0.7}), rgba(face_at(0.7)))) << "play triangle again";
    EXPECT_TRUE(near(pixel_at_point(1, {0.3, 0.5}), rgba(near_black))) << "bars no longer paused";
}

// Only a stored value of exactly 1 toggles pause, and every such value does;
// a larger value is stored as 1.
class pausebutton_value : public qvl_registry_test {
};

// The cases share one button and depend on their order. From not paused, 1 pauses and the next 1
// resumes; 0.999 and 0 leave it running; 1.5 is stored as 1 and pauses; 0.5 leaves it paused.
TEST_F(pausebutton_value, only_a_value_of_exactly_one_toggles_pause)
{
    struct value_case {
        float value;
        bool paused;
    };
    const value_case cases[] = {{1, true}, {1, false}, {0.999f, false}, {0, false}, {1.5f, true}, {0.5f, true}};
    qvl_pausebutton pause;
    for (const value_case& c : cases) {
        SCOPED_TRACE(c.value);
        pause.set_value(c.value);
        EXPECT_EQ(pause.is_paused(), c.paused);
    }
}
