#pragma once
// Small services of the application core that every part of the program
// uses: time and version texts, colours, GUI units and the mouse, dialog
// positions, PNG files, powers of two and in-place pixel conversions.
#include "core/qvl_color.h"
#include "core/qvl_resources.h"
#include "core/qvl_show_file.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

class TiXmlElement;
class wxDialog;
class wxKeyEvent;

// ---- Time and version texts ----

// Format 0: the decimal number; 1: compact "1h 2m 3s 4ms"; 2: timecode
// "hh:mm:ss:ff" at /performance/ framerate (0 or below counts as 1); any other
// format: empty.
wxString format_time(int64_t milliseconds, int format);

// Reads a timecode "h:m:s:f", a compact time ("2h 30m", "1.5s", "500 ms") or
// plain milliseconds; unreadable parts count 0.
int parse_time(const wxString& text);

// Reads "hours:minutes:seconds" (missing or unreadable fields count 0).
int64_t parse_hms(const wxString& text);

// 1 when the second "a.b.c" version is newer, -1 when older, 0 when equal or
// not comparable; texts that are not three dot-separated fields are reported.
int compare_versions(const wxString& first, const wxString& second);

// ---- Colour ----

// Hue in degrees, saturation and value, all from r, g, b in 0..1.
void rgb_to_hsv(double r, double g, double b, double& hue, double& saturation, double& value);

// The inverse; a hue outside 0..360 leaves r, g, b as they were.
void hsv_to_rgb(double hue, double saturation, double value, double& r, double& g, double& b);

// Reads the attributes r, g, b, a of the element into the colour; a missing
// or unreadable attribute, or one that is no finite float ("nan", "inf"),
// leaves its component as it was.
void read_color_xml(qvl_color& color, const TiXmlElement* element);

// Appends an empty child of the name to the parent, to be filled in place
// (a writer that fills its element first and then inserts it copies all
// that it holds, at every level of the document).
TiXmlElement& append_xml_element(TiXmlElement& parent, const char* name);

// Appends a child "color" with r, g, b, a to the parent.
void write_color_xml(const qvl_color& color, TiXmlElement* parent);

// A double as the settings file writes it: six significant digits, decimal point.
std::string format_xml_double(double value);

// A double as the settings file reads it ("C" locale); false when no number
// starts the text.
bool parse_xml_double(const char* text, double& value);

// The same as a finite float; false also for "nan", "inf" and numbers beyond
// a float.
bool parse_xml_float(const char* text, float& value);

// ---- Mouse, keys and GUI units ----

// Pixels of the main canvas (y from the bottom) in GUI units: 17 / canvas width each.
wxRealPoint pixels_to_units(double x, double y);
float units_per_pixel();

// The mouse in main-canvas pixels, y counted from the bottom; the screen
// position while there is no main canvas. During a frame pass the position
// read once at its start (qvl_pointer_snapshot).
wxPoint mouse_pos_pixels();
wxRealPoint mouse_pos_units();

void set_last_mouse_time(int64_t milliseconds);
int64_t last_mouse_time();

// Folds the key codes of A to Z into a to z.
void lowercase_key_code(wxKeyEvent& event);

// ---- Dialogs ----

// The main window's position while the control key is held, else the
// position remembered under "/dialog" + name + "/" (default 50, 50).
wxPoint get_dialog_position(const wxString& name);

// The modal dialog that holds the keyboard focus, or none.
wxDialog* find_modal_dialog();

// ---- Files ----

// Who may read and write a file that replace_file writes.
enum class qvl_file_access {
    shared,     // everyone the process's umask allows
    owner_only, // the owner alone (0600), e.g. for secrets
};

// Reads the whole file into bytes; false when it cannot be opened or read.
bool read_whole_file(const wxString& file_name, std::string& bytes);

// Reads the whole file into bytes through the opener of show files (a pipe
// or a device is refused) unless it holds more than largest bytes: a larger
// file is refused before anything of it is read.
qvl_file_read read_file_within(const wxString& file_name, size_t largest, std::string& bytes);

// Writes the bytes to a new temporary copy beside the target (created
// exclusively and locked while it is written, see qvl_leftovers.h), then
// renames it over the target, so that a failure leaves an earlier file as it
// was. On failure problem gets the system's reason.
bool replace_file(const wxString& file_name, const std::string& bytes, wxString& problem,
                  qvl_file_access access = qvl_file_access::shared);

// Writes width x height pixels of bytes_per_pixel bytes (rows packed,
// bottom-up, in the image library's byte order) as a PNG file through
// replace_file; false when the file could not be written.
bool save_png(int width, int height, const unsigned char* pixels, const wxString& file_name,
              int bytes_per_pixel);
// The same in the image library's format of that number (FREE_IMAGE_FORMAT);
// on failure problem says why: the format cannot hold such a picture, or
// the system's reason.
bool save_picture(int format, int width, int height, const unsigned char* pixels, const wxString& file_name,
                  int bytes_per_pixel, wxString& problem);

// ---- Numbers and pixel buffers ----

// Room for LZF output of n bytes that do not pack.
int64_t packed_room(int64_t n);

// The smallest power of two >= n; 0 for 0 and for n above 2^31.
uint32_t next_pow2(uint32_t n);
float next_pow2_float(uint32_t n);

bool is_nan(double value);

// In-place conversions of the whole pixels at the start of a buffer of length bytes.
void swap_red_blue_32(unsigned char* pixels, size_t length);
void swap_red_blue_24(unsigned char* pixels, size_t length);
void argb_to_rgba(unsigned char* pixels, size_t length);
void set_alpha_opaque(unsigned char* pixels, size_t length);

// Fills destination_length / 4 RGBA pixels from as many BGR pixels of the
// source, alpha 255; returns the number of pixels.
size_t bgr_to_rgba(const unsigned char* source, unsigned char* destination,
                   size_t destination_length);

// ---- Load progress window (nothing while none is open) ----

void progress_set_fraction1(double fraction);
void progress_set_fraction2(double fraction);
void progress_set_text1(const wxString& text);
void progress_set_text2(const wxString& text);

// ---- Hooks that do nothing here ----

void set_thread_name(const wxString& name);
void set_crash_handlers();
void init_thread_hook();
int thread_token_hook();
int debug_checkpoint();

// Ends the process at once with exit status 0.
[[noreturn]] void quit_now();
