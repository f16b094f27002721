#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "widgets/qvl_zoompanctrl.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <memory>

namespace {

// The control as a top-level widget, 20 pixels to a unit: the percent field
// spans x 0..70 and y 0..20, the pad x 70..90 and y 0..40 with its middle
// line at y 20.
class zoompanctrl_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        control_ = std::make_unique<qvl_zoompanctrl>();
        bring_to_front(control_.get());
        draw_frame();
    }
    void TearDown() override
    {
        control_.reset();
        qvl_gui_frame_test::TearDown();
    }

    qvl_zoompanctrl& control() { return *control_; }
    int percent() { return control_->get_percent_control().get_int_value(); }

    // Frames drawn while the pad is held and the pointer rests at the
    // position. There is no main canvas here, so the control reads the
    // pointer's screen position, which the test compares with the press
    // point as numbers. Other tests may move the pointer too: a frame counts
    // only when the pointer stayed where it was put.
    bool frames_with_pointer_at(int frames, const wxPoint& position)
    {
        wxUIActionSimulator pointer;
        const int attempts = 20 * frames;
        for (int attempt = 0; attempt < attempts && frames > 0; ++attempt) {
            pointer.MouseMove(position);
            qvl_run_events(10);
            if (wxGetMousePosition() != position)
                continue;
            draw_frame();
            if (wxGetMousePosition() == position)
                --frames;
        }
        return frames == 0;
    }

    // Presses the pad at (80, y), runs the frames with the pointer dx, dy
    // pixels from the press point, releases.
    bool hold(int y, int frames, int dx, int dy)
    {
        mouse(0, 0, 80, y);
        const bool steady = frames_with_pointer_at(frames, wxPoint(80 + dx, y + dy));
        mouse(0, 1, 80, y);
        return steady;
    }

private:
    std::unique_ptr<qvl_zoompanctrl> control_;
};

} // namespace

TEST_F(zoompanctrl_test, holding_the_lower_half_with_the_pointer_zooms_each_frame)
{
    const struct {
        int dy;
        int frames;
        int percent;
    } cases[] = {{4, 1, 104}, {-4, 1, 94}, {3, 1, 100}, {-3, 1, 100}, {4, 60, 1000}, {-4, 20, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dy << " pixels, " << c.frames << " frames");
        control().reset();
        ASSERT_TRUE(hold(10, c.frames, 0, c.dy));
        EXPECT_EQ(percent(), c.percent);
        EXPECT_DOUBLE_EQ(control().get_scale(), c.percent * 0.01);
        EXPECT_EQ(control().get_pan_x(), 0);
    }
}

TEST_F(zoompanctrl_test, holding_the_upper_half_with_the_pointer_pans_each_frame)
{
    for (int y : {30, 20}) {
        SCOPED_TRACE(y);
        control().reset();
        ASSERT_TRUE(hold(y, 2, 50, -10));
        EXPECT_NEAR(control().get_pan_x(), 1.0, 1e-6);
        EXPECT_NEAR(control().get_pan_y(), -0.2, 1e-6);
        EXPECT_EQ(percent(), 100);
    }
    mouse(0, 2, 80, 30);
    EXPECT_EQ(control().get_pan_x(), 0) << "a double click resets";
}

TEST_F(zoompanctrl_test, the_percent_field_sets_the_scale_that_apply_transform_uses)
{
    control().get_percent_control().set_value(250);
    EXPECT_DOUBLE_EQ(control().get_scale(), 2.5);
    control().get_percent_control().set_value(5000);
    EXPECT_DOUBLE_EQ(control().get_scale(), 10);
    EXPECT_EQ(control().get_percent_control().get_text(), "% 1000");
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    control().apply_transform();
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    EXPECT_DOUBLE_EQ(m[0], 10);
    EXPECT_DOUBLE_EQ(m[14], 1) << "the translation lies at z = 1";
}
