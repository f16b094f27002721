#pragma once
// A text medium (kind 9): one or more lines ("a;b" is two lines) drawn with
// the configured font and colours into a texture the size of the render
// output, placed at the bottom or the top, left, centred or right, like a
// subtitle or a title. All text media draw into one shared texture; each
// request first clears what the previous request drew there, so the texture
// holds only the latest text. Main thread only, with the GL context current.
#include "media/qvl_cached_media.h"

#include <wx/colour.h>
#include <wx/font.h>

#include <vector>

class qvl_cachedtext : public qvl_cached_media {
public:
    // A rectangle of the shared texture in pixels, rows from the bottom.
    struct region {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };

    qvl_cachedtext();
    ~qvl_cachedtext() override;

    // The font of every text medium: the GUI font as /media/text/
    // font_string describes it (written with the GUI font's own
    // description when missing or empty).
    static wxFont get_font_setting();
    static wxColour get_fg_colour_setting();
    static wxColour get_bg_colour_setting();
    static void set_fg_colour_setting(const wxColour& colour);
    static void set_bg_colour_setting(const wxColour& colour);

    // Replaces the text and renders it.
    void set_text(const wxString& new_text);
    // For the name "New ..", asks for a text in a dialog and renders the
    // confirmed one; answers the (possibly new) text.
    wxString ask_text(const wxString& name);
    const wxString& get_text() const { return text; }

    int get_kind() const override { return media_kind_text; }
    // The file name becomes "(qvl_text)" + name + a counter; one frame of the
    // render size.
    bool open(const wxString& name) override;
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    // A double click asks for a new text.
    void edit(int state, float x, float y) override;
    // "settext" and a string: the string becomes the text.
    bool handle_osc(const qvl_oscmessage& message, const wxString& message_id) override;
    void save_xml(TiXmlElement* media_element) override;
    void load_xml(TiXmlElement* media_element) override;
    wxString get_display_name() const override { return text; }

    // Lower-left corner of the text block in the shared texture (rows from
    // the bottom) and the size of the last rendered block, in pixels.
    int32_t x = 0;
    int32_t y = 0;
    int32_t block_width = 0;
    int32_t block_height = 0;

private:
    // Draws the text into pixels (R, G, B, A; bottom row first).
    void render();
    // Places the block and uploads it into the bound shared texture,
    // recorded in the display list as it runs.
    void compile_list();
    void delete_list();

    wxString text;
    std::vector<unsigned char> pixels;
    GLuint display_list = 0;
    // The part of the shared texture the list fills.
    region drawn;
    // The shared texture the display list was made for.
    uint64_t list_texture_generation = 0;
};
