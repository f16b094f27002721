// A surface's mesh, kept from frame to frame, draws the very pixels that the
// GL evaluators draw from its pivots at its precision, also after each kind
// of edit of what the evaluators take.
#include "tests/keystone/qvl_keystone_test.h"

#include "keystone/qvl_keystone2element.h"
#include "tests/support/qvl_gl_test.h"

#include <cmath>
#include <functional>
#include <random>
#include <sstream>

namespace {

const int target_side = 512;
const int noise_side = 256;

// A texture of random texels, each shown unfiltered: a texture coordinate
// that drifts shows as another texel.
class noise_texture {
public:
    noise_texture()
    {
        std::mt19937 random(7);
        std::vector<uint8_t> texels(static_cast<size_t>(noise_side) * noise_side * 4);
        for (uint8_t& t : texels)
            t = static_cast<uint8_t>(random());
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, noise_side, noise_side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~noise_texture() { glDeleteTextures(1, &texture_); }
    noise_texture(const noise_texture&) = delete;
    noise_texture& operator=(const noise_texture&) = delete;
    GLuint id() const { return texture_; }

private:
    GLuint texture_ = 0;
};

class keystone_mesh_test : public qvl_keystone_test {
protected:
    // A surface of the grid size and precision, its pivots moved off the
    // grid (some out of the output's plane), each of its own colour, half
    // of them translucent.
    qvl_keystone2element& warped_surface(int side, int precision)
    {
        qvl_keystone2element& surface = *keystone().elements().at(0);
        surface.inumpivots = side;
        surface.iprecision = precision;
        surface.build_grid();
        for (size_t i = 0; i < surface.pivot_count(); ++i) {
            qvl_keystone2pivot& p = *surface.pivot(i);
            const double a = static_cast<double>(i);
            p.trans_x += static_cast<float>(0.11 * std::sin(a * 1.7));
            p.trans_y += static_cast<float>(0.09 * std::cos(a * 2.3));
            p.trans_z = i % 3 == 0 ? static_cast<float>(0.2 * std::sin(a)) : 0;
            p.set_colour({static_cast<float>(0.5 + 0.5 * std::sin(a)), static_cast<float>(0.5 + 0.5 * std::cos(a)),
                          static_cast<float>(i % 5) / 4, i % 2 == 0 ? 1.0f : 0.6f});
        }
        return surface;
    }

    // The surface drawn over a cleared target with the noise texture, as
    // the output draws surfaces: by draw_mesh, or by the GL evaluators.
    std::vector<qvl_rgba> drawn(qvl_keystone2element& surface, bool by_evaluators)
    {
        target_.bind();
        qvl_view_box(0, 1, 0, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, noise_.id());
        if (by_evaluators)
            draw_by_evaluators(surface);
        else
            surface.draw_mesh();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        std::vector<qvl_rgba> pixels(static_cast<size_t>(target_side) * target_side);
        glReadPixels(0, 0, target_side, target_side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The count of pixels that differ between the two drawings, and the
    // first of them.
    static ::testing::AssertionResult same_pixels(const std::vector<qvl_rgba>& cached,
                                                  const std::vector<qvl_rgba>& evaluated)
    {
        size_t differing = 0;
        std::ostringstream first;
        for (size_t i = 0; i < cached.size(); ++i) {
            if (cached[i] == evaluated[i])
                continue;
            if (differing++ == 0)
                first << " first at (" << i % target_side << ", " << i / target_side << ")";
        }
        if (differing == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << differing << " pixels differ;" << first.str();
    }

private:
    static void draw_by_evaluators(const qvl_keystone2element& surface)
    {
        const qvl_keystone_mesh::controls controls = surface.evaluator_controls(false);
        const int n = controls.side;
        glPushMatrix();
        glTranslatef(surface.trans_x, surface.trans_y, 0);
        glEnable(GL_MAP2_VERTEX_3);
        glEnable(GL_AUTO_NORMAL);
        glEnable(GL_MAP2_TEXTURE_COORD_2);
        glEnable(GL_MAP2_COLOR_4);
        glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, n, 0, 1, 3 * n, n, controls.positions.data());
        glMap2f(GL_MAP2_TEXTURE_COORD_2, 0, 1, 2, n, 0, 1, 2 * n, n, controls.texcoords.data());
        glMap2f(GL_MAP2_COLOR_4, 0, 1, 4, n, 0, 1, 4 * n, n, controls.colours.data());
        glMapGrid2f(controls.precision, 0, 1, controls.precision, 0, 1);
        glEnable(GL_MULTISAMPLE);
        glEvalMesh2(GL_FILL, 0, controls.precision, 0, controls.precision);
        glDisable(GL_MULTISAMPLE);
        glDisable(GL_MAP2_COLOR_4);
        glDisable(GL_MAP2_TEXTURE_COORD_2);
        glDisable(GL_AUTO_NORMAL);
        glDisable(GL_MAP2_VERTEX_3);
        glPopMatrix();
    }

    qvl_offscreen_target target_{target_side, target_side};
    noise_texture noise_;
};

struct mesh_case {
    int side;
    int precision;
};

// The grid sizes the evaluators take in their two ways (bilinear and of
// higher order), at precisions whose steps do and do not add up exactly.
const mesh_case mesh_cases[] = {{8, 128}, {2, 7}, {3, 33}, {5, 2}, {8, 100}};

// What the operator and the files change of a surface: each must show in
// the next frame.
struct surface_edit {
    const char* what;
    std::function<void(qvl_keystone2element&)> apply;
};

const surface_edit surface_edits[] = {
    {"a pivot dragged", [](qvl_keystone2element& s) { s.pivot(s.pivot_count() / 2)->trans_x += 0.05f; }},
    {"a pivot's brightness", [](qvl_keystone2element& s) { s.pivot(0)->set_colour({0.2f, 0.2f, 0.2f, 1}); }},
    {"a pivot's texture place", [](qvl_keystone2element& s) { s.pivot(0)->set_texcoords(0.3, 0.6); }},
    {"the precision", [](qvl_keystone2element& s) { s.iprecision = 19; }},
    {"the scale", [](qvl_keystone2element& s) {
         s.iscale = 80;
         s.apply_scale();
     }},
    {"the rotation", [](qvl_keystone2element& s) {
         s.frotation = 1;
         s.apply_rotation();
     }},
    {"a fresh grid of another size", [](qvl_keystone2element& s) {
         s.inumpivots = 4;
         s.build_grid();
     }},
};

} // namespace

TEST_F(keystone_mesh_test, the_kept_mesh_draws_the_pixels_of_the_evaluators)
{
    start(64, 64);
    for (const mesh_case& c : mesh_cases) {
        SCOPED_TRACE(::testing::Message() << c.side << " x " << c.side << " pivots at precision " << c.precision);
        qvl_keystone2element& surface = warped_surface(c.side, c.precision);
        const std::vector<qvl_rgba> cached = drawn(surface, false);
        EXPECT_TRUE(same_pixels(cached, drawn(surface, true)));
        // The surface covers a good part of the target.
        const auto covered = std::count_if(cached.begin(), cached.end(), [](const qvl_rgba& p) { return p[3] != 0; });
        EXPECT_GT(covered, target_side * target_side / 3);
    }
}

TEST_F(keystone_mesh_test, every_edit_of_a_drawn_surface_shows_in_the_next_frame)
{
    start(64, 64);
    for (const surface_edit& edit : surface_edits) {
        SCOPED_TRACE(edit.what);
        qvl_keystone2element& surface = warped_surface(8, 32);
        const std::vector<qvl_rgba> before = drawn(surface, false);
        edit.apply(surface);
        const std::vector<qvl_rgba> after = drawn(surface, false);
        EXPECT_FALSE(same_pixels(before, after)) << "the edit changes the picture";
        EXPECT_TRUE(same_pixels(after, drawn(surface, true)));
    }
}
