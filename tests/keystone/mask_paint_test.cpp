// Painting the mask as the operator does: the whole program on its own X
// display, the keystone tab's "Bitmap" page, and the real pointer pressed,
// dragged and released over the mask. The brush paints under the pointer,
// the crosshairs draw a one-pixel cross, the comment and the polygon are
// drawn into the mask, and undo steps back over strokes and imports; the
// "Preview opacity" slider lets the output show under the mask.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The width and height are written as a render size of the output's own, and the mask comes out in
// that size: the tests below count its pixels by it.
std::string painting_config(int width, int height)
{
    return "<QuorvelleConfiguration20><Configuration0><windows><out posX=\"1250\" posY=\"700\" "
           "use_different_rendersize=\"1\" rendersizeX=\"" +
           std::to_string(width) + "\" rendersizeY=\"" + std::to_string(height) +
           "\"/></windows></Configuration0></QuorvelleConfiguration20>";
}

// Runs the script in the whole program with a mask of the size. The mask
// painted is a change of the keystone layout, which Exit offers to save:
// "Don't save".
int run_painting(int width, int height, const std::function<void()>& script)
{
    // Made here, so the folder lasts until the program has ended.
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml", painting_config(width, height));
    return qvl_run_app([&] {
        // An ASSERT that fails in the script leaves only the script, so the program is still shut
        // down in order and the run ends. What the script made on its stack, the painter included,
        // is gone by then.
        script();
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_NO));
    });
}

// The keystone tab's "Bitmap" page under the real pointer.
class mask_painter {
public:
    // Needs the running program, as it keeps a reference to the editor's keystone. It shows the
    // tab, clicks the middle of the "Bitmap" page's tab with the pointer and returns once the page
    // paints, so a test can begin its strokes at once.
    mask_painter() : keystone_(qvl_editor::instance()->keystone())
    {
        qvl_editor* editor = qvl_editor::instance();
        for (int i = 0; i < editor->tab_count(); ++i) {
            if (editor->tab_kind(i) == qvl_editor::tab_keystone)
                editor->show_tab(i);
        }
        // The page tab's rectangle is read only after the keystone tab has been drawn.
        EXPECT_TRUE(qvl_run_frames(3));
        const qvl_floatrect tab = keystone_.notebook().page_at(qvl_keystone2::page_bitmap).tab->get_screen_rect();
        click(window_point((tab.x1 + tab.x2) / 2, (tab.y1 + tab.y2) / 2));
        // The click takes effect when its events are handled, so the page's state is waited for;
        // the frames after it give the mask its place on the screen.
        EXPECT_TRUE(qvl_run_events_until([this] { return keystone_.paints_mask(); }));
        EXPECT_TRUE(qvl_run_frames(3));
    }

    qvl_bitmask& mask() const { return keystone_.mask(); }
    qvl_keystone2& keystone() const { return keystone_; }

    // The screen point whose pixel shows the middle of the mask pixel.
    wxPoint over(double x, double y) const
    {
        // The half aims at the middle of the mask pixel. For a mask 320 wide shown from 100 to
        // 740, x = 160 gives 100 + 160.5 / 320 * 640 = 421. Rows count from the bottom in the mask
        // and in the box alike, so y needs no turning here.
        const qvl_floatrect box = mask().get_screen_rect();
        return window_point(box.x1 + (x + 0.5) / mask().mask_width() * (box.x2 - box.x1),
                            box.y1 + (y + 0.5) / mask().mask_height() * (box.y2 - box.y1));
    }

    // Where in the mask the middle of the pointer's pixel lies.
    wxRealPoint mask_point_under(const wxPoint& screen) const
    {
        const wxPoint client = canvas()->ScreenToClient(screen);
        const qvl_floatrect box = mask().get_screen_rect();
        // The way back from over(). Window rows count from the top, so the middle of row 0 lies
        // half a pixel below the canvas height. The two do not cancel out exactly, since over()
        // has to settle on a whole window pixel.
        const double row_middle = static_cast<double>(canvas_height) - client.y - 0.5;
        return {(client.x + 0.5 - box.x1) / (box.x2 - box.x1) * mask().mask_width(),
                (row_middle - box.y1) / (box.y2 - box.y1) * mask().mask_height()};
    }

    // The pointer to the point, for as long as the page needs to see it.
    void move(const wxPoint& screen)
    {
        mouse_.MouseMove(screen);
        // A simulated move arrives some time after the call, so the pointer's real place is waited
        // for before the frames in which the page handles it.
        EXPECT_TRUE(qvl_run_events_until([&] { return wxGetMousePosition() == screen; }));
        EXPECT_TRUE(qvl_run_frames(3));
    }

    // A click that the toolkit cannot join to the one before.
    void click(const wxPoint& screen)
    {
        // Before the first click this time is the clock's starting point, as a time_point begins
        // at zero.
        qvl_wait_out_double_click(last_press_);
        move(screen);
        mouse_.MouseDown(wxMOUSE_BTN_LEFT);
        // Noted at the press and not at the release, because the time between presses is what
        // makes a double click.
        last_press_ = std::chrono::steady_clock::now();
        // The press is handled by itself before the release is sent.
        qvl_run_events(50);
        mouse_.MouseUp(wxMOUSE_BTN_LEFT);
        EXPECT_TRUE(qvl_run_frames(3));
    }

    // Pressed at one point, moved to the other, held there until the page
    // sees it, then released.
    void stroke(const wxPoint& from, const wxPoint& to)
    {
        qvl_wait_out_double_click(last_press_);
        move(from);
        mouse_.MouseDown(wxMOUSE_BTN_LEFT);
        last_press_ = std::chrono::steady_clock::now();
        qvl_run_events(50);
        // move() returns only after the page has drawn frames with the pointer at the end point,
        // so the release cannot overtake the drag.
        move(to);
        mouse_.MouseUp(wxMOUSE_BTN_LEFT);
        EXPECT_TRUE(qvl_run_frames(3));
    }

    // The blue byte of the mask pixel (all three colour bytes are painted alike).
    int grey_at(int x, int y) const
    {
        // Four bytes to a pixel, row after row from the bottom: (160, 120) in a mask 320 wide
        // starts at (120 * 320 + 160) * 4 = 154240. A place beyond the last pixel throws.
        return mask().pixel_bytes().at((static_cast<size_t>(y) * mask().mask_width() + x) * 4);
    }
    int alpha_at(int x, int y) const
    {
        // The alpha byte is the last of the four.
        return mask().pixel_bytes().at((static_cast<size_t>(y) * mask().mask_width() + x) * 4 + 3);
    }

    // The mask texture's bytes, in the order of the pixels.
    std::vector<unsigned char> texture_bytes() const
    {
        // The calls below need the OpenGL context to be current, which the guard provides for the
        // length of this method.
        const qvl_glcontext_guard context;
        std::vector<unsigned char> bytes(mask().pixel_bytes().size());
        glBindTexture(GL_TEXTURE_RECTANGLE, mask().texture());
        // BGRA bytes match the order of pixel_bytes(). The call writes the whole texture, so the
        // buffer is right only as long as the texture has the mask's width and height.
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        return bytes;
    }

private:
    static qvlGLCanvas* canvas() { return the_app()->main_frame()->canvas(); }

    // The screen point of the window pixel at (x, y), y from the bottom.
    static wxPoint window_point(double x, double y)
    {
        // Turns a height from the bottom into a row from the top: on a canvas 720 high, y = 0.4 is
        // the lowest row, 719.
        const int row_from_top = static_cast<int>(canvas_height) - 1 - static_cast<int>(std::floor(y));
        return canvas()->ClientToScreen(wxPoint(static_cast<int>(std::floor(x)), row_from_top));
    }

    qvl_keystone2& keystone_;
    wxUIActionSimulator mouse_;
    std::chrono::steady_clock::time_point last_press_;
};

// In the tests below a brightness of 1 paints the byte 0 and a brightness of 50 the byte 126, on a
// mask that starts white at 255.
void set_pen(qvl_bitmask& mask, int size, int weight, int sharpness, int brightness)
{
    mask.set_pen_size(size);
    mask.set_pen_weight(weight);
    mask.set_sharpness(sharpness);
    mask.set_brightness(brightness);
}

} // namespace

// Each step paints at a spot the earlier ones did not touch, and compares either single pixels or
// the whole mask with a copy made before.
TEST(mask_paint, brush_and_crosshair_paint_the_mask_under_the_pointer)
{
    const int result = run_painting(320, 240, [] {
        mask_painter painter;
        qvl_bitmask& mask = painter.mask();
        ASSERT_EQ(mask.mask_width(), 320);
        // A pen of 21 reaches 10 pixels to each side of its middle.
        set_pen(mask, 21, 100, 10, 1);
        painter.keystone().tool_list().set_selection(qvl_bitmask::tool_brush);
        EXPECT_TRUE(mask.is_white());

        painter.click(painter.over(160, 120));
        EXPECT_FALSE(mask.is_white()) << "the output is no longer drawn past the mask";
        // brush_x is a share of the mask's width: the middle of pixel 160 is 160.5 / 320.
        EXPECT_NEAR(mask.brush_x * 320, 160.5, 1e-6) << "picked under the pointer";
        EXPECT_NEAR(mask.brush_y * 240, 120.5, 1e-6) << "picked under the pointer";
        // The dab fades evenly from its middle: 255 * 5 / 10 is 127 without its fraction at five
        // pixels, and at ten the full 255 is reached, so the mask stays white from there on.
        const struct {
            int x, y, grey;
        } soft[] = {{160, 120, 0},   {165, 120, 127}, {155, 120, 127}, {160, 125, 127},
                    {160, 115, 127}, {170, 120, 255}, {160, 130, 255}, {171, 120, 255}};
        for (const auto& p : soft) {
            EXPECT_EQ(painter.grey_at(p.x, p.y), p.grey) << p.x << ", " << p.y;
            EXPECT_EQ(painter.alpha_at(p.x, p.y), 255) << p.x << ", " << p.y;
        }
        // The painted bytes and the texture are separate copies; comparing all of them shows that
        // the changed part was uploaded to the right place.
        EXPECT_TRUE(painter.texture_bytes() == mask.pixel_bytes()) << "the texture shows the pixels";

        // A corner: the pivot over it goes when a double click on the
        // surface hides its construction.
        mask.surface()->bshowconstruction = false;
        // In the corner three quarters of the dab fall outside the mask and must be cut off,
        // without running over into the neighbouring row.
        painter.click(painter.over(319, 0));
        EXPECT_NEAR(mask.brush_x * 320, 319.5, 1e-6);
        EXPECT_NEAR(mask.brush_y * 240, 0.5, 1e-6);
        EXPECT_EQ(painter.grey_at(319, 0), 0);
        // Five pixels from the middle again, along the row and up the column, with the same grey
        // as in the open.
        EXPECT_EQ(painter.grey_at(314, 0), 127);
        EXPECT_EQ(painter.grey_at(319, 5), 127);
        EXPECT_EQ(painter.grey_at(309, 0), 255);
        EXPECT_TRUE(painter.texture_bytes() == mask.pixel_bytes()) << "the inside quarter uploaded";

        // Both small pens click the same pixel. As the pen of 2 leaves no trace, this one copy
        // serves for both comparisons.
        std::vector<unsigned char> before = mask.pixel_bytes();
        set_pen(mask, 2, 100, 10, 1);
        painter.click(painter.over(80, 200));
        EXPECT_TRUE(mask.pixel_bytes() == before) << "a pen of 2 changes nothing";
        set_pen(mask, 3, 100, 10, 1);
        painter.click(painter.over(80, 200));
        EXPECT_EQ(painter.grey_at(80, 200), 0);
        // Pixel (80, 200) starts at byte (200 * 320 + 80) * 4 = 256320. Its three colour bytes
        // become 0 and its alpha stays. A pen of 3 reaches one pixel, where the fade is already
        // white, so nothing else may differ.
        before[(200 * 320 + 80) * 4] = before[(200 * 320 + 80) * 4 + 1] = before[(200 * 320 + 80) * 4 + 2] = 0;
        EXPECT_TRUE(mask.pixel_bytes() == before) << "a pen of 3 changes its middle only";

        set_pen(mask, 21, 100, 10, 50);
        painter.keystone().tool_list().set_selection(qvl_bitmask::tool_crosshair);
        painter.click(painter.over(240, 60));
        // The arms reach ten pixels each way like the brush, but without a fade.
        for (int d = -10; d <= 10; ++d) {
            EXPECT_EQ(painter.grey_at(240 + d, 60), 126) << d;
            EXPECT_EQ(painter.grey_at(240, 60 + d), 126) << d;
        }
        // The diagonal neighbour shows that the lines are one pixel thick, and the two pixels at a
        // distance of 11 that they end where the pen does.
        EXPECT_EQ(painter.grey_at(241, 61), 255);
        EXPECT_EQ(painter.grey_at(251, 60), 255);
        EXPECT_EQ(painter.grey_at(240, 71), 255);
    });
    EXPECT_EQ(result, 0);
}

// The place of the dab is compared with the point of the mask under the pointer, not with the
// pixel aimed at, because a screen pixel need not match a mask pixel on a mask of this size.
TEST(mask_paint, on_a_wide_mask_the_dab_lands_under_the_pointer)
{
    const int result = run_painting(1024, 576, [] {
        mask_painter painter;
        qvl_bitmask& mask = painter.mask();
        ASSERT_EQ(mask.mask_width(), 1024);
        // A pen of 3 blackens one pixel, which gives each dab a definite place.
        set_pen(mask, 3, 100, 10, 1);
        painter.keystone().tool_list().set_selection(qvl_bitmask::tool_brush);
        for (const int x : {131, 517, 1000}) {
            const wxPoint pointer = painter.over(x, 300);
            painter.click(pointer);
            const wxRealPoint under = painter.mask_point_under(pointer);
            // If no black pixel is found, -1 stays and lies far from the pointer, so the checks
            // below fail.
            int painted_x = -1;
            int painted_y = -1;
            for (int y = 0; y < 576; ++y) {
                for (int i = 0; i < 1024; ++i) {
                    // Only columns within ten of the target count, so the dabs of earlier rounds,
                    // hundreds of pixels away in the same mask, are not taken for this one.
                    if (painter.grey_at(i, y) == 0 && std::abs(i - x) < 10) {
                        painted_x = i;
                        painted_y = y;
                    }
                }
            }
            // A pixel's middle is compared with a point, hence the half; the tolerance is one mask
            // pixel.
            EXPECT_NEAR(painted_x + 0.5, under.x, 1.0) << x;
            EXPECT_NEAR(painted_y + 0.5, under.y, 1.0) << x;
        }
    });
    EXPECT_EQ(result, 0);
}

TEST(mask_paint, a_polygon_closed_with_the_pointer_is_filled_and_the_comment_written_beside_the_crosshair)
{
    const int result = run_painting(320, 240, [] {
        mask_painter painter;
        qvl_bitmask& mask = painter.mask();
        // With brightness 50 the fill is 126, which can be told from the white 255 as well as from
        // black.
        set_pen(mask, 21, 100, 10, 50);
        painter.keystone().tool_list().set_selection(qvl_bitmask::tool_polygon);
        // Each corner is a click of its own, and click() keeps them far enough apart in time not
        // to be joined into double clicks.
        for (const wxPoint& corner : {painter.over(40, 40), painter.over(120, 40), painter.over(120, 100),
                            painter.over(40, 100)})
            painter.click(corner);
        // Up to here the corners are only kept in a list; no pixel is painted.
        EXPECT_EQ(mask.polygon_corners().size(), 4u);
        EXPECT_EQ(painter.grey_at(80, 70), 255) << "not filled before it is closed";
        // The offset is in screen pixels, 20 right and 10 up from the first corner: a click near
        // that corner closes the polygon, it need not hit it.
        painter.click(painter.over(40, 40) + wxPoint(20, -10));
        EXPECT_TRUE(mask.polygon_corners().empty()) << "closed";
        // The middle and two points five pixels inside opposite corners, so a fill that is shifted
        // or cut short is noticed.
        for (const wxPoint& inside : {wxPoint(80, 70), wxPoint(45, 45), wxPoint(115, 95)})
            EXPECT_NEAR(painter.grey_at(inside.x, inside.y), 126, 1) << inside.x << ", " << inside.y;
        EXPECT_EQ(painter.grey_at(130, 70), 255);
        EXPECT_EQ(painter.grey_at(80, 110), 255);
        // The fill may change the colour only. ASSERT ends the script at the first wrong pixel,
        // where EXPECT could report up to 76800 of them.
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(painter.alpha_at(x, y), 255) << x << ", " << y;
        }

        {
            // The text is set before the click that writes it into the mask.
            qvl_use<qvl_settings> settings;
            settings->set_string("/keystone/", "crosshair_comment", "screen 1");
        }
        painter.keystone().tool_list().set_selection(qvl_bitmask::tool_crosshair_comment);
        painter.click(painter.over(160, 180));
        // Counts the text's pixels by their exact colour, blue and green 0 and red 153, which the
        // grey of the crosshair cannot match. The area starts at the height of the clicked point
        // and two columns right of it.
        int red = 0;
        for (int y = 180; y < 195; ++y) {
            for (int x = 162; x < 230; ++x) {
                const unsigned char* pixel = &mask.pixel_bytes()[(static_cast<size_t>(y) * 320 + x) * 4];
                red += pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 153;
            }
        }
        // A lower limit and not an exact count, since the shapes of the letters depend on the
        // font.
        EXPECT_GT(red, 20) << "the text's pixels right of the point";
        EXPECT_EQ(painter.grey_at(160, 180), 126) << "the crosshair over it";
        // The ends of the left and the lower arm, ten pixels from the middle.
        EXPECT_EQ(painter.grey_at(150, 180), 126);
        EXPECT_EQ(painter.grey_at(160, 170), 126);
    });
    EXPECT_EQ(result, 0);
}

TEST(mask_paint, undo_steps_back_over_pointer_strokes_and_over_an_import)
{
    // The picture has a folder of its own, as the one for the program is made inside run_painting.
    qvl_temp_resources pictures;
    // Every byte is 90, so the picture is recognised after the import by any of its pixels.
    std::vector<unsigned char> small(64 * 32 * 4, 90);
    ASSERT_TRUE(save_png(64, 32, small.data(), wxString::FromUTF8(pictures.folder() + "/small.png"), 4));
    const wxString small_path = wxString::FromUTF8(pictures.folder() + "/small.png");
    const int result = run_painting(320, 240, [small_path] {
        mask_painter painter;
        qvl_bitmask& mask = painter.mask();
        // A pen of 11 reaches five pixels, so the dabs, 40 pixels apart and more, do not touch.
        set_pen(mask, 11, 100, 10, 1);
        painter.keystone().tool_list().set_selection(qvl_bitmask::tool_brush);
        // Each stroke paints where it starts; its release paints where it
        // ends, after the undo step is recorded.
        painter.stroke(painter.over(60, 60), painter.over(100, 60));
        painter.stroke(painter.over(60, 160), painter.over(100, 160));
        // The first stroke runs from a to b, the second from c to d.
        const struct {
            int x, y;
        } a{60, 60}, b{100, 60}, c{60, 160}, d{100, 160};
        for (const auto& p : {a, b, c, d})
            ASSERT_EQ(painter.grey_at(p.x, p.y), 0) << p.x << ", " << p.y;

        // The first step holds a alone, the second a, b and c, because b was painted after the
        // first was recorded. Undo goes back to the first, so b disappears along with c and d.
        // Redo brings the second, in which d is missing, as its dab came after that step.
        mask.undo();
        EXPECT_EQ(painter.grey_at(a.x, a.y), 0);
        EXPECT_EQ(painter.grey_at(b.x, b.y), 255) << "the first stroke before its last dab";
        EXPECT_EQ(painter.grey_at(c.x, c.y), 255);
        EXPECT_EQ(painter.grey_at(d.x, d.y), 255);
        // Going through the history must also upload the pixels again.
        EXPECT_TRUE(painter.texture_bytes() == mask.pixel_bytes());
        mask.redo();
        EXPECT_EQ(painter.grey_at(a.x, a.y), 0);
        EXPECT_EQ(painter.grey_at(b.x, b.y), 0);
        EXPECT_EQ(painter.grey_at(c.x, c.y), 0);
        EXPECT_EQ(painter.grey_at(d.x, d.y), 255) << "the second stroke before its last dab";

        // The stroke ends where it starts, so the dab of its release falls on the spot the press
        // has painted, and no dab elsewhere is left out of the recorded step.
        painter.stroke(painter.over(200, 100), painter.over(200, 100));
        // A copy, since the import replaces the mask's pixels and its size.
        const std::vector<unsigned char> before_import = mask.pixel_bytes();
        ASSERT_TRUE(mask.load_file(wxFileName(small_path)));
        ASSERT_EQ(mask.mask_width(), 64);
        mask.undo();
        // The size belongs to the step too: without it the restored bytes would not fit the mask's
        // rows.
        EXPECT_EQ(mask.mask_width(), 320);
        EXPECT_EQ(mask.mask_height(), 240);
        EXPECT_TRUE(mask.pixel_bytes() == before_import) << "the mask as it was before the import";
        EXPECT_TRUE(painter.texture_bytes() == mask.pixel_bytes());
        mask.redo();
        EXPECT_EQ(mask.mask_width(), 64);
        EXPECT_EQ(painter.grey_at(10, 10), 90) << "the imported picture again";
        // Drawing after the change from 320 x 240 back to 64 x 32 shows that the view copes with a
        // mask whose size changes through the history.
        EXPECT_TRUE(qvl_run_frames(2)) << "drawn at the size the history gives";
    });
    EXPECT_EQ(result, 0);
}

TEST(mask_paint, pointer_on_the_preview_opacity_slider_shows_the_output_under_the_mask_own_display)
{
    const int result = run_painting(320, 240, [] {
        // The clip is given the address of this local, so the layer and the clip are removed at
        // the end of the script, before it goes.
        qvl_solid_media media(64, 64, {200, 100, 40, 255});
        qvl_clip* clip = new qvl_clip;
        clip->set_media(&media);
        const qvl_ptr<qvl_layer> layer = qvl_trackmanager::instance()->add_layer(qvl_ptr<qvl_clip>(clip), 0, 0);
        ASSERT_TRUE(layer);
        layer->select_scale_mode(qvl_layer::scale_fill);
        mask_painter painter;
        qvl_slider& slider = painter.keystone().preview_opacity_slider();
        // At 1 the mask is drawn fully opaque; the first colour check below starts from that.
        EXPECT_EQ(slider.get_value(), 1.0f);
        // The white mask over the output, seen on the page at a point clear
        // of the mask surface's handles.
        qvlGLCanvas* canvas = the_app()->main_frame()->canvas();
        const qvl_floatrect box = painter.mask().get_screen_rect();
        const int x = static_cast<int>(box.x1 + 0.25f * (box.x2 - box.x1));
        // The box is measured from the bottom and the window's rows from the top.
        const int y = static_cast<int>(canvas_height) - 1 - static_cast<int>(box.y1 + 0.7f * (box.y2 - box.y1));
        const std::array<int, 3> output{200, 100, 40};
        // The expected colour is white laid over the output at the given opacity. At 0.25, red is
        // 0.25 * 255 + 0.75 * 200 = 213.75, green 138.75 and blue 93.75. Each may be off by 4.
        const auto shows = [&](float opacity) {
            const std::array<uint8_t, 3> seen = window_pixel(canvas, x, y);
            for (size_t c = 0; c < 3; ++c) {
                const float expected = opacity * 255 + (1 - opacity) * output[c];
                if (std::abs(seen[c] - expected) > 4)
                    return false;
            }
            return true;
        };
        // The picture is polled, as it may take some frames until the layer is on the page; a
        // single look could come too early.
        EXPECT_TRUE(qvl_run_events_until([&] { return shows(1); })) << "the mask hides the output at first";

        qvl_pointer_click(qvl_screen_point_of(slider, 0.25f, 0.5f));
        // The click lands on a whole pixel, so the slider's value is only near 0.25. The colours
        // are worked out from the value it really has, which keeps that rounding out of the
        // comparison.
        const float opacity = slider.get_value();
        EXPECT_NEAR(opacity, 0.25f, 0.02f);
        EXPECT_TRUE(qvl_run_events_until([&] { return shows(opacity); }))
            << "the output shows under the mask at the slider's opacity";

        // First the layer, then the clip it shows; the events give the queued deletion its turn
        // before the media goes out of scope.
        qvl_trackmanager::instance()->delete_layer(layer);
        qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clip));
        qvl_run_events(100);
    });
    EXPECT_EQ(result, 0);
}
