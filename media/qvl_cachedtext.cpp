/*
 * Draws text with the windowing library into a pixel array and uploads that into one OpenGL
 * texture shared by the text media. Setting a text renders the pixels and drops the display list;
 * the next get_texture compiles a new list, and later calls replay it. Since the texture is
 * shared, each get_texture first wipes the region drawn last, and its content holds until another
 * text medium is asked for its texture. Texts may come from the dialog, from OSC or from a saved
 * project, and the latter two are checked for valid UTF-8 first.
 */
#include "media/qvl_cachedtext.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_mouseevent.h"
#include "widgets/qvl_oscmessage.h"

#include <tinyxml.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/textdlg.h>

#include <algorithm>

namespace {

// Whether outside text is well-formed UTF-8. The windowing library takes
// code points beyond U+10FFFF in and asserts when it measures them.
bool is_utf8(const std::string& text)
{
    // The smallest code point that needs 0, 1, 2 or 3 further bytes. It exposes overlong forms: C0
    // AF decodes to 0x2F, which is below 0x80 and so refused.
    static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        size_t more = 0;
        uint32_t point = lead;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0)
                more = 1, point = lead & 0x1F;
            else if ((lead & 0xF0) == 0xE0)
                more = 2, point = lead & 0x0F;
            else if ((lead & 0xF8) == 0xF0)
                more = 3, point = lead & 0x07;
            else
                return false;
        }
        // The text ends inside this character: a two-byte lead as the last byte leaves 1 <= 1.
        if (text.size() - at <= more)
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each further byte adds six bits: C3 A4 starts as 0x03 and becomes 0xC0 | 0x24 =
            // 0xE4.
            point = (point << 6) | (next & 0x3F);
        }
        // Surrogates, 0xD800 to 0xDFFF, are not characters of their own and are refused as well.
        if (point < smallest[more] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        at += more + 1;
    }
    return true;
}

const wxString text_settings = "/media/text/";
const wxString text_prefix = "(qvl_text)";
const char* const text_element = "MediaText";
const char* const text_attribute = "Text";
const char* const osc_set_text = "settext";
const float ms_per_frame = 1000;
const int measure_bitmap_side = 100;

// text_Halignment
enum horizontal_alignment { align_left = 0, align_centre = 1, align_right = 2 };
// text_Valignment
enum vertical_alignment { anchor_top = 0, anchor_bottom = 1 };

using region = qvl_cachedtext::region;

// The texture all text media draw into, made at the render size, and the
// pixel buffer of background colour that clears it. It lives while a text
// medium does; a new render size makes both again.
struct shared_text_texture {
    GLuint texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    GLuint clear_buffer = 0;
    // What the next text has to wipe before it draws, whichever medium drew it.
    region last_drawn;
    // Counts the textures made, so that display lists made for an earlier one are made again.
    uint64_t generation = 0;
    // Text media alive; the last one to go drops the texture and the buffer.
    int users = 0;
};

shared_text_texture shared;
// Goes into the name of each opened text medium, to keep equal texts apart.
uint32_t name_counter = 0;

int background_alpha()
{
    return qvl_use<qvl_settings>()->get(qvl_ranges::text_background_alpha);
}

// The settings of a colour's red, green and blue.
struct colour_settings {
    const qvl_int_setting& red;
    const qvl_int_setting& green;
    const qvl_int_setting& blue;
};

const colour_settings foreground_settings{qvl_ranges::text_foreground_red, qvl_ranges::text_foreground_green,
                                          qvl_ranges::text_foreground_blue};
const colour_settings background_settings{qvl_ranges::text_background_red, qvl_ranges::text_background_green,
                                          qvl_ranges::text_background_blue};

wxColour colour_setting(const colour_settings& colour)
{
    qvl_use<qvl_settings> settings;
    return wxColour(uint8_t(settings->get(colour.red)), uint8_t(settings->get(colour.green)),
                    uint8_t(settings->get(colour.blue)), 255);
}

void store_colour_setting(const colour_settings& setting, const wxColour& colour)
{
    qvl_use<qvl_settings> settings;
    settings->set_int(setting.red.path, setting.red.key, colour.Red());
    settings->set_int(setting.green.path, setting.green.key, colour.Green());
    settings->set_int(setting.blue.path, setting.blue.key, colour.Blue());
}

// Fills the last drawn region of the bound shared texture with the background.
void clear_last_drawn()
{
    const region& r = shared.last_drawn;
    if (r.width <= 0 || r.height <= 0)
        return;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, shared.clear_buffer);
    // With a pixel buffer bound, the null pointer means offset 0 in that buffer. As it holds a
    // single colour throughout, a region of any size or position can be filled from its start.
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // Must be unbound again, or the upload in compile_list would take its pointer to the pixels as
    // an offset into this buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void drop_shared_texture()
{
    release_texture(shared.texture);
    if (shared.clear_buffer != 0)
        glDeleteBuffers(1, &shared.clear_buffer);
    shared.clear_buffer = 0;
}

void make_shared_texture(int32_t width, int32_t height)
{
    drop_shared_texture();
    shared.width = width;
    shared.height = height;
    shared.texture = acquire_texture(width, height, texture_tag_kept, texture_kind_plain, GL_RGBA);
    const wxColour background = qvl_cachedtext::get_bg_colour_setting();
    const uint8_t bgra[4] = {background.Blue(), background.Green(), background.Red(),
                             uint8_t(background_alpha())};
    // Sized for the dimensions rounded up to powers of two, so it has enough texels for any region
    // compile_list can draw. 1920 x 1080 becomes 2048 x 2048, which is 16 MB at four bytes each.
    const size_t texels = size_t(next_pow2(uint32_t(width))) * next_pow2(uint32_t(height));
    std::vector<unsigned char> fill(texels * 4);
    for (size_t i = 0; i < fill.size(); ++i)
        fill[i] = bgra[i % 4];
    glGenBuffers(1, &shared.clear_buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, shared.clear_buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(fill.size()), fill.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Naming the whole render size as the last drawn region makes the call below paint all of it
    // with the background.
    shared.last_drawn = {0, 0, width, height};
    glBindTexture(GL_TEXTURE_2D, shared.texture);
    clear_last_drawn();
    ++shared.generation;
}

// Makes the shared texture when there is none or the render size changed.
void ensure_shared_texture()
{
    int width = 1, height = 1;
    current_render_size(width, height);
    // A texture name that OpenGL no longer knows counts as missing, even if the size still
    // matches.
    if (shared.texture != 0 && glIsTexture(shared.texture) && width == shared.width &&
        height == shared.height)
        return;
    make_shared_texture(width, height);
}

// The part of a text that can show in a block of the render size: its
// first lines, twice as many as the height holds at the font's line height
// (a line may be lower), each cut to as many characters as the width has
// pixels (a glyph takes one at least); ";" and line breaks end lines. The
// rest is neither measured nor drawn: the text of 40,000 lines (1 MB) of
// a playlist cell or a patch held the frame step for 4 s each time it was
// drawn, though only its first lines showed.
wxString showable_part(const wxString& text, int line_height, int width, int height)
{
    // For a height of 1080 and a line height of 20 this is 2 * 54 + 2 = 110 lines. The lower bound
    // of 1 keeps a line height of 0 from dividing by zero.
    const size_t most_lines = 2 * size_t(height / std::max(line_height, 1)) + 2;
    const size_t most_characters = size_t(width);
    wxString part;
    size_t lines = 1;
    size_t in_line = 0;
    for (const wxUniChar c : text) {
        if (c == ';' || c == '\n') {
            // Stops before the break is added, so the part does not end in an extra empty line.
            if (++lines > most_lines)
                break;
            part += '\n';
            // Characters beyond the limit are skipped but still walked over, because the next line
            // break has to be found.
            in_line = 0;
        } else if (in_line++ < most_characters) {
            part += c;
        }
    }
    return part;
}

// Settings other than centre and right fall back to left.
int label_alignment(int setting)
{
    if (setting == align_centre)
        return wxALIGN_CENTER;
    if (setting == align_right)
        return wxALIGN_RIGHT;
    return wxALIGN_LEFT;
}

} // namespace

qvl_cachedtext::qvl_cachedtext()
{
    kind = media_kind_text;
    // OpenGL calls need the context current, and a medium may be made or destroyed where it is
    // not.
    qvl_glcontext_guard context;
    ++shared.users;
    ensure_shared_texture();
}

qvl_cachedtext::~qvl_cachedtext()
{
    qvl_glcontext_guard context;
    delete_list();
    if (--shared.users == 0)
        drop_shared_texture();
}

wxFont qvl_cachedtext::get_font_setting()
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxString description =
        qvl_use<qvl_settings>()->get_string(text_settings, "font_string", font.GetNativeFontInfoDesc());
    font.SetNativeFontInfo(description);
    return font;
}

wxColour qvl_cachedtext::get_fg_colour_setting()
{
    return colour_setting(foreground_settings);
}

wxColour qvl_cachedtext::get_bg_colour_setting()
{
    return colour_setting(background_settings);
}

void qvl_cachedtext::set_fg_colour_setting(const wxColour& colour)
{
    store_colour_setting(foreground_settings, colour);
}

void qvl_cachedtext::set_bg_colour_setting(const wxColour& colour)
{
    store_colour_setting(background_settings, colour);
}

void qvl_cachedtext::set_text(const wxString& new_text)
{
    text = new_text;
    render();
}

wxString qvl_cachedtext::ask_text(const wxString& name)
{
    // Acts as a plain getter unless it is given the translated text of the menu entry. Cancelling
    // the dialog keeps the old text.
    if (name != _("New .."))
        return text;
    wxTextEntryDialog dialog(the_main_window(), _("New text"), _("New text"), text,
                             wxOK | wxCANCEL | wxCENTRE | wxTE_MULTILINE);
    if (dialog.ShowModal() == wxID_OK)
        set_text(dialog.GetValue());
    return text;
}

bool qvl_cachedtext::open(const wxString& name)
{
    // A saved clip names the medium by its file name, which the media
    // manager makes a full path: the part after the prefix is kept.
    const size_t prefix = name.rfind(text_prefix);
    const wxString bare = prefix == wxString::npos ? name : name.Mid(prefix + text_prefix.length());
    // The counter makes the name unique. A saved name keeps its former number and gets another:
    // Hello3 opened at counter 7 becomes Hello37 after the prefix. The text itself is not taken
    // from the name but set separately.
    set_file(text_prefix + bare + wxString::Format("%u", name_counter++));
    int width = 1, height = 1;
    current_render_size(width, height);
    return set_format(uint32_t(width), uint32_t(height), 1, false, false, ms_per_frame);
}

void qvl_cachedtext::render()
{
    // The old list holds the former pixels and position. Deleting it makes the next get_texture
    // compile a new one, and needs the context current if there is a list.
    delete_list();
    // A memory DC needs a bitmap selected before it can measure; the block's real size is not
    // known until then.
    wxBitmap measure(measure_bitmap_side, measure_bitmap_side);
    wxMemoryDC dc(measure);
    const wxFont font = get_font_setting();
    dc.SetFont(font);
    int render_width = 1, render_height = 1;
    current_render_size(render_width, render_height);
    // A single space stands in for an empty text, so there is still something to measure and a
    // block of background to draw.
    const wxString shown =
        text.empty() ? wxString(" ") : showable_part(text, dc.GetCharHeight(), render_width, render_height);
    wxCoord width = 0, height = 0;
    dc.GetMultiLineTextExtent(shown, &width, &height);
    // A block larger than the render output could never show whole: it is
    // cut there, which also keeps a long text from taking unbounded memory.
    block_width = std::clamp<int32_t>(width, 1, render_width);
    block_height = std::clamp<int32_t>(height, 1, render_height);
    wxBitmap picture(block_width, block_height, 24);
    dc.SelectObject(picture);
    dc.SetFont(font);
    const wxColour foreground = get_fg_colour_setting();
    dc.SetBackground(wxBrush(get_bg_colour_setting()));
    dc.Clear();
    dc.SetTextForeground(foreground);
    const int alignment = qvl_use<qvl_settings>()->get(qvl_ranges::text_horizontal_alignment);
    // The rectangle has the measured size, not the cut one. A centred text 2500 pixels wide on a
    // render width of 1920 is laid out over 2500, and the bitmap loses the right 580.
    dc.DrawLabel(shown, wxRect(0, 0, std::max<wxCoord>(width, 1), std::max<wxCoord>(height, 1)),
                 label_alignment(alignment));
    // The bitmap has to be released from the DC before it is converted.
    dc.SelectObject(wxNullBitmap);
    // Flips the picture top to bottom, because the first row uploaded to OpenGL is the lowest one.
    const wxImage image = picture.ConvertToImage().Mirror(false);
    const unsigned char* rgb = image.GetData();
    const uint8_t alpha = uint8_t(background_alpha());
    const size_t count = size_t(block_width) * size_t(block_height);
    pixels.resize(count * 4);
    for (size_t i = 0; i < count; ++i, rgb += 3) {
        std::copy(rgb, rgb + 3, &pixels[i * 4]);
        // Exact matches with the text colour become opaque. Smoothed edge pixels, a blend of both
        // colours, get the background's alpha like the background itself.
        const bool text_colour =
            rgb[0] == foreground.Red() && rgb[1] == foreground.Green() && rgb[2] == foreground.Blue();
        pixels[i * 4 + 3] = text_colour ? 255 : alpha;
    }
}

void qvl_cachedtext::get_texture(GLuint& texture, qvl_clip*, uint32_t)
{
    // Comes first, since a changed render size makes a new texture and raises the generation
    // tested below.
    ensure_shared_texture();
    texture = shared.texture;
    glBindTexture(GL_TEXTURE_2D, shared.texture);
    clear_last_drawn();
    if (display_list != 0 && list_texture_generation == shared.generation) {
        // The list replays the upload but not this bookkeeping; without it the next text would
        // wipe the wrong region.
        shared.last_drawn = drawn;
        glCallList(display_list);
    } else {
        delete_list();
        compile_list();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void qvl_cachedtext::compile_list()
{
    {
        qvl_use<qvl_settings> settings;
        // The settings are read when the list is made. A changed alignment or offset therefore
        // shows after the next render or a new shared texture, not at once.
        const int horizontal = settings->get(qvl_ranges::text_horizontal_alignment);
        const int vertical = settings->get(qvl_ranges::text_vertical_alignment);
        const int anchor_h = settings->get(qvl_ranges::text_offset_horizontal);
        const int anchor_v = settings->get(qvl_ranges::text_offset_vertical);
        // Row 0 is at the bottom, so a bottom offset is used as it is and a top one is counted
        // down from the height: 1080 - 20 - 60 puts a block 60 high at y = 1000.
        if (vertical == anchor_bottom)
            y = anchor_v;
        else if (vertical == anchor_top)
            y = shared.height - anchor_v - block_height;
        if (horizontal == align_left)
            x = anchor_h;
        else if (horizontal == align_centre)
            x = anchor_h + shared.width / 2 - block_width / 2;
        else if (horizontal == align_right)
            x = anchor_h + shared.width - block_width;
    }
    // Offsets can push the block past the left or lower edge, and OpenGL refuses an upload at a
    // negative position. The block is moved to the edge, not cut.
    x = std::max(x, 0);
    y = std::max(y, 0);
    // Only the part inside the texture is uploaded.
    const int32_t texture_width = int32_t(next_pow2(uint32_t(shared.width)));
    const int32_t texture_height = int32_t(next_pow2(uint32_t(shared.height)));
    const bool has_pixels = !pixels.empty();
    // A block 400 wide at x = 1900 in a texture 2048 wide is cut to 148. One that starts beyond
    // the edge gets 0, and the upload is left out.
    drawn = {x, y, has_pixels ? std::max(0, std::min(block_width, texture_width - x)) : 0,
             has_pixels ? std::max(0, std::min(block_height, texture_height - y)) : 0};
    shared.last_drawn = drawn;
    display_list = glGenLists(1);
    list_texture_generation = shared.generation;
    // Source rows remain block_width long even when fewer pixels of each are uploaded; without
    // this, a cut block would come out sheared.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, block_width);
    // Compiles and draws in one go. The list takes its own copy of the pixels, so the array may
    // change later without affecting a replay.
    glNewList(display_list, GL_COMPILE_AND_EXECUTE);
    if (drawn.width > 0 && drawn.height > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, drawn.width, drawn.height, GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels.data());
    glEndList();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void qvl_cachedtext::delete_list()
{
    if (display_list != 0 && glIsList(display_list))
        glDeleteLists(display_list, 1);
    // Zero is what tells get_texture that there is no list to replay.
    display_list = 0;
}

void qvl_cachedtext::edit(int state, float, float)
{
    if (state == qvl_mouse::double_click)
        ask_text(_("New .."));
}

bool qvl_cachedtext::handle_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    // A message without arguments counts as handled, though it changes nothing.
    if (message.arguments.empty())
        return true;
    // With an id, the first argument is skipped and the command expected second: 7, settext,
    // Hello. Without one, the command comes first.
    const size_t command = message_id.empty() ? 0 : 1;
    const auto text_at = [&](size_t index) {
        // Answers null both for a missing argument and for one that is not a string, so the tests
        // below cover the two cases.
        return index < message.arguments.size() ? std::get_if<std::string>(&message.arguments[index]) : nullptr;
    };
    const std::string* name = text_at(command);
    if (!name || *name != osc_set_text)
        return false;
    const std::string* value = text_at(command + 1);
    if (!value || !is_utf8(*value))
        return false;
    set_text(wxString::FromUTF8(*value));
    return true;
}

void qvl_cachedtext::save_xml(TiXmlElement* media_element)
{
    TiXmlElement element(text_element);
    element.SetAttribute(text_attribute, text.utf8_string());
    // TinyXML inserts a copy, so the local element may go out of scope.
    media_element->InsertEndChild(element);
}

void qvl_cachedtext::load_xml(TiXmlElement* media_element)
{
    const TiXmlElement* element = media_element ? media_element->FirstChildElement(text_element) : nullptr;
    // A missing element or attribute leaves the text as it is, as does malformed UTF-8; nothing is
    // rendered then.
    const char* value = element ? element->Attribute(text_attribute) : nullptr;
    if (value && is_utf8(value))
        set_text(wxString::FromUTF8(value));
}
