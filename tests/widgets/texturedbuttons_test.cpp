#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_layerpreviewbutton.h"
#include "widgets/qvl_texturedbutton.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const qvl_color owner_blue{0.1f, 0.2f, 0.6f, 1};

// Draws its textured button at (1, 1)-(4, 3) units, pixels (20, 20)-(80, 60),
// with a red texture unless told to draw only the button.
class texture_owner : public qvl_test_widget {
public:
    texture_owner() : qvl_test_widget(qvl_kind_panel)
    {
        set_bbox(0, 0, 0, 0);
        button.set_bbox(1, 1, 4, 3);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // A single red texel makes the covered area one flat colour, so the texture's edge can be
        // found by comparing pixels.
        const uint8_t red[4] = {255, 0, 0, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    ~texture_owner() override { glDeleteTextures(1, &texture); }
    void draw() override
    {
        // Has to come before the button is drawn: the strip between the button's box and the
        // texture shows the current colour.
        gl_set_color(owner_blue);
        if (with_texture)
            button.draw_texture(texture, 1, 1);
        else
            button.draw();
    }
    qvl_layerpreviewbutton button;
    GLuint texture = 0;
    bool with_texture = true;
};

class texturedbutton_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        // The owner's constructor makes OpenGL calls, which need a current context, so it is
        // created after the base SetUp.
        owner_ = std::make_unique<texture_owner>();
        bring_to_front(owner_.get());
    }
    void TearDown() override
    {
        // The owner deletes its texture in its destructor, so it has to go before the base
        // TearDown.
        owner_.reset();
        qvl_gui_frame_test::TearDown();
    }
    std::unique_ptr<texture_owner> owner_;
};

} // namespace

// A tenth of a unit is 2 pixels, so the box from (20, 20) to (80, 60) leaves the texture (22, 22)
// to (78, 58). Pixel 23 is therefore red, while 21 lies in the box but outside the texture, and
// row 58 is the first one below it.
TEST_F(texturedbutton_test, the_texture_lies_a_tenth_of_a_unit_inside_the_box)
{
    EXPECT_EQ(owner_->button.get_type(), qvl_kind_layerpreviewbutton);
    draw_frame();
    EXPECT_TRUE(near(pixel(50, 40), rgba({1, 0, 0, 1})));
    EXPECT_TRUE(near(pixel(23, 40), rgba({1, 0, 0, 1})));
    EXPECT_TRUE(near(pixel(21, 40), rgba(owner_blue))) << "the owner's colour around it";
    EXPECT_TRUE(near(pixel(50, 58), rgba(owner_blue)));

    // The flag is read on each draw, so the next frame already takes the other branch. The owner
    // still sets blue first, yet the box stays black.
    owner_->with_texture = false;
    draw_frame();
    EXPECT_TRUE(near(pixel(50, 40), rgba({0, 0, 0, 1}))) << "the plain draw shows nothing";
}
