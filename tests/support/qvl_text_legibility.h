#pragma once
// Whether the texts of a frame can be read where the window shows them: the
// GL text renderer records every text it draws (where its glyphs went, in
// which colour, in which box), and the pixels of the window around them are
// read off the screen.
#include "tests/support/qvl_window_pixels.h"
#include "widgets/qvl_gltext.h"

#include <string>
#include <vector>

// The least contrast ratio of a text against the background under it.
inline constexpr double qvl_least_text_contrast = 3.0;

// The WCAG contrast ratio of two colours (1 to 21).
double qvl_contrast_ratio(const std::array<uint8_t, 3>& a, const std::array<uint8_t, 3>& b);

// One line for each fault of the texts on the shot: a text drawn without a
// box, shortened to fit it, whose glyphs leave it or are cut off by the
// clipping, that lies under something drawn after it (partly or whole), that
// overlaps another text, that lies outside the window, whose contrast
// against the pixels around its glyphs is below the least contrast, or that
// runs over other drawing (more than a few of the pixels between its glyphs
// below the least contrast to it). A text
// that its panel's clipping leaves out whole (scrolled out of the panel's
// view) is not shown, so not looked at; nor is a text that a cover drawn
// after it holds whole (covered on purpose), but a text drawn later may not
// overlap it where the covers between them let it show through.
std::vector<std::string> qvl_illegible_texts(const std::vector<qvl_drawn_text>& texts, const qvl_window_image& shot,
                                             const std::vector<qvl_drawn_cover>& covers = {});

// One line for each icon that cannot be seen on the shot: one that lies
// outside the window, one cut off by the window's edge or the clipping, one
// of whose colour nothing shows in its box (hidden by what is drawn after
// it), or whose contrast against the rest of its box is below the least
// contrast. An icon that its panel's clipping leaves out whole is not looked
// at, nor one that a cover drawn after it holds whole.
std::vector<std::string> qvl_illegible_icons(const std::vector<qvl_drawn_icon>& icons, const qvl_window_image& shot,
                                             const std::vector<qvl_drawn_cover>& covers = {});

// The rectangle of a text's glyph pixels, window pixels from the bottom (x2
// and y2 excluded); empty for a text without glyph pixels.
qvl_floatrect qvl_ink_rect(const qvl_drawn_text& text);

// The texts of which some glyph pixels show on the shot.
std::vector<wxString> qvl_shown_texts(const std::vector<qvl_drawn_text>& texts, const qvl_window_image& shot);

// A frame of the main window as the screen shows it, with the texts, icons
// and covers it drew.
struct qvl_shown_frame {
    std::vector<qvl_drawn_text> texts;
    std::vector<qvl_drawn_icon> icons;
    std::vector<qvl_drawn_cover> covers;
    qvl_window_image shot;
};

// In a qvl_run_app script: lets the program draw one more frame while the
// text renderer records texts, icons and covers, keeps that frame on the
// screen (no later frame is drawn until the call returns) and reads the
// window.
qvl_shown_frame qvl_show_recorded_frame();
