/*
 * Checks a colour picker from outside: its named slider components, its separate brightness
 * slider, its XML form, the system colour dialog, picking from the window's pixels, and its drawn
 * box. The fixture keeps one picker linked to an owner widget that records the link values it is
 * sent, so a test changes the colour by one route and reads the result back through get_color,
 * get_alpha, the sliders or the owner's record. The dialog is answered by a specialised
 * wxExpectModal, so the test that opens it does not wait for a user.
 */
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_colorpicker.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/colordlg.h>
#include <wx/glcanvas.h>
#include <wx/testing.h>

#include <memory>

// Answers the system's colour dialog: records the colour it opened with and
// ends it with OK, leaving that colour chosen.
template <>
class wxExpectModal<wxColourDialog> : public wxExpectModalBase<wxColourDialog> {
public:
    // The caller's colour is held by reference and must outlive this expectation.
    explicit wxExpectModal(wxColour& shown) : shown_(shown) {}

protected:
    // The wxWidgets testing hook calls this in place of showing the dialog. It is const, yet can
    // write through the reference member, since constness does not extend to the object referred
    // to.
    int OnInvoked(wxColourDialog* dialog) const override
    {
        shown_ = dialog->GetColourData().GetColour();
        return wxID_OK;
    }

private:
    wxColour& shown_;
};

namespace {

class colorpicker_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        picker_ = std::make_unique<qvl_colorpicker>();
        owner_ = std::make_unique<qvl_test_widget>();
        // The owner must get the link id 9 back with a colour change. The fixture's unique_ptr
        // stays responsible for the owner's lifetime.
        picker_->link_to(qvl_ptr<qvl_widget>(owner_.get()), 9);
    }
    void TearDown() override
    {
        // Goes before the owner it is linked to, and both go before the base fixture takes its
        // part down.
        picker_.reset();
        owner_.reset();
        qvl_gui_frame_test::TearDown();
    }

    qvl_colorpicker& picker() { return *picker_; }
    // Dereferences without a check, so the name must be one that find_component knows, in lower
    // case.
    qvl_widget& slider(const char* name) { return *picker_->find_component(name); }

    // Alpha must read exactly 1 here even after set_color was given 0.5: the opacity is reported
    // by get_alpha.
    void expect_color(float r, float g, float b, float tolerance = 1e-5f)
    {
        const qvl_color c = picker().get_color();
        EXPECT_NEAR(c.r, r, tolerance);
        EXPECT_NEAR(c.g, g, tolerance);
        EXPECT_NEAR(c.b, b, tolerance);
        EXPECT_EQ(c.a, 1);
    }

    std::unique_ptr<qvl_test_widget> owner_;

private:
    std::unique_ptr<qvl_colorpicker> picker_;
};

} // namespace

TEST_F(colorpicker_test, set_color_moves_the_sliders_and_tells_the_owner)
{
    picker().set_color(1, 0, 0, 0.5f);
    EXPECT_FLOAT_EQ(slider("hue").get_value(), 0);
    EXPECT_FLOAT_EQ(slider("saturation").get_value(), 1);
    EXPECT_FLOAT_EQ(slider("value").get_value(), 1);
    EXPECT_FLOAT_EQ(slider("alpha").get_value(), 0.5f);
    EXPECT_FLOAT_EQ(slider("red").get_value(), 1);
    expect_color(1, 0, 0);
    EXPECT_FLOAT_EQ(picker().get_alpha(), 0.5f);
    ASSERT_FALSE(owner_->links.empty());
    EXPECT_EQ(owner_->links.back().link_id, 9);
    EXPECT_EQ(owner_->links.back().state, qvl_colorpicker::colour_changed_state);

    // Grey has no hue of its own, since its three components are equal; the slider is expected at
    // 0.
    picker().set_color(0.4f, 0.4f, 0.4f, 1);
    EXPECT_FLOAT_EQ(slider("hue").get_value(), 0) << "grey";
    expect_color(0.4f, 0.4f, 0.4f);
}

TEST_F(colorpicker_test, the_hue_slider_in_the_middle_gives_cyan_and_keeps_the_alpha)
{
    picker().set_color(1, 0, 0, 0.5f);
    // Half of the hue circle is 180 degrees, opposite red: with saturation and value still 1, that
    // gives (0, 1, 1).
    slider("hue").set_value(0.5f);
    expect_color(0, 1, 1);
    EXPECT_FLOAT_EQ(picker().get_alpha(), 0.5f);
    EXPECT_FLOAT_EQ(slider("green").get_value(), 1);
}

TEST_F(colorpicker_test, the_brightness_slider_scales_the_base_colour)
{
    picker().set_color(0.3f, 0.3f, 0.3f, 0.8f);
    // The base colour's own alpha of 1 must not replace the 0.8 set before it.
    picker().set_base_color({1, 0.5f, 0, 1});
    qvl_slider& brightness = picker().get_brightness_slider();
    brightness.set_value(0.5f);
    {
        SCOPED_TRACE("a programmatic move is no drag");
        expect_color(0.3f, 0.3f, 0.3f);
    }
    // The same value reported as a drag does take effect: 0.5 times the base (1, 0.5, 0) is (0.5,
    // 0.25, 0).
    picker().on_linked_value({qvl_colorpicker::link_brightness, 0.5f, qvl_mouse::drag});
    expect_color(0.5f, 0.25f, 0);
    EXPECT_FLOAT_EQ(picker().get_alpha(), 0.8f);
}

TEST_F(colorpicker_test, components_are_found_by_their_exact_names)
{
    for (const char* name : {"red", "green", "blue", "alpha", "hue", "saturation", "value"}) {
        const qvl_ptr<qvl_widget> found = picker().find_component(name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->get_label(), wxString(name).Capitalize());
    }
    EXPECT_FALSE(picker().find_component("Red"));
    // The picker has a brightness slider, but it is reached through get_brightness_slider, not by
    // name.
    EXPECT_FALSE(picker().find_component("brightness"));
}

TEST_F(colorpicker_test, a_saved_picker_loads_its_components_back)
{
    // Four different values that a binary float holds exactly, so a swapped component shows and
    // rounding plays no part.
    picker().set_color(0.25f, 0.5f, 0.75f, 0.125f);
    TiXmlElement owner("Owner");
    picker().save_xml(owner);
    const TiXmlElement* saved = owner.FirstChildElement("ColorPicker");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->FirstChildElement("Button"));
    qvl_colorpicker loaded;
    loaded.load_xml(saved, 0);
    EXPECT_FLOAT_EQ(loaded.get_color().r, 0.25f);
    EXPECT_FLOAT_EQ(loaded.get_color().g, 0.5f);
    EXPECT_FLOAT_EQ(loaded.get_color().b, 0.75f);
    EXPECT_FLOAT_EQ(loaded.get_alpha(), 0.125f);
    EXPECT_FLOAT_EQ(loaded.find_component("red")->get_value(), qvl_colorpicker().find_component("red")->get_value())
        << "the sliders stay";

    TiXmlDocument partial;
    partial.Parse("<ColorPicker Red=\"0.5\"/>");
    // The picker still holds green 0.5 from the load before, so reading 0 shows that an absent
    // attribute overwrites the old component instead of leaving it.
    loaded.load_xml(partial.RootElement(), 0);
    EXPECT_FLOAT_EQ(loaded.get_color().g, 0) << "a missing component reads 0";
}

TEST_F(colorpicker_test, the_colour_dialog_opens_with_components_limited_to_a_byte)
{
    // Components beyond 0..1 come from a file.
    TiXmlDocument document;
    document.Parse("<ColorPicker Red=\"1.5\" Green=\"0.2\" Blue=\"0.4\" Alpha=\"1\"/>");
    picker().load_xml(document.RootElement(), 0);
    wxColour shown;
    qvl_mouseevent double_click{0, 0, 0, 0, 0, 0, 0, 0, qvl_mouse::double_click};
    wxTEST_DIALOG(picker().on_mouse(double_click), wxExpectModal<wxColourDialog>(shown));
    // 1.5 is cut to 255; 0.2 and 0.4 of 255 are 51 and 102.
    EXPECT_EQ(shown.GetRGB(), wxColour(255, 51, 102).GetRGB());
    // The accepted colour came back through bytes, so red is now 1 instead of 1.5, and a component
    // may be off by one step of 255.
    expect_color(1, 0.2f, 0.4f, 1.0f / 255);
    EXPECT_FLOAT_EQ(picker().get_brightness_slider().get_value(), 1);
}

// The eyedropper reads the window's front buffer. Mesa's direct rendering
// keeps no copy of a presented frame to read back, so the test draws into the
// front buffer itself.
TEST_F(colorpicker_test, dragging_from_the_picker_picks_the_colour_of_the_window_own_display)
{
    qvl_run_events(100);
    // Framebuffer 0 is the window's own, the one that has a front buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const wxSize size = canvas->GetClientSize();
    glViewport(0, 0, size.x, size.y);
    glDrawBuffer(GL_FRONT);
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Completes the clear before the picker reads pixels; drawing then goes back to the back
    // buffer.
    glFinish();
    glDrawBuffer(GL_BACK);
    qvl_mouseevent drag{size.x, size.y, size.x / 2, size.y / 2, 0, 0, 0, 0, qvl_mouse::drag};
    picker().on_mouse(drag);
    expect_color(0.2f, 0.4f, 0.6f, 1.0f / 255);
    EXPECT_FLOAT_EQ(picker().get_brightness_slider().get_value(), 1);
    GLint read_buffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    EXPECT_NE(read_buffer, GL_FRONT) << "the read buffer is given back";
}

TEST_F(colorpicker_test, the_compact_view_shows_the_swatch_and_the_choice_opens_the_slider_rows)
{
    bring_to_front(&picker());
    picker().set_color(0, 1, 0, 1);
    draw_frame();
    // The swatch: x 5.5 .. 12.75, y 2.5 .. 3.5 (pixels 110 .. 255, 50 .. 70).
    const qvl_rgba swatch = pixel(180, 66);
    EXPECT_LT(swatch[0], 40);
    EXPECT_GT(swatch[1], 200);
    EXPECT_FLOAT_EQ(picker().get_box().y2, 5);
    // At 20 pixels per unit this is (12.25, 4.25), inside the closed box, whose top is at 5.
    click(245, 85); // the disclosure choice in the header
    draw_frame();
    EXPECT_TRUE(picker().is_open());
    EXPECT_FLOAT_EQ(picker().get_box().y2, 11);
}
