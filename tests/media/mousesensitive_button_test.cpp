// The mouse-sensitive texture button, whose pictures are media.
#include "media/qvl_mousesensitive_texture_button.h"
#include "tests/widgets/qvl_gui_frame.h"

#include <gtest/gtest.h>

namespace {

class texturedbutton_test : public qvl_gui_frame_test {
};

} // namespace

TEST_F(texturedbutton_test, a_mouse_sensitive_button_without_its_picture_is_invisible_and_cannot_be_hit)
{
    qvl_mousesensitive_texture_button button("no-such-picture.png", "", "");
    button.set_bbox(10, 1, 12, 3);
    bring_to_front(&button);
    draw_frame();
    // The row of samples and the click below share y 40, so the same stretch is checked for
    // drawing and for hits.
    for (int x = 200; x <= 240; x += 10)
        EXPECT_TRUE(near(pixel(x, 40), rgba({0, 0, 0, 1}))) << x;
    // The click falls midway along the sampled row, and the value must stay 0.
    click(220, 40);
    EXPECT_EQ(button.get_value(), 0);
}
