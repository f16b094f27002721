#include "tests/support/qvl_text_legibility.h"

#include "app/qvlApp.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_utils.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

using rgb = std::array<uint8_t, 3>;

// A glyph pixel still shows the text when each channel is this close to the
// text's colour (what is drawn later over it may tint it a little).
const int shown_tolerance = 40;
// Of the glyph pixels that drawing reached, at least this share must still
// show the text; fewer is a text partly covered by what came after it.
const double least_shown_share = 0.9;
// A glyph may reach this many pixels past its box (rounding of the raster
// position).
const int box_slack = 1;
// Of the pixels between a text's glyphs, at most this share may have less
// than the least contrast to the text: more is a text that runs over other
// drawing (a meter, another widget's face), even when the pixels around it
// are dark enough on the whole.
const double most_unclear_share = 0.05;

// An integer rectangle of window pixels, y from the bottom, x2 and y2
// excluded.
struct pixel_rect {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool empty() const { return x2 <= x1 || y2 <= y1; }
};

pixel_rect intersect(const pixel_rect& a, const pixel_rect& b)
{
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

pixel_rect covering(const qvl_floatrect& r)
{
    return {static_cast<int>(std::floor(std::min(r.x1, r.x2))), static_cast<int>(std::floor(std::min(r.y1, r.y2))),
            static_cast<int>(std::ceil(std::max(r.x1, r.x2))), static_cast<int>(std::ceil(std::max(r.y1, r.y2)))};
}

double contrast_of(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double luminance(const rgb& c)
{
    return qvl_relative_luminance({c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1});
}

rgb colour_bytes(const qvl_color& c)
{
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b)};
}

bool near(const rgb& a, const rgb& b)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > shown_tolerance)
            return false;
    return true;
}

// A text as the shot shows it.
struct text_on_screen {
    const qvl_drawn_text* drawn = nullptr;
    pixel_rect ink;     // every glyph pixel
    pixel_rect reached; // the glyph pixels drawing reached
    int glyph_pixels = 0;
    int reached_pixels = 0;
    int shown_pixels = 0;
    double text_luminance = 0;
    double background_luminance = 0;
    int background_pixels = 0;
    // The pixels between the glyphs (inside the rectangle they span), and
    // those of them with less than the least contrast to the text.
    int inner_background_pixels = 0;
    int unclear_pixels = 0;
    // Its place in draw order, and whether a cover drawn after it holds it.
    size_t drawing = 0;
    bool covered = false;
};

std::string describe(const text_on_screen& t)
{
    std::ostringstream out;
    out << "\"" << t.drawn->text.utf8_string() << "\" at (" << t.ink.x1 << ", " << t.ink.y1 << ")-(" << t.ink.x2
        << ", " << t.ink.y2 << ")";
    return out.str();
}

bool is_ink(const qvl_drawn_text& d, int column, int row)
{
    return d.ink[static_cast<size_t>(row) * static_cast<size_t>(d.width) + static_cast<size_t>(column)];
}

// Screen pixel of window pixel (x, y) counted from the bottom.
rgb screen_at(const qvl_window_image& shot, int x, int y)
{
    return shot.at(x, shot.height() - 1 - y);
}

bool holds(const pixel_rect& r, int x, int y)
{
    return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
}

void widen(pixel_rect& r, int x, int y)
{
    if (r.empty()) {
        r = {x, y, x + 1, y + 1};
        return;
    }
    r = {std::min(r.x1, x), std::min(r.y1, y), std::max(r.x2, x + 1), std::max(r.y2, y + 1)};
}

// The glyph pixels, what drawing reached of them and what still shows them.
text_on_screen measure_glyphs(const qvl_drawn_text& d, const qvl_window_image& shot)
{
    text_on_screen t;
    t.drawn = &d;
    const pixel_rect window{0, 0, shot.width(), shot.height()};
    const pixel_rect reach = intersect(covering(d.reach), window);
    const rgb colour = colour_bytes(d.colour);
    double text_sum = 0;
    for (int row = 0; row < d.height; ++row)
        for (int column = 0; column < d.width; ++column) {
            if (!is_ink(d, column, row))
                continue;
            const int x = d.x + column;
            const int y = d.y + row;
            ++t.glyph_pixels;
            widen(t.ink, x, y);
            if (!holds(reach, x, y))
                continue;
            ++t.reached_pixels;
            widen(t.reached, x, y);
            const rgb seen = screen_at(shot, x, y);
            if (near(seen, colour)) {
                ++t.shown_pixels;
                text_sum += luminance(seen);
            }
        }
    if (t.shown_pixels > 0)
        t.text_luminance = text_sum / t.shown_pixels;
    return t;
}

// The pixels around the glyphs, one pixel beyond them, that are no glyph
// pixel of the text.
void measure_background(text_on_screen& t, const qvl_window_image& shot)
{
    const qvl_drawn_text& d = *t.drawn;
    const pixel_rect window{0, 0, shot.width(), shot.height()};
    const pixel_rect around =
        intersect(intersect({t.reached.x1 - 1, t.reached.y1 - 1, t.reached.x2 + 1, t.reached.y2 + 1},
                            covering(d.reach)),
                  window);
    double sum = 0;
    for (int y = around.y1; y < around.y2; ++y)
        for (int x = around.x1; x < around.x2; ++x) {
            const int column = x - d.x;
            const int row = y - d.y;
            if (column >= 0 && column < d.width && row >= 0 && row < d.height && is_ink(d, column, row))
                continue;
            const double background = luminance(screen_at(shot, x, y));
            sum += background;
            ++t.background_pixels;
            t.inner_background_pixels += holds(t.reached, x, y) ? 1 : 0;
            if (holds(t.reached, x, y) && t.shown_pixels > 0 &&
                contrast_of(t.text_luminance, background) < qvl_least_text_contrast)
                ++t.unclear_pixels;
        }
    if (t.background_pixels > 0)
        t.background_luminance = sum / t.background_pixels;
}

bool outside_window(const text_on_screen& t, const qvl_window_image& shot)
{
    return intersect(t.ink, {0, 0, shot.width(), shot.height()}).empty();
}

bool same_text_at_same_place(const text_on_screen& a, const text_on_screen& b)
{
    return a.drawn->text == b.drawn->text && a.drawn->x == b.drawn->x && a.drawn->y == b.drawn->y;
}

bool contains(const pixel_rect& outer, const pixel_rect& r)
{
    return r.x1 >= outer.x1 && r.y1 >= outer.y1 && r.x2 <= outer.x2 && r.y2 <= outer.y2;
}

// A cover hides what is under it wholly when it is this opaque.
const float opaque = 0.999f;

// Whether a cover drawn after the drawing number (the text or icon of that
// place in draw order) holds the rectangle whole; only opaque covers when
// asked.
bool covered_after(size_t drawing, const pixel_rect& r, const std::vector<qvl_drawn_cover>& covers,
                   size_t qvl_drawn_cover::*before, bool only_opaque)
{
    return std::any_of(covers.begin(), covers.end(), [&](const qvl_drawn_cover& cover) {
        return cover.*before > drawing && (!only_opaque || cover.colour.a >= opaque) &&
               contains(covering(cover.box), r);
    });
}

void check_text(const text_on_screen& t, std::vector<std::string>& faults)
{
    const qvl_drawn_text& d = *t.drawn;
    if (covering(d.box).empty()) {
        faults.push_back(describe(t) + " is drawn without the box it belongs to");
        return;
    }
    const pixel_rect box = covering(d.box);
    const pixel_rect slack{box.x1 - box_slack, box.y1 - box_slack, box.x2 + box_slack, box.y2 + box_slack};
    if (intersect(t.ink, slack).x1 != t.ink.x1 || intersect(t.ink, slack).x2 != t.ink.x2 ||
        intersect(t.ink, slack).y1 != t.ink.y1 || intersect(t.ink, slack).y2 != t.ink.y2) {
        std::ostringstream out;
        out << describe(t) << " leaves its box (" << box.x1 << ", " << box.y1 << ")-(" << box.x2 << ", " << box.y2
            << ")";
        faults.push_back(out.str());
    }
    if (t.reached_pixels < t.glyph_pixels)
        faults.push_back(describe(t) + " is cut off");
    if (!d.whole.empty())
        faults.push_back(describe(t) + " is shortened from \"" + d.whole.utf8_string() + "\"");
    if (t.shown_pixels == 0) {
        faults.push_back(describe(t) + " is hidden by what is drawn after it");
        return;
    }
    if (t.shown_pixels < least_shown_share * t.reached_pixels) {
        std::ostringstream out;
        out << describe(t) << " lies partly under what is drawn after it (" << t.shown_pixels << " of "
            << t.reached_pixels << " glyph pixels show)";
        faults.push_back(out.str());
    }
    const double contrast = contrast_of(t.text_luminance, t.background_luminance);
    if (contrast < qvl_least_text_contrast) {
        std::ostringstream out;
        out << describe(t) << " has a contrast of " << contrast << " to its background";
        faults.push_back(out.str());
    } else if (t.unclear_pixels > most_unclear_share * t.inner_background_pixels) {
        std::ostringstream out;
        out << describe(t) << " lies partly over other drawing: " << t.unclear_pixels << " of the "
            << t.inner_background_pixels << " pixels between its glyphs have less than the least contrast to it";
        faults.push_back(out.str());
    }
}

} // namespace

double qvl_contrast_ratio(const rgb& a, const rgb& b)
{
    return contrast_of(luminance(a), luminance(b));
}

std::vector<std::string> qvl_illegible_texts(const std::vector<qvl_drawn_text>& texts, const qvl_window_image& shot,
                                             const std::vector<qvl_drawn_cover>& covers)
{
    std::vector<std::string> faults;
    std::vector<text_on_screen> shown;
    for (size_t i = 0; i < texts.size(); ++i) {
        text_on_screen t = measure_glyphs(texts[i], shot);
        t.drawing = i;
        if (t.reached_pixels == 0) {
            if (t.glyph_pixels > 0 && outside_window(t, shot))
                faults.push_back(describe(t) + " lies outside the window");
            continue;
        }
        t.covered = covered_after(i, t.reached, covers, &qvl_drawn_cover::texts_before, false);
        measure_background(t, shot);
        shown.push_back(t);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i].covered)
            check_text(shown[i], faults);
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const pixel_rect both = intersect(shown[i].reached, shown[j].reached);
            if (both.empty() || same_text_at_same_place(shown[i], shown[j]) || (shown[i].covered && shown[j].covered) ||
                covered_after(shown[i].drawing, both, covers, &qvl_drawn_cover::texts_before, true))
                continue;
            faults.push_back(describe(shown[i]) + (shown[i].covered ? " (covered)" : "") + " overlaps " +
                             describe(shown[j]) + (shown[j].covered ? " (covered)" : ""));
        }
    }
    return faults;
}

std::vector<std::string> qvl_illegible_icons(const std::vector<qvl_drawn_icon>& icons, const qvl_window_image& shot,
                                             const std::vector<qvl_drawn_cover>& covers)
{
    std::vector<std::string> faults;
    const pixel_rect window{0, 0, shot.width(), shot.height()};
    for (size_t i = 0; i < icons.size(); ++i) {
        const qvl_drawn_icon& icon = icons[i];
        const pixel_rect box = covering(icon.box);
        const pixel_rect seen = intersect(intersect(box, covering(icon.reach)), window);
        std::ostringstream name;
        name << "the icon at (" << box.x1 << ", " << box.y1 << ")-(" << box.x2 << ", " << box.y2 << ")";
        if (seen.empty()) {
            if (intersect(box, window).empty())
                faults.push_back(name.str() + " lies outside the window");
            continue;
        }
        if (covered_after(i, seen, covers, &qvl_drawn_cover::icons_before, false))
            continue;
        const pixel_rect slack{seen.x1 - box_slack, seen.y1 - box_slack, seen.x2 + box_slack, seen.y2 + box_slack};
        if (!contains(slack, box)) {
            std::ostringstream out;
            out << name.str() << " is cut off: (" << seen.x1 << ", " << seen.y1 << ")-(" << seen.x2 << ", " << seen.y2
                << ") of it shows";
            faults.push_back(out.str());
        }
        const rgb colour = colour_bytes(icon.colour);
        double icon_sum = 0;
        double face_sum = 0;
        int icon_pixels = 0;
        int face_pixels = 0;
        for (int y = seen.y1; y < seen.y2; ++y)
            for (int x = seen.x1; x < seen.x2; ++x) {
                const rgb pixel = screen_at(shot, x, y);
                if (near(pixel, colour)) {
                    icon_sum += luminance(pixel);
                    ++icon_pixels;
                } else {
                    face_sum += luminance(pixel);
                    ++face_pixels;
                }
            }
        if (icon_pixels == 0) {
            faults.push_back(name.str() + " does not show: nothing of its colour is there");
            continue;
        }
        if (face_pixels == 0)
            continue;
        const double shown = icon_sum / icon_pixels;
        const double face = face_sum / face_pixels;
        const double contrast = (std::max(shown, face) + 0.05) / (std::min(shown, face) + 0.05);
        if (contrast < qvl_least_text_contrast) {
            std::ostringstream out;
            out << name.str() << " has a contrast of " << contrast << " to its face";
            faults.push_back(out.str());
        }
    }
    return faults;
}

qvl_floatrect qvl_ink_rect(const qvl_drawn_text& text)
{
    pixel_rect ink;
    for (int row = 0; row < text.height; ++row)
        for (int column = 0; column < text.width; ++column)
            if (is_ink(text, column, row))
                widen(ink, text.x + column, text.y + row);
    return {static_cast<float>(ink.x1), static_cast<float>(ink.y1), static_cast<float>(ink.x2),
            static_cast<float>(ink.y2)};
}

std::vector<wxString> qvl_shown_texts(const std::vector<qvl_drawn_text>& texts, const qvl_window_image& shot)
{
    std::vector<wxString> shown;
    for (const qvl_drawn_text& d : texts)
        if (measure_glyphs(d, shot).shown_pixels > 0)
            shown.push_back(d.text);
    return shown;
}

qvl_shown_frame qvl_show_recorded_frame()
{
    qvl_use<qvl_gltext> gltext;
    gltext->set_recording(true);
    const int64_t first = frame_counter;
    EXPECT_TRUE(qvl_run_events_until([first] { return frame_counter > first; })) << "no frame drawn";
    // Nothing is drawn until the next events run: the back buffer holds the
    // recorded frame.
    std::vector<qvl_drawn_text> texts = gltext->recorded_texts();
    std::vector<qvl_drawn_icon> icons = gltext->recorded_icons();
    std::vector<qvl_drawn_cover> covers = gltext->recorded_covers();
    gltext->set_recording(false);
    qvlGLCanvas* canvas = the_main_canvas();
    {
        qvl_glcontext_guard context;
        canvas->SwapBuffers();
        glFinish();
    }
    return {std::move(texts), std::move(icons), std::move(covers), qvl_window_image(canvas)};
}
