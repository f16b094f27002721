/*
 * Turns times, versions, colours and numbers into text and back, writes files and pictures,
 * converts pixel buffers and reads the pointer, for use across the program. Time texts are split
 * on colons first: four fields are read as a timecode at the configured framerate, anything else
 * as numbers with units. The XML colour functions go through the number helpers, which keep to the
 * "C" locale. A picture is encoded in memory and then goes through the same replace-by-rename path
 * as other file contents. Little state is held: the last mouse time and one locale made on first
 * use.
 */
#include "core/qvl_utils.h"

#include "core/qvl_globals.h"
#include "core/qvl_leftovers.h"
#include "core/qvl_log.h"
#include "core/qvl_pointer_snapshot.h"
#include "core/qvl_preloadloadprogress.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"

#include <tinyxml.h>
#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/qvl_freeimage.h"

namespace {

// The canvas counts as this many units wide whatever its size in pixels.
const double gui_width_units = 17.0;
const int64_t hour_ms = 3600000;
const int64_t minute_ms = 60000;
const int64_t second_ms = 1000;
// Significant digits of the doubles in documents and settings.
const int xml_double_digits = 6;

// Plain storage behind set_last_mouse_time and last_mouse_time; neither locks.
int64_t last_mouse_milliseconds = 0;

// The framerate of timecodes; 0 or below counts as 1.
int framerate_setting()
{
    qvl_use<qvl_settings> settings;
    return settings->get(qvl_ranges::framerate);
}

// Truncates towards zero and keeps the result inside the int range (a NaN gives 0).
int clamp_to_int(double value)
{
    if (std::isnan(value))
        return 0;
    // The range is tested before the cast because converting a double outside the int range is
    // undefined. INT_MAX and INT_MIN are both exact as doubles.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Splits at the separator and keeps empty fields.
wxArrayString split_fields(const wxString& text, char separator)
{
    // The '\0' switches off wxSplit's escape character, so a backslash before a separator is
    // ordinary text.
    return wxSplit(text, separator, '\0');
}

// The whole field has to be a number: "12a" counts as 0 here, while leading_integer reads 12 from
// it.
long field_as_long(const wxString& field)
{
    long value = 0;
    return field.ToLong(&value, 10) ? value : 0;
}

// A decimal number that makes up the whole text ("12", "-1.5", "2e3").
bool parse_number(const wxString& text, double& number)
{
    // The character check keeps out spellings such as "nan", "inf" or hexadecimal that a C-style
    // conversion may accept. It also turns away words with units, which parse_compact_time then
    // hands to suffixed_amount.
    return !text.empty() && text.find_first_not_of("0123456789+-.eE") == wxString::npos &&
           text.ToCDouble(&number);
}

// Parts that are zero are left out: 3661001 gives "1h 1m 1s 1ms" and 3600000 gives "1h". The text
// can be read back by parse_time.
wxString compact_time(int64_t t)
{
    const int64_t h = t / hour_ms;
    const int64_t m = t / minute_ms - 60 * h;
    const int64_t s = t / second_ms - 60 * (t / minute_ms);
    const int64_t ms = t % second_ms;
    wxString text;
    const auto append = [&text](int64_t amount, const char* unit) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(amount) + unit;
    };
    if (h > 0)
        append(h, "h");
    if (m > 0)
        append(m, "m");
    if (s > 0)
        append(s, "s");
    // A time of 0 has no part to show, so it is written as "0ms" and not as an empty text.
    if (ms > 0 || (h == 0 && m == 0 && s == 0))
        append(ms, "ms");
    return text;
}

// The rest below a second is counted in whole frames, rounded down. At 25 frames a second a frame
// lasts 40 ms, so 3661520 gives "01:01:01:13" (520 / 40 = 13). Hours are not wrapped at 24.
wxString timecode_time(int64_t t)
{
    const int64_t h = t / hour_ms;
    const int64_t m = t / minute_ms - 60 * h;
    const int64_t s = t / second_ms - 60 * (t / minute_ms);
    const float frame_length = 1000.0f / static_cast<float>(framerate_setting());
    const int frames = clamp_to_int(static_cast<float>(t % second_ms) / frame_length);
    return wxString::Format("%.2i:%.2i:%.2i:%.2i", static_cast<int>(h), static_cast<int>(m),
                            static_cast<int>(s), frames);
}

// "h:m:s:f" at the configured framerate.
int parse_timecode(const wxArrayString& fields)
{
    const double frame_length = 1000.0 / framerate_setting();
    // Summed in doubles so that large fields cannot overflow before the clamp. "0:0:1:12" at 25
    // frames a second gives 1000 + 12 * 40 = 1480.
    return clamp_to_int(static_cast<double>(field_as_long(fields[0])) * hour_ms +
                        static_cast<double>(field_as_long(fields[1])) * minute_ms +
                        static_cast<double>(field_as_long(fields[2])) * second_ms +
                        static_cast<double>(field_as_long(fields[3])) * frame_length);
}

struct time_unit {
    const char* name;
    double milliseconds;
};

// In the order in which suffixes are tried.
const time_unit time_units[] = {
    {"ms", 1.0}, {"s", 1000.0}, {"m", 60000.0}, {"h", 3600000.0}};

// A unit word multiplies the pending number; any other word lets it count as milliseconds.
double pending_factor(const wxString& token)
{
    for (const time_unit& unit : time_units)
        if (token == unit.name)
            return unit.milliseconds;
    return 1.0;
}

// "1.5s", "500ms": the number before the first matching unit suffix, in milliseconds.
double suffixed_amount(const wxString& token)
{
    // "ms" has to be tried before "s": "500ms" also ends in "s", and the rest "500m" would not be
    // a number, giving 0.
    for (const time_unit& unit : time_units) {
        wxString rest;
        if (!token.EndsWith(unit.name, &rest))
            continue;
        double amount = 0.0;
        return parse_number(rest, amount) ? amount * unit.milliseconds : 0.0;
    }
    return 0.0;
}

// Words and numbers separated by white space; a bare number counts as
// milliseconds unless a unit word follows it.
int parse_compact_time(const wxString& text)
{
    // total holds the finished milliseconds, pending a number still waiting for its unit. "1 m 30
    // s" goes: pending 1, total 60000, pending 30, total 90000.
    int total = 0;
    double pending = 0.0;
    wxStringTokenizer tokens(text, " \t\r\n", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        const wxString token = tokens.GetNextToken();
        double number = 0.0;
        if (parse_number(token, number)) {
            // A second number in a row settles the one before it as milliseconds: "10 20 s" gives
            // 10 + 20000 = 20010.
            total = clamp_to_int(total + pending);
            pending = number;
            continue;
        }
        // A token such as "20s" is no unit word, so the factor is 1 and the pending number counts
        // as milliseconds; the token's own amount is added below. A plain "s" multiplies the
        // pending number and adds 0 itself, its rest being empty.
        const double with_pending = total + pending * pending_factor(token);
        pending = 0.0;
        total = clamp_to_int(with_pending + suffixed_amount(token));
    }
    return clamp_to_int(total + pending);
}

// strtol's reading: leading blanks and a sign, digits up to the first other character.
int64_t leading_integer(const wxString& field)
{
    const long value = std::strtol(field.utf8_str(), nullptr, 10);
    // With the value held to the int range, the product with hour_ms in parse_hms stays far inside
    // 64 bits.
    return std::clamp<long>(value, INT_MIN, INT_MAX);
}

// Ties an attribute name to a member of qvl_color, so that reading and writing share one table and
// cannot disagree on names.
struct color_attribute {
    const char* name;
    float qvl_color::*component;
};

const color_attribute color_attributes[] = {
    {"r", &qvl_color::r}, {"g", &qvl_color::g}, {"b", &qvl_color::b}, {"a", &qvl_color::a}};

} // namespace

// ---- Time and version texts ----

wxString format_time(int64_t milliseconds, int format)
{
    switch (format) {
    case 0:
        return std::to_string(milliseconds);
    case 1:
        return compact_time(milliseconds);
    case 2:
        return timecode_time(milliseconds);
    default:
        return wxString();
    }
}

// Exactly four fields make a timecode; any other number of colons leaves the text to the unit
// reader.
int parse_time(const wxString& text)
{
    const wxArrayString fields = split_fields(text, ':');
    if (fields.size() == 4)
        return parse_timecode(fields);
    return parse_compact_time(text);
}

// Fields count from the left, hours first: "1:30" is an hour and a half, 5400000, and "1:2:3" is
// 3723000. Missing fields add nothing and those after the third are ignored.
int64_t parse_hms(const wxString& text)
{
    const wxArrayString fields = split_fields(text, ':');
    const int64_t factors[] = {hour_ms, minute_ms, second_ms};
    int64_t total = 0;
    for (size_t i = 0; i < 3 && i < fields.size(); ++i)
        total += leading_integer(fields[i]) * factors[i];
    return total;
}

// Gives 1 when the second version is the higher, -1 when it is the lower. Parts compare as
// numbers, so "1.2.3" against "1.10.0" gives 1. A result of 0 means equal, but also a text without
// exactly three parts.
int compare_versions(const wxString& first, const wxString& second)
{
    const wxArrayString older = split_fields(first, '.');
    const wxArrayString newer = split_fields(second, '.');
    if (older.size() != 3 || newer.size() != 3) {
        QVL_ERROR("Ill formatted tokens");
        return 0;
    }
    for (size_t i = 0; i < 3; ++i) {
        long a = 0;
        long b = 0;
        // A pair in which either part is not a number is passed over, and the next pair decides.
        if (older[i].ToLong(&a, 10) && newer[i].ToLong(&b, 10) && a != b)
            return b > a ? 1 : -1;
    }
    return 0;
}

// ---- Colour ----

void rgb_to_hsv(double r, double g, double b, double& hue, double& saturation, double& value)
{
    // Hue comes out in degrees from 0 up to 360, saturation as a share of the largest component.
    // For (1, 0, 0.5) red is largest and green below blue: -30 + 360 = 330. Greys have no spread
    // to divide by, so they take hue 0.
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double d = max - min;
    if (max == min)
        hue = 0.0;
    else if (max == r)
        hue = 60.0 * (g - b) / d + (g < b ? 360.0 : 0.0);
    else if (max == g)
        hue = 60.0 * (b - r) / d + 120.0;
    else
        hue = 60.0 * (r - g) / d + 240.0;
    saturation = max == 0.0 ? 0.0 : 1.0 - min / max;
    value = max;
}

void hsv_to_rgb(double hue, double saturation, double value, double& r, double& g, double& b)
{
    if (hue == 360.0)
        hue = 0.0;
    // A hue outside the circle, or a NaN, leaves r, g and b as the caller had them.
    if (!(hue >= 0.0 && hue < 360.0))
        return;
    const double sector = std::floor(hue / 60.0);
    const double f = hue / 60.0 - sector;
    const double p = (1.0 - saturation) * value;
    const double q = (1.0 - f * saturation) * value;
    const double t = (1.0 - (1.0 - f) * saturation) * value;
    const double v = value;
    // One row for each 60 degree sector. Hue 90 at full saturation and value lies in sector 1 with
    // f = 0.5, which gives q = 0.5, p = 0 and the colour (0.5, 1, 0).
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // The limit of 5 keeps the index inside the table even if the division were to round up to 6.
    const double* chosen = rgb[std::min(static_cast<int>(sector), 5)];
    r = chosen[0];
    g = chosen[1];
    b = chosen[2];
}

void read_color_xml(qvl_color& color, const TiXmlElement* element)
{
    if (!element)
        return;
    for (const color_attribute& attribute : color_attributes) {
        float value = 0.0f;
        // A missing or unreadable attribute leaves that component unchanged, so the caller's
        // colour serves as the default.
        if (parse_xml_float(element->Attribute(attribute.name), value))
            color.*attribute.component = value;
    }
}

void write_color_xml(const qvl_color& color, TiXmlElement* parent)
{
    if (!parent)
        return;
    auto* element = new TiXmlElement("color");
    for (const color_attribute& attribute : color_attributes)
        element->SetAttribute(attribute.name, format_xml_double(color.*attribute.component).c_str());
    // The parent owns the element from here on and deletes it with itself.
    parent->LinkEndChild(element);
}

// The new element belongs to the parent; the reference is good as long as the parent keeps it.
TiXmlElement& append_xml_element(TiXmlElement& parent, const char* name)
{
    return *parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

// As an output stream in the "C" locale writes it, without making one.
std::string format_xml_double(double value)
{
    // Ample for six digits: the longest results look like "-1.23457e-308", 13 characters. A float
    // 0.1 widened to double comes out as "0.1" again.
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, xml_double_digits);
    return std::string(text, written.ptr);
}

bool parse_xml_double(const char* text, double& value)
{
    // Made once and kept for the life of the process. Under a locale with a decimal comma, plain
    // strtod would stop at the point and read "1.5" as 1.
    static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    if (!text)
        return false;
    char* end = nullptr;
    const double parsed = strtod_l(text, &end, c_locale);
    // Nothing was converted, and value stays as it was. Text after a number is accepted: "1.5px"
    // gives 1.5.
    if (end == text)
        return false;
    value = parsed;
    return true;
}

bool parse_xml_float(const char* text, float& value)
{
    double parsed = 0.0;
    // Converting a double beyond the float range is undefined, so "1e39" is refused here, as are
    // infinities and NaN. The caller's value is then unchanged.
    if (!parse_xml_double(text, parsed) || !std::isfinite(parsed) || std::fabs(parsed) > FLT_MAX)
        return false;
    value = static_cast<float>(parsed);
    return true;
}

// ---- Mouse, keys and GUI units ----

wxRealPoint pixels_to_units(double x, double y)
{
    // Both axes scale by the width, so units are square: at 1700 pixels wide, a pixel is 0.01
    // units in x and in y.
    const double scale = gui_width_units / static_cast<double>(canvas_width);
    return wxRealPoint(x * scale, y * scale);
}

float units_per_pixel()
{
    return static_cast<float>(gui_width_units / static_cast<double>(canvas_width));
}

wxPoint mouse_pos_pixels()
{
    // A snapshot, when there is one, is returned as it stands, without asking the window system or
    // converting.
    if (const wxPoint* snapshot = qvl_pointer_snapshot::current())
        return *snapshot;
    const wxPoint screen = wxGetMousePosition();
    wxWindow* canvas = the_main_canvas_window();
    // Without a canvas the result is in screen coordinates, with y still counted downwards.
    if (!canvas)
        return screen;
    const wxPoint client = canvas->ScreenToClient(screen);
    // Window y counts down from the top, the result up from the bottom: 100 in a canvas 600 high
    // becomes 500.
    return wxPoint(client.x, static_cast<int>(canvas_height) - client.y);
}

wxRealPoint mouse_pos_units()
{
    const wxPoint pixels = mouse_pos_pixels();
    return pixels_to_units(pixels.x, pixels.y);
}

void set_last_mouse_time(int64_t milliseconds)
{
    last_mouse_milliseconds = milliseconds;
}

int64_t last_mouse_time()
{
    return last_mouse_milliseconds;
}

// Changes the event in place; codes other than 'A' to 'Z' stay as they are.
void lowercase_key_code(wxKeyEvent& event)
{
    if (event.m_keyCode >= 'A' && event.m_keyCode <= 'Z')
        event.m_keyCode += 'a' - 'A';
}

// ---- Dialogs ----

wxPoint get_dialog_position(const wxString& name)
{
    // With Ctrl held the dialog opens at the main window's position, and the stored one is not
    // looked at. With no main window the stored position is used after all.
    if (wxGetKeyState(WXK_CONTROL))
        if (wxWindow* frame = the_main_window())
            return frame->GetPosition();
    qvl_use<qvl_settings> settings;
    // y first: a missing pair is written as posy, posx, as files of earlier
    // versions hold it.
    const int y = settings->get(qvl_ranges::dialog_y, name);
    const int x = settings->get(qvl_ranges::dialog_x, name);
    return wxPoint(x, y);
}

wxDialog* find_modal_dialog()
{
    wxWindow* window = wxWindow::FindFocus();
    // The climb has to stop at the first top-level window: a dialog may have the main window as
    // parent, and going on would pass the dialog by.
    while (window && !window->IsTopLevel() && window->GetParent())
        window = window->GetParent();
    // The cast gives null for a null window as well as for one that is no dialog, so having no
    // focus needs no test of its own.
    auto* dialog = wxDynamicCast(window, wxDialog);
    return dialog && dialog->IsModal() ? dialog : nullptr;
}

// ---- Files ----

namespace {

mode_t shared_file_mode()
{
    // umask returns the old mask only while setting a new one, so it is set to 0 and put back at
    // once. A mask of 022 gives mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_all(int descriptor, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than offered, so the loop goes on from where it stopped.
        const ssize_t step = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        // A step of 0 counts as failure too; otherwise the loop could run forever.
        if (step <= 0)
            return false;
        written += static_cast<size_t>(step);
    }
    return true;
}

} // namespace

bool read_whole_file(const wxString& file_name, std::string& bytes)
{
    // SIZE_MAX stands for no limit on the size.
    return read_file_within(file_name, SIZE_MAX, bytes) == qvl_file_read::complete;
}

qvl_file_read read_file_within(const wxString& file_name, size_t largest, std::string& bytes)
{
    return qvl_show_file(file_name).read_all(largest, bytes);
}

// The contents go to a temporary file that is renamed over the target, so a failed write leaves
// the old file in place. On failure problem holds the system's error text; on success it is not
// touched.
bool replace_file(const wxString& file_name, const std::string& bytes, wxString& problem,
                  qvl_file_access access)
{
    const std::string target = file_name.utf8_string();
    std::string temporary;
    // Created exclusively, readable by the owner alone, and locked until it
    // is in the target's place: a start after a kill removes it.
    const int descriptor = create_temporary_copy(target, temporary);
    if (descriptor < 0) {
        problem = wxString::FromUTF8(std::strerror(errno));
        return false;
    }
    bool ok = access == qvl_file_access::owner_only || fchmod(descriptor, shared_file_mode()) == 0;
    // fsync comes before the rename, so the target's name does not point to data that has not
    // reached the disk. Each step runs only if those before it succeeded, which leaves errno from
    // the first that failed.
    ok = ok && write_all(descriptor, bytes) && fsync(descriptor) == 0;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    // Saved now because remove and close below may change errno.
    int error = errno;
    if (!ok)
        std::remove(temporary.c_str());
    // close stands first in the condition so that it runs on failure too. When it is close itself
    // that fails, the rename has already taken place.
    if (close(descriptor) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok)
        problem = wxString::FromUTF8(std::strerror(error));
    return ok;
}

bool save_png(int width, int height, const unsigned char* pixels, const wxString& file_name,
              int bytes_per_pixel)
{
    wxString problem;
    // The reason for a failure is dropped here; callers who want to show it use save_picture.
    return save_picture(FIF_PNG, width, height, pixels, file_name, bytes_per_pixel, problem);
}

bool save_picture(int format, int width, int height, const unsigned char* pixels, const wxString& file_name,
                  int bytes_per_pixel, wxString& problem)
{
    if (width <= 0 || height <= 0 || !pixels || bytes_per_pixel < 1 || bytes_per_pixel > 4) {
        problem = _("there is no picture to write");
        return false;
    }
    FIBITMAP* image = FreeImage_Allocate(width, height, 8 * bytes_per_pixel);
    if (!image) {
        problem = _("there is not enough memory for the picture");
        return false;
    }
    // Source rows are packed without gaps, while FreeImage pads its rows to a multiple of 4 bytes:
    // 3 pixels of 3 bytes take 9 bytes here and 12 there. Hence the copy row by row.
    const size_t row = static_cast<size_t>(width) * bytes_per_pixel;
    for (int y = 0; y < height; ++y)
        std::memcpy(FreeImage_GetScanLine(image, y), pixels + row * y, row);
    // The image library does not report failed writes to a file; it encodes
    // into memory and the file is written here.
    FIMEMORY* memory = FreeImage_OpenMemory();
    const bool encoded =
        FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(format), image, memory, 0) == TRUE;
    FreeImage_Unload(image);
    BYTE* data = nullptr;
    DWORD size = 0;
    bool saved = encoded && FreeImage_AcquireMemory(memory, &data, &size);
    if (!saved)
        problem = wxString::Format(_("the %s format cannot hold a picture of %d bits per pixel"),
                                   FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(format)),
                                   8 * bytes_per_pixel);
    // data points into the memory stream, so the bytes are copied and written before the stream is
    // closed.
    saved = saved && replace_file(file_name, std::string(reinterpret_cast<const char*>(data), size), problem);
    FreeImage_CloseMemory(memory);
    return saved;
}

// ---- Numbers and pixel buffers ----

int64_t packed_room(int64_t n)
{
    // A sixteenth more than n and 64 on top, in whole numbers: 1600 gives 1600 + 100 + 64 = 1764.
    return n + n / 16 + 64;
}

uint32_t next_pow2(uint32_t n)
{
    // Taking 1 off first keeps exact powers as they are. The shifts then fill every bit below the
    // highest one: 5 becomes 4, then 7, then 8, while 8 becomes 7 and 8 again. An n of 0 or above
    // 2^31 wraps round to 0.
    uint32_t m = n - 1;
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    return m + 1;
}

float next_pow2_float(uint32_t n)
{
    return static_cast<float>(next_pow2(n));
}

bool is_nan(double value)
{
    return std::isnan(value);
}

void swap_red_blue_32(unsigned char* pixels, size_t length)
{
    // length is in bytes; a last incomplete pixel is left alone, here and in the three functions
    // below.
    for (size_t i = 0; i + 4 <= length; i += 4)
        std::swap(pixels[i], pixels[i + 2]);
}

void swap_red_blue_24(unsigned char* pixels, size_t length)
{
    for (size_t i = 0; i + 3 <= length; i += 3)
        std::swap(pixels[i], pixels[i + 2]);
}

void argb_to_rgba(unsigned char* pixels, size_t length)
{
    for (size_t i = 0; i + 4 <= length; i += 4)
        std::rotate(pixels + i, pixels + i + 1, pixels + i + 4);
}

void set_alpha_opaque(unsigned char* pixels, size_t length)
{
    for (size_t i = 0; i + 4 <= length; i += 4)
        pixels[i + 3] = 255;
}

// The destination's size sets the count: 10 bytes hold 2 pixels, for which the source must supply
// 6 bytes. The buffers must not overlap, as the output grows faster than the input is read.
// Returns the number of pixels written.
size_t bgr_to_rgba(const unsigned char* source, unsigned char* destination,
                   size_t destination_length)
{
    const size_t count = destination_length / 4;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* bgr = source + 3 * i;
        unsigned char* rgba = destination + 4 * i;
        rgba[0] = bgr[2];
        rgba[1] = bgr[1];
        rgba[2] = bgr[0];
        rgba[3] = 255;
    }
    return count;
}

// ---- Load progress window ----

void progress_set_fraction1(double fraction)
{
    qvl_preloadloadprogress::set_fraction1(fraction);
}

void progress_set_fraction2(double fraction)
{
    qvl_preloadloadprogress::set_fraction2(fraction);
}

void progress_set_text1(const wxString& text)
{
    qvl_preloadloadprogress::set_text1(text);
}

void progress_set_text2(const wxString& text)
{
    qvl_preloadloadprogress::set_text2(text);
}

// ---- Hooks that do nothing here ----

void set_thread_name(const wxString&) {}

void set_crash_handlers() {}

void init_thread_hook() {}

int thread_token_hook()
{
    // The same on every thread, so the value cannot tell threads apart.
    return 0;
}

int debug_checkpoint()
{
    return 0;
}

void quit_now()
{
    // Ends the process at once with status 0: no static destructors or atexit handlers run and
    // buffered stdio output is not flushed.
    _exit(0);
}
