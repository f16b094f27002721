// The keystone pass as the output stage runs it: surfaces warp the composite
// (or a helper picture) through their pivot grids, the mask multiplies the
// result, multisampling and the dome pass keep what is drawn, and the
// panorama wizard lays out beamers and soft edges.
#include "tests/keystone/qvl_keystone_test.h"

#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "keystone/qvl_keystone2elementcontrol.h"
#include "tests/support/qvl_stored_setting.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

using namespace qvl_test_colours;

namespace {

// A place in output units: 0 to 1 across the output, with y growing upwards from the bottom edge.
struct warp_point {
    double x;
    double y;
};

// The picture's pixels, bottom row first, as a texture holds them.
class warp_picture {
public:
    explicit warp_picture(const std::string& path)
    {
        // wxWidgets keeps a global list of image handlers and owns what is added to it, hence the
        // new without a delete. The check keeps a second picture from adding the handler again.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        image_.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    }

    // The width stands for both directions where expected_warp derives its border, so the picture
    // has to be square.
    int side() const { return image_.GetWidth(); }

    // The texel at (x, y), y from the bottom, clamped to the edges.
    std::array<double, 3> texel(int x, int y) const
    {
        // sample() asks for texels one step outside the picture at its edges, such as x = -1 for s
        // = 0, so the clamp is needed for a valid read.
        x = std::clamp(x, 0, image_.GetWidth() - 1);
        y = std::clamp(y, 0, image_.GetHeight() - 1);
        // wxImage counts rows from the top. In a picture 256 high, y = 0 reads row 255.
        const int row = image_.GetHeight() - 1 - y;
        return {double(image_.GetRed(x, row)), double(image_.GetGreen(x, row)), double(image_.GetBlue(x, row))};
    }

    // Bilinear filtering at texture coordinates (s, t).
    std::array<double, 3> sample(double s, double t) const
    {
        // Texel centres lie at half steps. With a width of 256, s = 0.5 gives x = 127.5, an equal
        // mix of texels 127 and 128.
        const double x = s * image_.GetWidth() - 0.5;
        const double y = t * image_.GetHeight() - 0.5;
        // Rounding down matters below zero: s = 0 gives x = -0.5, so x0 = -1 and fx = 0.5. A plain
        // cast would give x0 = 0 and a negative weight.
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0;
        const double fy = y - y0;
        std::array<double, 3> mixed{};
        for (size_t c = 0; c < 3; ++c) {
            const double bottom = texel(x0, y0)[c] * (1 - fx) + texel(x0 + 1, y0)[c] * fx;
            const double top = texel(x0, y0 + 1)[c] * (1 - fx) + texel(x0 + 1, y0 + 1)[c] * fx;
            mixed[c] = bottom * (1 - fy) + top * fy;
        }
        return mixed;
    }

private:
    wxImage image_;
};

// The surface point of parameters (s, t) between four corners: bottom left,
// bottom right, top left, top right.
warp_point bilinear_point(const std::array<warp_point, 4>& c, double s, double t)
{
    // The four weights add up to 1, and at a corner one of them is 1 and the rest are 0: (s, t) =
    // (1, 1) gives exactly c[3].
    return {(1 - s) * (1 - t) * c[0].x + s * (1 - t) * c[1].x + (1 - s) * t * c[2].x + s * t * c[3].x,
            (1 - s) * (1 - t) * c[0].y + s * (1 - t) * c[1].y + (1 - s) * t * c[2].y + s * t * c[3].y};
}

// The parameters of the surface point p (Newton steps); false outside 0..1.
bool bilinear_parameters(const std::array<warp_point, 4>& c, warp_point p, double& s, double& t)
{
    // The point itself is the first guess. For the unmoved unit square it is already the answer,
    // and for a moderately moved corner it is close.
    s = p.x;
    t = p.y;
    for (int step = 0; step < 30; ++step) {
        const warp_point q = bilinear_point(c, s, t);
        // The partial derivatives of bilinear_point: xs and ys for a step in s, xt and yt for a
        // step in t. They depend on the current s and t, so each step computes them anew.
        const double xs = (1 - t) * (c[1].x - c[0].x) + t * (c[3].x - c[2].x);
        const double ys = (1 - t) * (c[1].y - c[0].y) + t * (c[3].y - c[2].y);
        const double xt = (1 - s) * (c[2].x - c[0].x) + s * (c[3].x - c[1].x);
        const double yt = (1 - s) * (c[2].y - c[0].y) + s * (c[3].y - c[1].y);
        const double det = xs * yt - xt * ys;
        // With a determinant near zero the two directions are almost parallel and the division
        // below has no usable result, so the point counts as outside.
        if (std::fabs(det) < 1e-12)
            return false;
        const double dx = p.x - q.x;
        const double dy = p.y - q.y;
        // Cramer's rule for the 2 x 2 system that turns the remaining distance (dx, dy) into
        // changes of s and t.
        s += (dx * yt - dy * xt) / det;
        t += (xs * dy - ys * dx) / det;
    }
    // The range is tested after the last step, because s and t may leave 0..1 on the way to a
    // solution inside it.
    return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

// A pixel of the expected warp; none where the board's outermost texels are
// filtered against the texture's transparent border.
using warp_expectation = std::optional<qvl_rgba>;

// Whether a drawn pixel matches the expected picture at the same place or
// one pixel beside it (a mesh of flat steps and pixel-centre rasterising
// may shift an edge by a pixel), each channel within one step.
bool near_expected(const std::vector<warp_expectation>& expected, int width, int height, int x, int y,
                   const qvl_rgba& drawn)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int ex = x + dx;
            const int ey = y + dy;
            // Places outside the picture are skipped, so a pixel in the corner of the output has
            // four candidates instead of nine.
            if (ex < 0 || ey < 0 || ex >= width || ey >= height)
                continue;
            const warp_expectation& wanted = expected[static_cast<size_t>(ey) * width + ex];
            // An unset neighbour accepts whatever was drawn. The pixels right beside the unset
            // band therefore go unchecked as well.
            if (!wanted)
                return true;
            const qvl_rgba& e = *wanted;
            bool same = true;
            for (size_t c = 0; c < 4; ++c)
                same = same && std::abs(int(e[c]) - int(drawn[c])) <= 1;
            if (same)
                return true;
        }
    }
    return false;
}

// Compares the graphics card's warp with one computed on the CPU. A test calls start() first, sets
// up a surface, draws a frame, and passes it to matches() together with the result of
// expected_warp(), which uses the width and height current at that time.
class keystone_warp_test : public qvl_keystone_test {
protected:
    // The first surface shows the checker board at the grade.
    qvl_keystone2element& checker_surface(int grade)
    {
        qvl_keystone2element& surface = *keystone().elements().at(0);
        surface.helper_texture = "checker";
        surface.helper_texture_size = "256";
        surface.iprecision = grade;
        return surface;
    }

    // The CPU's warp of the board onto four corners (in output units).
    std::vector<warp_expectation> expected_warp(const std::array<warp_point, 4>& corners) const
    {
        // The 256 in the path has to agree with helper_texture_size in checker_surface, or the two
        // sides would filter different pictures.
        const warp_picture board(QVL_SOURCE_RESOURCES "/skin/keystone/256/checker.png");
        // Filtering reaches beyond the picture within half a texel of its edge, and the rest of
        // the 1.5 is margin. For 256 texels the band is about 0.0059 wide in s and t.
        const double border = 1.5 / board.side();
        const auto near_border = [border](double p) { return p < border || p > 1 - border; };
        std::vector<warp_expectation> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double s = 0;
                double t = 0;
                // Pixels are sampled at their centres, as the rasteriser does: x = 0 in a width of
                // 256 stands for 0.5 / 256, not for 0.
                if (!bilinear_parameters(corners, {(x + 0.5) / width, (y + 0.5) / height}, s, t)) {
                    // Outside the surface the output is expected to stay fully transparent black,
                    // which is a checked value, unlike the unset pixels below.
                    pixels.push_back(qvl_rgba{0, 0, 0, 0});
                    continue;
                }
                if (near_border(s) || near_border(t)) {
                    pixels.emplace_back();
                    continue;
                }
                const std::array<double, 3> c = board.sample(s, t);
                pixels.push_back(qvl_rgba{uint8_t(std::lround(c[0])), uint8_t(std::lround(c[1])), uint8_t(std::lround(c[2])), 255});
            }
        }
        return pixels;
    }

    // Every drawn pixel near the expected picture; the failure names the
    // count and the first few that are not.
    ::testing::AssertionResult matches(const std::vector<warp_expectation>& expected,
                                       const std::vector<qvl_rgba>& drawn) const
    {
        size_t count = 0;
        std::ostringstream first;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const qvl_rgba d = at(drawn, x, y);
                if (near_expected(expected, width, height, x, y, d))
                    continue;
                // An unset pixel accepts itself in near_expected and so doesn't get here. The
                // fallback value merely satisfies the type.
                const qvl_rgba& e = expected[static_cast<size_t>(y) * width + x].value_or(qvl_rgba{});
                // The count goes on after the fifth pixel, so the message gives the full number
                // with five samples.
                if (count++ < 5)
                    first << " (" << x << ", " << y << "): " << int(d[0]) << " " << int(d[1]) << " " << int(d[2])
                          << " " << int(d[3]) << " for " << int(e[0]) << " " << int(e[1]) << " " << int(e[2]) << " "
                          << int(e[3]) << ";";
            }
        }
        if (count == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << count << " pixels differ:" << first.str();
    }
};

} // namespace

TEST_F(keystone_warp_test, a_surface_warps_the_board_as_its_moved_corner_says)
{
    // Output and board are both 256 x 256, so the unmoved surface shows one texel per pixel and
    // the first comparison has almost no filtering in it.
    start(256, 256);
    checker_surface(32);
    const std::array<warp_point, 4> square{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    const std::vector<qvl_rgba> board = frame_with_pictures();
    ASSERT_EQ(board.size(), 256u * 256u);
    EXPECT_TRUE(matches(expected_warp(square), board)) << "the unmoved surface shows the board";
    EXPECT_TRUE(colours_near({220, 30, 30, 255}, at(board, 5, 5))) << "the marked square at the bottom left";

    qvl_use<qvl_addressresolver> resolver;
    // Addresses count from 1, while elements() and pivot() count from 0: element 1, column 2, row
    // 2 is elements()[0]->pivot(3), the top right corner.
    const qvl_ptr<qvl_widget> x = resolver->resolve("/qvl/keystone/element/1/pivot/col/2/row/2/xposition");
    const qvl_ptr<qvl_widget> y = resolver->resolve("/qvl/keystone/element/1/pivot/col/2/row/2/yposition");
    ASSERT_TRUE(x && y);
    // Offsets are measured from the middle of the surface at 0.5. An offset of (0.35, 0.3) puts
    // the corner at (0.85, 0.8), the last corner of the expected warp below.
    x->set_value(0.35f);
    y->set_value(0.3f);
    const std::vector<qvl_rgba> warped = frame();
    const std::vector<warp_expectation> expected = expected_warp({{{0, 0}, {1, 0}, {0, 1}, {0.85, 0.8}}});
    EXPECT_TRUE(matches(expected, warped));
    // Pixel 250 has its centre at 250.5 / 256 = 0.979 in both directions, well past the corner at
    // (0.85, 0.8).
    EXPECT_EQ(at(warped, 250, 250), (qvl_rgba{0, 0, 0, 0})) << "nothing beyond the moved corner";
    EXPECT_EQ(at(warped, 250, 5)[3], 255) << "the unmoved corners stay";
    // Both values lie beyond the allowed offsets, one on each side, so the pivot has to stop at
    // its highest and lowest limit.
    x->set_value(7.0f);
    y->set_value(-3.0f);
    const qvl_keystone2pivot& corner = *keystone().elements()[0]->pivot(3);
    EXPECT_FLOAT_EQ(corner.trans_x, qvl_keystone2pivot::highest_offset) << "receivers reach no farther";
    EXPECT_FLOAT_EQ(corner.trans_y, qvl_keystone2pivot::lowest_offset);
}

TEST_F(keystone_warp_test, rotation_and_grid_size_apply_through_the_element_page)
{
    start(256, 256);
    qvl_keystone2element& surface = *keystone().elements().at(0);
    qvl_keystone2elementcontrol& page = keystone().element_page();
    page.set_elements({keystone().elements().at(0)});
    // Three pivots along each side make a grid of 3 * 3 = 9.
    page.pivots().set_value(3);
    page.apply_values();
    ASSERT_EQ(surface.pivot_count(), 9u);
    // Pivots are stored column by column, from the bottom up. Column 1, row 2 is index 5, which a
    // 2 x 2 grid doesn't have, so it is fetched after the grid has grown.
    const qvl_keystone2pivot& top_middle = *surface.pivot(1 * 3 + 2);
    EXPECT_NEAR(top_middle.trans_x, 0, 1e-6);
    EXPECT_NEAR(top_middle.trans_y, 0.5, 1e-6);
    // The control counts tenths of a degree, so 900 is 90 degrees. The turn is clockwise: the
    // pivot goes from the top middle (0, 0.5) to the right middle (0.5, 0).
    page.rotation().set_value(900);
    page.apply_values();
    EXPECT_NEAR(top_middle.trans_x, 0.5, 1e-5) << "a quarter turn";
    EXPECT_NEAR(top_middle.trans_y, 0, 1e-5);
}

TEST_F(keystone_warp_test, the_mask_blanks_where_it_is_black)
{
    start(320, 240);
    show_colour(white);
    qvl_bitmask& mask = keystone().mask();
    ASSERT_EQ(mask.mask_width(), 320);
    ASSERT_EQ(mask.mask_height(), 240);
    std::vector<unsigned char> bytes(mask.pixel_bytes());
    // Blackens the right half. Three of the four bytes of a pixel are cleared and alpha stays as
    // it was; pixel (160, 1) starts at byte (320 + 160) * 4 = 1920.
    for (int y = 0; y < 240; ++y)
        for (int x = 160; x < 320; ++x)
            std::fill_n(bytes.begin() + (static_cast<std::ptrdiff_t>(y) * 320 + x) * 4, 3, 0);
    mask.set_pixels(bytes);
    const std::vector<qvl_rgba> shown = frame();
    // The columns nearest the edge at 160 are 157 and 162, which leaves room for filtering across
    // it.
    for (const int y : {2, 120, 237}) {
        for (const int x : {2, 100, 157}) {
            EXPECT_TRUE(colours_near(white, at(shown, x, y))) << x << ", " << y;
        }
        for (const int x : {162, 250, 317}) {
            const qvl_rgba p = at(shown, x, y);
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << ", " << y;
        }
    }
}

// A white mask over one unwarped surface draws the frame as the full pass
// (canvas, then the mask composed over it) does, also where the surface is
// translucent; moving a pivot of the surface or of the mask, or painting the
// mask, shows at once.
TEST_F(keystone_warp_test, a_white_mask_over_one_unwarped_surface_shows_what_the_full_pass_shows)
{
    start(256, 256);
    // Half alpha on a single pivot makes the surface translucent towards that corner, so a wrong
    // blend with the mask would show.
    checker_surface(32).pivot(0)->set_colour({1, 1, 1, 0.5f});
    const std::vector<qvl_rgba> straight = frame_with_pictures();
    qvl_bitmask& mask = keystone().mask();
    const std::vector<unsigned char> white_mask = mask.pixel_bytes();
    std::vector<unsigned char> nearly_white = white_mask;
    // One byte at 254 means the mask is no longer all white, which brings in the full pass. It
    // changes the picture by about one step at most, and the tolerance of 1 below absorbs that.
    nearly_white[0] = 254;
    mask.set_pixels(nearly_white);
    const std::vector<qvl_rgba> full = frame();
    ASSERT_EQ(straight.size(), full.size());
    size_t differing = 0;
    for (size_t i = 0; i < full.size(); ++i)
        differing += colours_near(full[i], straight[i], 1) ? 0 : 1;
    EXPECT_EQ(differing, 0u) << "white mask against the full pass";
    // The changes below start from the white mask, so that each one is tested as the sole
    // difference from the straight frame.
    mask.set_pixels(white_mask);

    std::vector<unsigned char> half_black = white_mask;
    std::fill(half_black.begin(), half_black.begin() + static_cast<std::ptrdiff_t>(half_black.size() / 2), 0);
    qvl_keystone2pivot& surface_corner = *keystone().elements().at(0)->pivot(3);
    qvl_keystone2pivot& mask_corner = *mask.surface()->pivot(3);
    struct change {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    // Each change comes with its exact reverse. Steps of 0.25 lose nothing in floating point on an
    // offset such as 0.5, which the strict comparison at the end relies on.
    const std::vector<change> changes = {
        {"a surface pivot moves", [&] { surface_corner.trans_x -= 0.25f; }, [&] { surface_corner.trans_x += 0.25f; }},
        {"a mask pivot moves", [&] { mask_corner.trans_y -= 0.25f; }, [&] { mask_corner.trans_y += 0.25f; }},
        {"the mask is painted", [&] { mask.set_pixels(half_black); }, [&] { mask.set_pixels(white_mask); }},
    };
    for (const change& c : changes) {
        c.make();
        const std::vector<qvl_rgba> changed = frame();
        // The changed frame is already stored, so undoing comes before the check and the next
        // change starts clean.
        c.undo();
        size_t moved = 0;
        for (size_t i = 0; i < changed.size(); ++i)
            moved += colours_near(changed[i], straight[i], 1) ? 0 : 1;
        // More than a sixteenth of the picture, 65536 / 16 = 4096 pixels, must differ, so a few
        // stray edge pixels can't pass for the change.
        EXPECT_GT(moved, straight.size() / 16) << c.what;
    }
    // No tolerance here: a pivot or mask state left over from a change would show as a different
    // frame.
    EXPECT_EQ(frame(), straight) << "every change undone";
}

TEST_F(keystone_warp_test, multisampling_is_limited_to_what_the_card_takes)
{
    // The third argument asks for 16 samples. The reduced count has to appear in the running
    // keystone and in the stored setting; a missing setting would read as 0 and fail.
    start(64, 64, 16);
    EXPECT_EQ(keystone().multisample_count(), 4);
    EXPECT_EQ(qvl_stored_number("/performance/", "keystone_multisampling_size", 0), 4);
}

TEST_F(keystone_warp_test, the_dome_pass_follows_the_render_size)
{
    start(320, 240);
    show_colour(orange);
    checker_surface(8);
    keystone().create_element(_("Keystone"));
    qvl_use<qvl_settings>()->set_bool("/windows/domeprojection/", "open_on_start", true);
    // Draws once through the dome at 320 x 240 and drops the result. The dome pass has then worked
    // at the old size before the size changes, so anything it kept from that size would spoil the
    // later comparison.
    frame_with_pictures();
    // The fixture's own width and height change along with the settings, since the pixel helpers
    // count with them.
    width = 640;
    height = 480;
    set_setting("/windows/out/", "rendersizeX", width);
    set_setting("/windows/out/", "rendersizeY", height);
    const std::vector<qvl_rgba> through_dome = frame();
    qvl_use<qvl_settings>()->set_bool("/windows/domeprojection/", "open_on_start", false);
    const std::vector<qvl_rgba> plain = frame();
    ASSERT_EQ(through_dome.size(), plain.size());
    size_t differing = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        differing += colours_near(plain[i], through_dome[i]) ? 0 : 1;
    EXPECT_EQ(differing, 0u);
}

namespace {

// Adds a parameter to the warp fixture: the sample count that the test hands to start().
class keystone_samples_test : public keystone_warp_test, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(keystone_samples_test, of_two_overlapping_surfaces_the_later_one_shows)
{
    start(128, 128, GetParam());
    show_colour(orange);
    checker_surface(8);
    keystone().create_element(_("Keystone"));
    ASSERT_EQ(keystone().elements().size(), 2u);
    const std::vector<qvl_rgba> shown = frame_with_pictures();
    // The new surface covers the whole output, so orange has to show along the diagonal from
    // corner to corner.
    for (const int p : {3, 40, 64, 90, 124})
        EXPECT_TRUE(colours_near(orange, at(shown, p, p), 2)) << p;

    // The board moved behind the orange surface's place in the list shows.
    qvl_keystone2element::select(keystone().elements().at(0).get());
    keystone().show_element_panel();
    // This acts on the selection, so the board is selected first. At the end of the list it is
    // drawn last and covers the orange surface.
    keystone().move_selected_elements(qvl_keystone2::move_to_end);
    const std::vector<qvl_rgba> reordered = frame();
    EXPECT_TRUE(colours_near({220, 30, 30, 255}, at(reordered, 5, 5), 2));
    EXPECT_FALSE(colours_near(orange, at(reordered, 64, 64), 2));
}

// Runs the test once without multisampling and once with 4 samples.
INSTANTIATE_TEST_SUITE_P(samples, keystone_samples_test, ::testing::Values(0, 4));

TEST_F(keystone_warp_test, the_panorama_wizard_lays_out_beamers_and_soft_edges)
{
    // Three beamers across 600 pixels get 200 each, which puts the seams at x = 200 and x = 400.
    start(600, 100);
    show_colour(white);
    ASSERT_EQ(keystone().elements().size(), 1u) << "one surface at start";
    EXPECT_EQ(keystone().elements()[0]->type, qvl_keystone2element::type_plain);
    keystone().beamers().set_value(3);
    keystone().build_panorama();
    std::vector<int> types;
    for (const qvl_ptr<qvl_keystone2element>& e : keystone().elements())
        types.push_back(e->type);
    // Three beamer surfaces come first, then four ramps, two for each of the two seams. The ramps
    // follow the surfaces in the list and are therefore drawn over them.
    EXPECT_EQ(types, (std::vector<int>{1, 3, 2, 5, 6, 5, 6}));
    // The middles of three equal parts: 1/6, 3/6 and 5/6 of the width.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(keystone().elements()[i]->get_position().x, (2.0 * i + 1) / 6, 1e-6) << i;
    const qvl_keystone2element& first = *keystone().elements()[0];
    // The last pivot is the top right corner. It reads the composite up to 0.3667, about 0.0333
    // past the first third, which is the overlap for the soft edge.
    EXPECT_NEAR(first.pivot(first.pivot_count() - 1)->get_texcoords().x, 0.3667, 1e-4);

    // White everywhere but the ramps, which darken to black at the seams (the
    // outermost columns filter the composite with the texture's transparent
    // border).
    const std::vector<qvl_rgba> shown = frame();
    const auto red_at = [&](int x) { return int(at(shown, x, 50)[0]); };
    for (const int x : {10, 100, 150, 250, 300, 350, 450, 589})
        EXPECT_GE(red_at(x), 254) << x;
    // Pixels 199 and 200 lie on either side of the first seam, 399 and 400 on either side of the
    // second.
    for (const int x : {199, 200, 399, 400})
        EXPECT_LE(red_at(x), 2) << x;
    for (const int seam : {200, 400}) {
        // Stops before seam - 1, so the last pair compared is 198 and 199 and no pair crosses the
        // seam, where the direction turns.
        for (int x = seam - 45; x < seam - 1; ++x)
            EXPECT_GE(red_at(x), red_at(x + 1)) << "falling towards the seam at " << x;
        for (int x = seam; x < seam + 45; ++x)
            EXPECT_LE(red_at(x), red_at(x + 1)) << "rising after the seam at " << x;
    }

    // The falling ramp is the rising one read backwards.
    const auto ramp = [](const qvl_keystone2element& e) {
        // glGetTexImage writes the whole level, so the buffer holds all ramp_side * ramp_side
        // texels although the comparison below reads just the first row.
        std::vector<qvl_rgba> row(qvl_keystone2element::ramp_side * qvl_keystone2element::ramp_side);
        glBindTexture(GL_TEXTURE_2D, e.get_own_texture());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return row;
    };
    const std::vector<qvl_rgba> rising = ramp(*keystone().elements()[3]);
    const std::vector<qvl_rgba> falling = ramp(*keystone().elements()[4]);
    // Starts at 1 because the mirror of index 0 would be ramp_side, the first texel of the next
    // row. Index 1 is compared with ramp_side - 1.
    for (int i = 1; i < qvl_keystone2element::ramp_side; ++i)
        EXPECT_EQ(falling[i][3], rising[qvl_keystone2element::ramp_side - i][3]) << i;

    keystone().softedge_switch().set_value(0);
    // Building again replaces the seven earlier elements. With soft edges off, three surfaces of
    // type 0 remain and there are no ramps.
    keystone().build_panorama();
    types.clear();
    for (const qvl_ptr<qvl_keystone2element>& e : keystone().elements())
        types.push_back(e->type);
    EXPECT_EQ(types, (std::vector<int>{0, 0, 0}));
}
