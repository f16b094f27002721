/*
 * Checks how push buttons draw, react to the mouse and pass values on to the widget they are
 * linked to. The drawing tests put three buttons on a panel, draw a frame, send mouse events in
 * canvas pixels, and then compare pixels, button flags and the panel's log of link messages. That
 * log keeps growing, so an expected list holds all messages since the start of the test or the
 * last clear. The value and XML tests call buttons directly and read what a recording target
 * received.
 */
#include "core/qvl_globals.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_button.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The buttons lie side by side on a panel; their edges fall on pixel centres.
const float button_x1 = 1.025f; // pixel 20.5
const float button_y1 = 1.025f;
// At 20 pixels to the unit, button i spans columns 20.5 + 80 i to 80.5 + 80 i and rows 20.5 to
// 60.5, so its outline runs through the middles of whole pixels.
const float button_step = 4;     // 80 pixels
const float button_width = 3;    // 60 pixels
const float button_height = 2;   // 40 pixels
// These two repeat button_y1 and button_height in pixels and have to change with them, or face_row
// computes the wrong shade.
const float bottom_pixels = 20.5f;
const float height_pixels = 40;

const qvl_color panel_color{0.15f, 0.15f, 0.15f, 1};
const qvl_color button_colors[3] = {{0.5f, 0.2f, 0.2f, 1}, {0.2f, 0.5f, 0.2f, 1}, {0.2f, 0.2f, 0.5f, 1}};

qvl_color brightened(const qvl_color& color, float amount)
{
    return {color.r + amount, color.g + amount, color.b + amount, color.a};
}

// The colour of pixel row y of a face whose top edge has the given colour:
// darker towards the bottom edge by up to 25 steps.
qvl_rgba face_row(const qvl_color& top, int y)
{
    // The half moves to the centre of the row. Row 58 gives 1 - (58.5 - 20.5) / 40 = 0.05, so 1.25
    // steps darker; row 40 gives 0.5 and 12.5 steps.
    const float below_top = 1 - (static_cast<float>(y) + 0.5f - bottom_pixels) / height_pixels;
    return rgba(brightened(top, -25.0f / 255 * below_top));
}

// An owner that draws its three buttons framed in their colours in front of
// its own box and hears from them as their link target (link ids 1, 2, 3).
class button_panel : public qvl_test_widget {
public:
    button_panel() : qvl_test_widget(qvl_kind_panel, panel_color)
    {
        // 270 by 80 pixels: row 70 shows bare panel above the buttons, and column 300 lies outside
        // it.
        set_bbox(0, 0, 13.5f, 4);
        for (int i = 0; i < 3; ++i) {
            const float x1 = button_x1 + button_step * static_cast<float>(i);
            buttons[i].set_bbox(x1, button_y1, x1 + button_width, button_y1 + button_height);
            buttons[i].link_to(qvl_ptr<qvl_widget>(this), i + 1);
        }
    }

    void draw() override
    {
        qvl_test_widget::draw();
        // The step in depth puts the buttons in front of the box just drawn; the step back below
        // restores the matrix for the caller.
        glTranslatef(0, 0, 0.01f);
        for (int i = 0; i < 3; ++i) {
            gl_set_color(button_colors[i]);
            buttons[i].draw_framed();
        }
        glTranslatef(0, 0, -0.01f);
    }

    qvl_button buttons[3];
};

// The panel of three buttons on a 340 by 240 pixel canvas.
class buttons_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        panel_ = std::make_unique<button_panel>();
        bring_to_front(panel_.get());
    }
    void TearDown() override
    {
        panel_.reset();
        qvl_gui_frame_test::TearDown();
    }

    static int centre_x(int i) { return 50 + 80 * i; }
    static const int centre_y = 40;

    // The face and outline of button i as the frame shows them: raised and in
    // its colour, or lit and sunken while pressed.
    void expect_drawn(int i, bool pressed)
    {
        SCOPED_TRACE(::testing::Message() << "button " << i << (pressed ? " pressed" : " resting"));
        const qvl_color color = button_colors[i];
        const qvl_color top = pressed ? brightened(color, 0.25f) : color;
        // Contrast lightens the left and top edges and darkens the other two. Pressed, its sign
        // changes and the button looks sunken: on button 1 the green of the left edge goes from
        // 0.5 + 0.2 = 0.7 to 0.46. The edges start from the resting colour even while the face is
        // lit.
        const float contrast = pressed ? -0.04f : 0.2f;
        const int x1 = 20 + 80 * i;
        const int x2 = x1 + 60;
        EXPECT_TRUE(near(pixel(centre_x(i), 58), face_row(top, 58)));
        EXPECT_TRUE(near(pixel(centre_x(i), centre_y), face_row(top, centre_y)));
        EXPECT_TRUE(near(pixel(centre_x(i), 22), face_row(top, 22)));
        EXPECT_TRUE(near(pixel(x1, centre_y), rgba(brightened(color, contrast)))) << "left edge";
        EXPECT_TRUE(near(pixel(centre_x(i), 60), rgba(brightened(color, contrast)))) << "top edge";
        EXPECT_TRUE(near(pixel(x2, centre_y), rgba(brightened(color, -contrast)))) << "right edge";
        EXPECT_TRUE(near(pixel(centre_x(i), 20), rgba(brightened(color, -contrast)))) << "bottom edge";
    }

    button_panel& panel() { return *panel_; }
    qvl_button& button(int i) { return panel_->buttons[i]; }

private:
    std::unique_ptr<button_panel> panel_;
};

} // namespace

TEST_F(buttons_test, a_click_lights_the_button_and_reaches_its_link_target_and_every_other_widget)
{
    draw_frame();
    for (int i = 0; i < 3; ++i)
        expect_drawn(i, false);
    EXPECT_TRUE(near(pixel(centre_x(0), 70), rgba(panel_color)));
    EXPECT_TRUE(near(pixel(300, centre_y), (qvl_rgba{0, 0, 0, 255})));

    mouse(0, 0, centre_x(1), centre_y);
    // A record is link id, value and state. The pressed button sends state 0, the other two send
    // 5, meaning that the press hit another widget.
    EXPECT_EQ(records(panel().links),
              (std::vector<link_record>{{1, 0, 5}, {2, 0, 0}, {3, 0, 5}}));
    EXPECT_TRUE(button(1).is_button_pressed());
    EXPECT_FALSE(button(0).is_button_pressed());
    EXPECT_FALSE(button(2).is_button_pressed());
    draw_frame();
    expect_drawn(1, true);

    mouse(0, 1, centre_x(1), centre_y);
    EXPECT_EQ(records(panel().links), (std::vector<link_record>{{1, 0, 5}, {2, 0, 0}, {3, 0, 5},
                                                                 {1, 0, 3}, {2, 0, 1}, {3, 0, 3}}));
    // The panel is not the widget that was hit, so it hears the same 5 and 3 as the resting
    // buttons and counts no press or release of its own.
    EXPECT_EQ(panel().states, (std::vector<int>{5, 3}));
    EXPECT_EQ(panel().presses + panel().releases, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(button(i).is_button_pressed()) << i;
        EXPECT_FALSE(button(i).is_hovered()) << i;
    }
    draw_frame();
    for (int i = 0; i < 3; ++i)
        expect_drawn(i, false);
}

// The pressed button holds the mouse: wherever the release happens, it is the
// one that gets it, and nothing else is pressed or released.
TEST_F(buttons_test, a_release_anywhere_ends_the_press_of_the_pressed_button_only)
{
    struct place {
        const char* name;
        int x;
        int y;
    };
    const place places[] = {
        {"itself", centre_x(1), centre_y},
        {"another button", centre_x(2), centre_y},
        {"the panel", centre_x(1), 70},
        {"empty canvas", 300, centre_y},
    };
    draw_frame();
    for (const place& release : places) {
        SCOPED_TRACE(release.name);
        panel().links.clear();
        mouse(0, 0, centre_x(1), centre_y);
        // State -1 is a move with the mouse button held down, in contrast to the -2 of the hover
        // test.
        mouse(-1, -1, release.x, release.y);
        mouse(0, 1, release.x, release.y);
        EXPECT_FALSE(button(1).is_button_pressed());
        EXPECT_FALSE(button(1).is_hovered());
        EXPECT_FALSE(button(2).is_button_pressed());
        EXPECT_EQ(panel().presses + panel().releases, 0);
        // The last record has link id 2, button 1, wherever the release falls. Links 1 and 3 get
        // their state 3 already around the drag's -1, so the release itself adds only that one
        // record.
        EXPECT_EQ(records(panel().links), (std::vector<link_record>{{1, 0, 5}, {2, 0, 0}, {3, 0, 5},
                                                                     {1, 0, 3}, {2, 0, -1}, {3, 0, 3},
                                                                     {2, 0, 1}}));
    }
}

TEST_F(buttons_test, the_first_move_over_a_button_stamps_the_hover_time)
{
    draw_frame();
    global_clock = 1000;
    mouse(-1, -2, centre_x(0), centre_y);
    EXPECT_TRUE(button(0).is_hovered());
    EXPECT_EQ(button(0).get_hover_since(), 1000);

    // The mouse moves within button 0, so the time stays that of the entry, 1000, although the
    // clock has moved on.
    global_clock = 1500;
    mouse(-1, -2, centre_x(0) + 5, centre_y);
    EXPECT_EQ(button(0).get_hover_since(), 1000);

    mouse(-1, -2, centre_x(1), centre_y);
    EXPECT_FALSE(button(0).is_hovered());
    EXPECT_TRUE(button(1).is_hovered());
    EXPECT_EQ(button(1).get_hover_since(), 1500);

    global_clock = 2000;
    mouse(-1, -2, centre_x(0), centre_y);
    EXPECT_EQ(button(0).get_hover_since(), 2000);
    mouse(0, 0, centre_x(0), centre_y);
    EXPECT_TRUE(button(0).is_hovered());
    // The release ends the hover although the mouse is still over the button.
    mouse(0, 1, centre_x(0), centre_y);
    EXPECT_FALSE(button(0).is_hovered());
}

TEST_F(buttons_test, without_press_highlight_a_pressed_button_looks_like_a_resting_one)
{
    button(1).set_press_highlight(false);
    // 71 by 51 pixels: button 1 with its outline, columns 100 to 160 and rows 20 to 60, and five
    // more pixels on each side.
    const auto button_pixels = [this] {
        std::vector<qvl_rgba> pixels;
        for (int y = 15; y <= 65; ++y) {
            for (int x = 95; x <= 165; ++x)
                pixels.push_back(pixel(x, y));
        }
        return pixels;
    };
    draw_frame();
    const std::vector<qvl_rgba> resting = button_pixels();
    mouse(0, 0, centre_x(1), centre_y);
    // Equal frames prove nothing unless the press has arrived.
    ASSERT_TRUE(button(1).is_button_pressed());
    draw_frame();
    EXPECT_TRUE(button_pixels() == resting);
}

// ---- Value and XML, without drawing ----

class button_values : public qvl_registry_test {
};

TEST_F(button_values, button_values_reach_the_link_target_as_a_press_or_a_release)
{
    struct value_case {
        float value;
        float stored;
        float state;
    };
    // State 0 is a press, 1 a release; the limit between them lies above 0.01 and no higher than
    // 0.02. Values outside 0 to 1 are stored as the nearer end, and NaN as 0, so it counts as a
    // release.
    const value_case cases[] = {
        {0.01f, 0.01f, 1}, {0.02f, 0.02f, 0}, {NAN, 0, 1}, {1.5f, 1, 0}, {-0.5f, 0, 1}, {1, 1, 0},
    };
    qvl_test_widget target;
    qvl_button button;
    button.link_to(qvl_ptr<qvl_widget>(&target), 7);
    for (const value_case& c : cases) {
        SCOPED_TRACE(c.value);
        target.links.clear();
        button.set_value(c.value);
        EXPECT_EQ(button.get_value(), c.stored);
        EXPECT_EQ(records(target.links), (std::vector<link_record>{{7, c.stored, c.state}}));
    }
}

TEST_F(button_values, a_button_whose_link_target_is_gone_forwards_nothing)
{
    qvl_button button;
    {
        qvl_test_widget target;
        button.link_to(qvl_ptr<qvl_widget>(&target), 1);
    }
    // The end of the block destroyed the target, which empties the button's pointer to it. Both
    // ways of sending, set_value and on_mouse, then have no one to tell, but the press still
    // counts for the button itself.
    EXPECT_FALSE(button.get_link_target());
    EXPECT_NO_THROW(button.set_value(1));
    qvl_mouseevent press;
    press.state = 0;
    EXPECT_NO_THROW(button.on_mouse(press));
    EXPECT_TRUE(button.is_button_pressed());
}

TEST_F(button_values, a_button_destroyed_by_its_link_target_is_left_alone)
{
    // The link target deletes the button when it hears from it.
    class button_owner : public qvl_test_widget {
    public:
        // Runs inside the button's own on_mouse, so the button no longer exists when this returns
        // there, and on_mouse must not touch a member after sending.
        void on_linked_value(const qvl_linkmessage&) override
        {
            delete button;
            button = nullptr;
        }
        qvl_button* button = new qvl_button;
    };
    button_owner owner;
    owner.button->link_to(qvl_ptr<qvl_widget>(&owner), 1);
    qvl_mouseevent press;
    press.state = 0;
    owner.button->on_mouse(press);
    EXPECT_EQ(owner.button, nullptr);
}

TEST_F(button_values, a_saved_button_loads_back_with_its_value_box_and_file_id)
{
    qvl_button saved;
    saved.set_bbox(2, 1, 4.5f, 2);
    saved.set_value(0.75f);
    TiXmlElement parent("Panel");
    saved.save_xml(parent);
    const TiXmlElement* element = parent.FirstChildElement("Button");
    ASSERT_TRUE(element);
    EXPECT_STREQ(element->Attribute("value"), "0.75");
    ASSERT_TRUE(element->FirstChildElement("InnerWidget"));

    qvl_test_widget target;
    qvl_button loaded;
    // Linked before loading, so that the message of the loaded value is recorded: 0.75 arrives as
    // a press.
    loaded.link_to(qvl_ptr<qvl_widget>(&target), 3);
    const int64_t offset = registry().new_load_offset();
    loaded.load_xml(element, offset);
    EXPECT_EQ(loaded.get_value(), 0.75f);
    EXPECT_TRUE(rect_equal(loaded.get_box(), saved.get_box()));
    EXPECT_EQ(registry().find_loaded(saved.get_id(), offset).get(), &loaded);
    EXPECT_EQ(records(target.links), (std::vector<link_record>{{3, 0.75f, 0}}));
}

// A missing value keeps the button's value and reads the rest; so does a
// value that is not a number, which is reported.
TEST_F(button_values, a_button_element_without_a_readable_value_keeps_the_value)
{
    struct load_case {
        const char* document;
        size_t errors;
    };
    const load_case cases[] = {
        {"<Button><InnerWidget id=\"000042\" bboxx1=\"3\" bboxx2=\"5\"/></Button>", 0},
        {"<Button value=\"high\"><InnerWidget id=\"000042\" bboxx1=\"3\" bboxx2=\"5\"/></Button>", 1},
    };
    qvl_temp_resources resources;
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.document);
        qvl_recorded_log log;
        TiXmlDocument document;
        document.Parse(c.document);
        qvl_button button;
        button.set_value(0.5f);
        // Both documents use id 42, and a fresh offset for each load keeps their entries apart.
        const int64_t offset = registry().new_load_offset();
        button.load_xml(document.RootElement(), offset);
        EXPECT_EQ(button.get_value(), 0.5f);
        EXPECT_EQ(button.get_box().x1, 3);
        EXPECT_EQ(button.get_box().x2, 5);
        // The leading zeros do not make the id octal: 000042 is 42, not 34.
        EXPECT_EQ(registry().find_loaded(42, offset).get(), &button);
        ASSERT_EQ(log.lines.size(), c.errors);
        if (c.errors) {
            EXPECT_NE(log.texts()[0].find("\"high\""), std::string::npos) << log.texts()[0];
        }
    }
}
