#pragma once
// The one routine that draws captions in the OpenGL interface: the text is
// rendered with FreeType into an RGBA bitmap in the interface font (DejaVu
// Sans), without anti-aliasing, in the current colour (gl_set_color), and
// copied to the frame buffer at the current raster position. Grey texts are
// compiled into display lists and replayed; the cache of these lists is
// keyed by text, size and colour and holds a bounded number of them.
//
// The object graph holds the renderer from start-up to teardown; callers
// reach it with qvl_use<qvl_gltext>. Main thread only, inside the main
// canvas's OpenGL context.
#include "core/qvl_color.h"
#include "core/qvl_floatrect.h"
#include "core/qvl_singleton.h"
#include "widgets/qvl_textlist_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A text as it was drawn, kept while the renderer records: tests read the
// pixels under it to see that every text can be read.
struct qvl_drawn_text {
    wxString text;
    // The caption the text was shortened from to fit its box; empty for a
    // text drawn whole.
    wxString whole;
    qvl_color colour;
    // The box the caller gave, and the part of the target drawing could
    // reach (the scissor box, else the viewport); window pixels from the
    // bottom.
    qvl_floatrect box;
    qvl_floatrect reach;
    // The pixel of the bitmap's lower left corner, its size, and which of its
    // pixels the glyphs set (bottom row first).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<bool> ink;
    // The frame (frame_counter) that drew it.
    int64_t frame = 0;
};

// An icon as it was drawn, kept while the renderer records: its box in
// window pixels from the bottom, its colour and the part of the target
// drawing could reach.
struct qvl_drawn_icon {
    qvl_floatrect box;
    qvl_color colour;
    qvl_floatrect reach;
    int64_t frame = 0;
};

// A surface drawn on purpose over what was drawn before it (the kiosk
// label's tint, the plate of its caption), kept while the renderer records:
// its box in window pixels from the bottom, its colour, and how many texts
// and icons of its frame were drawn before it.
struct qvl_drawn_cover {
    qvl_floatrect box;
    qvl_color colour;
    std::size_t texts_before = 0;
    std::size_t icons_before = 0;
    int64_t frame = 0;
};

class qvl_gltext : public qvl_singleton<qvl_gltext> {
public:
    // The interface font; its absence is reported once and leaves every
    // caption undrawn.
    static constexpr const char* font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr std::size_t cache_capacity = 512;

    // Draws the text with its first line starting at the current raster
    // position (set by the caller to the box's lower-left corner), moved to
    // align it in the box (x1, y1)-(x2, y2) of window pixels. size: font size
    // in pixels. alignment: 1 centre, 2 right, any other value left. The
    // alignment estimates the text as half the size wide per character, or
    // as wide as its glyphs when they are wider, so that an aligned text
    // that fits ends inside the box; a text that does not fit starts 2
    // pixels right of the raster position.
    void draw_label(const wxString& text, unsigned size, int alignment, float x1, float y1, float x2,
                    float y2);
    // The same in a box given in the current model-view space: the raster
    // position goes to its lower-left corner, and it is aligned in the box's
    // window rectangle.
    void draw_label_in(const wxString& text, unsigned size, int alignment, const qvl_floatrect& box);

    // How many texts are compiled into display lists at the moment.
    std::size_t cached_texts() const { return cache_.size(); }

    // While recording, every text drawn is kept with where it went, the
    // texts of one frame at a time: the first text, icon or cover recorded of
    // a new frame drops what was recorded of the frame before.
    void set_recording(bool on);
    const std::vector<qvl_drawn_text>& recorded_texts() const { return recorded_; }
    // While recording: the next text drawn is the caption shortened to fit.
    void record_whole_text(const wxString& caption);
    // While recording: an icon is drawn in the colour over the box (in the
    // current model-view space). The icons are kept as the texts are.
    void record_icon(const qvl_floatrect& box, const qvl_color& colour);
    const std::vector<qvl_drawn_icon>& recorded_icons() const { return recorded_icons_; }
    // While recording: a surface in the current colour is drawn over the box
    // (in the current model-view space) to cover what is under it. The
    // covers are kept as the texts are.
    void record_cover(const qvl_floatrect& box);
    const std::vector<qvl_drawn_cover>& recorded_covers() const { return recorded_covers_; }

    // The width of the text's glyphs in pixels at the size, at least the
    // estimate of half the size per character.
    float aligned_width(const wxString& text, unsigned size);

private:
    friend class qvl_singleton<qvl_gltext>;
    qvl_gltext();
    ~qvl_gltext();
    qvl_gltext(const qvl_gltext&) = delete;
    qvl_gltext& operator=(const qvl_gltext&) = delete;

    void draw_text_bitmap(const wxString& text, unsigned size);
    // Drops what was recorded of a frame before the current one.
    void forget_earlier_frames();
    // How many rows up from the bitmap's bottom the baseline lies at the size:
    // 2, or as many as the face reaches below the baseline.
    int baseline_row(unsigned size);
    // The text as RGBA pixels, alpha premultiplied, (characters x size) wide
    // and size + 2 rows high, the bottom row first and the baseline
    // baseline_row up; empty when nothing can be drawn.
    std::vector<uint8_t> render(const wxString& text, unsigned size, const uint8_t colour[4]);
    void record(const wxString& text, unsigned size, const qvl_floatrect& box);
    // The scissor box, else the viewport, in window pixels.
    static qvl_floatrect reach_of_drawing();

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    qvl_textlist_cache cache_{cache_capacity};
    bool recording_ = false;
    std::vector<qvl_drawn_text> recorded_;
    std::vector<qvl_drawn_icon> recorded_icons_;
    std::vector<qvl_drawn_cover> recorded_covers_;
    wxString next_whole_;
};
