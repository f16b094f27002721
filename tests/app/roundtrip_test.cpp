// Every kind of document the program writes, made at its bounds by the
// program's own operations (the functions its menus, pages and dialogs
// call), saved through its save path and loaded back through its load path
// (a fresh start where that is how the operator gets it back): the load
// takes it without a word in the log, and what the program writes of it
// again is what it wrote before. Where an operation would grow a document
// beyond what its reader takes, the operation is tried once more at the
// bound and must refuse it, the document unchanged.
//
// The kinds are found by what the program writes: the documents of the
// file dialogs (qvl_filesaveable: sets, preload banks, playlists, keystone
// layouts, the mask's pictures, DMX fixtures, mapping files), the packed
// show, show-file lists and the settings store (config.xml).
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_freeimage.h"
#include "core/qvl_media_file_settings.h"
#include "core/qvl_settings.h"
#include "core/qvl_showfile.h"
#include "core/qvl_text_validator.h"
#include "dialogs/tools/qvl_dialogshowfile.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iomapline.h"
#include "keystone/qvl_dialogdmxgrabber.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2grabber_dmx.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_expect_number_entry.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_dialog.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_keystone_at_bounds.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What went wrong in a round trip, noted by the program's runs (child
// processes) in a file that the test reads afterwards.
class roundtrip_notes {
public:
    explicit roundtrip_notes(std::string path) : path_(std::move(path)) {}

    // The notes of one kind of document, each line named by it.
    roundtrip_notes of(const std::string& kind) const
    {
        roundtrip_notes notes(path_);
        notes.kind_ = kind + ": ";
        return notes;
    }
    void add(const std::string& note) const { std::ofstream(path_, std::ios::app) << kind_ << note << '\n'; }
    // Notes it when the condition does not hold.
    void check(bool condition, const std::string& note) const
    {
        if (!condition)
            add(note);
    }
    std::vector<std::string> read() const
    {
        std::vector<std::string> notes;
        std::istringstream lines(qvl_read_file(path_));
        for (std::string line; std::getline(lines, line);)
            notes.push_back(line);
        return notes;
    }

private:
    std::string path_;
    std::string kind_;
};

// The running program's menu item, chosen as the operator chooses it.
void roundtrip_menu(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(the_main_frame()->GetMenuBar());
    the_main_frame()->ProcessWindowEvent(event);
}

// The lines the log window shows after the text it showed before that
// name the file (what the program says of a file names it); the frame
// step's watch names a layout's file with the cost of drawing it, which
// the machine's speed decides, and is left aside.
std::string roundtrip_log_after(const wxString& before, const std::string& file)
{
    const std::string watch = "A frame step held the main thread";
    const wxString now = qvl_log_window_text();
    std::istringstream lines((now.StartsWith(before) ? now.Mid(before.length()) : now).utf8_string());
    std::string naming;
    for (std::string line; std::getline(lines, line);)
        if (line.find(file) != std::string::npos && line.find(watch) == std::string::npos)
            naming += line + "\n";
    return naming;
}

// A document's text without the widget ids, which every load renews.
std::string roundtrip_without_ids(const std::string& text)
{
    const std::string mark = " id=\"";
    std::string plain;
    plain.reserve(text.size());
    size_t copied = 0;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        size_t end = at + mark.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == at + mark.size() || end == text.size() || text[end] != '"')
            continue;
        plain.append(text, copied, at - copied);
        copied = end + 1;
    }
    return plain.append(text, copied, std::string::npos);
}

// How often the element occurs in the text.
int64_t roundtrip_count(const std::string& text, const std::string& element)
{
    int64_t count = 0;
    for (size_t at = text.find("<" + element + " "); at != std::string::npos; at = text.find("<" + element + " ", at + 1))
        ++count;
    return count;
}

enum roundtrip_menu_id {
    roundtrip_save_set_as = 6012,
    roundtrip_save_as = 6014,
    roundtrip_load = 6015,
    roundtrip_load_set = 6016,
    roundtrip_import_set = 6018,
    roundtrip_save_keystone_as = 6029,
    roundtrip_load_preload = 6036,
    roundtrip_save_preload_as = 6040,
    roundtrip_load_playlist = 6041,
    roundtrip_save_playlist_as = 6043,
    roundtrip_load_keystone = 6030,
    roundtrip_edit_showfile = 6052,
    roundtrip_create_showfile = 6053,
};

// Saves through the menu item and its file dialog, loads back the same way
// and saves again: the load says nothing, and the second file is the first.
void roundtrip_through_menus(const roundtrip_notes& notes, const std::string& folder, const std::string& name,
                             int save_item, int load_item, const std::string& extension)
{
    const std::string first = folder + "/" + name + "-first" + extension;
    const std::string second = folder + "/" + name + "-second" + extension;
    wxString log = qvl_log_window_text();
    wxTEST_DIALOG(roundtrip_menu(save_item), qvl_expect_file_dialog(wxString::FromUTF8(first)));
    notes.check(roundtrip_log_after(log, first).empty(), "the save says: " + roundtrip_log_after(log, first));
    log = qvl_log_window_text();
    wxTEST_DIALOG(roundtrip_menu(load_item), qvl_expect_file_dialog(wxString::FromUTF8(first)));
    const std::string said = roundtrip_log_after(log, first);
    notes.check(said.empty(), "loaded back, the log says: " + said.substr(0, 400));
    wxTEST_DIALOG(roundtrip_menu(save_item), qvl_expect_file_dialog(wxString::FromUTF8(second)));
    notes.check(roundtrip_without_ids(qvl_read_file(first)) == roundtrip_without_ids(qvl_read_file(second)),
                "saved again after the load, the document differs from the one saved before");
}

// ---- Sets ----

// A set of as many patches as a set holds, each the demo's first patch (one
// track of two layers with their clips, as the program writes it), made by
// "Import Set" of the set saved before, doubling it, then of the saved sets
// that fill it up to the bound; one import more at the bound.
void roundtrip_grow_set(const roundtrip_notes& notes, const std::string& folder)
{
    qvl_set& set = *qvl_set::instance();
    while (set.patch_count() > 1)
        set.delete_patch(set.patches().back());
    const int64_t most = qvl_set::most_patches;
    std::vector<std::pair<int64_t, std::string>> saved;
    while (int64_t(set.patch_count()) * 2 <= most) {
        const std::string file = folder + "/grown-" + std::to_string(set.patch_count()) + ".qvs";
        wxTEST_DIALOG(roundtrip_menu(roundtrip_save_set_as), qvl_expect_file_dialog(wxString::FromUTF8(file)));
        saved.emplace_back(int64_t(set.patch_count()), file);
        wxTEST_DIALOG(roundtrip_menu(roundtrip_import_set), qvl_expect_file_dialog(wxString::FromUTF8(file)));
    }
    for (auto part = saved.rbegin(); part != saved.rend(); ++part)
        if (int64_t(set.patch_count()) + part->first <= most)
            wxTEST_DIALOG(roundtrip_menu(roundtrip_import_set), qvl_expect_file_dialog(wxString::FromUTF8(part->second)));
    notes.check(int64_t(set.patch_count()) == most, "the set holds " + std::to_string(set.patch_count()) + " patches");
    wxTEST_DIALOG(roundtrip_menu(roundtrip_import_set), qvl_expect_file_dialog(wxString::FromUTF8(saved.front().second)));
    notes.check(int64_t(set.patch_count()) <= most, "Import Set took the set to " + std::to_string(set.patch_count()) +
                                                         " patches, beyond " + std::to_string(most));
}

// The set at its bounds saved with Save Set As and loaded back with Load
// Set.
void roundtrip_set(const roundtrip_notes& notes, const std::string& folder)
{
    roundtrip_grow_set(notes, folder);
    roundtrip_through_menus(notes, folder, "set", roundtrip_save_set_as, roundtrip_load_set, ".qvs");
}

// The set at its bounds, written by the stop as the last set, is what the
// next start holds: as many patches, and the file not put aside.
void roundtrip_last_set(const roundtrip_notes& notes, const std::string& folder, size_t made)
{
    notes.check(qvl_set::instance()->patch_count() == made,
                "the next start holds " + std::to_string(qvl_set::instance()->patch_count()) + " of " +
                    std::to_string(made) + " patches of the last set");
    notes.check(!std::filesystem::exists(folder + "/" + qvl_set::last_set_name + ".bad"),
                "the last set was put aside as unreadable");
}

// ---- Preload banks and playlists ----

// Every place of the largest bank (its rows and columns at the ends of
// their settings) holds a clip, put there by "Import clips".
void roundtrip_preload_bank(const roundtrip_notes& notes, const std::string& folder)
{
    qvl_preloadbank& bank = qvl_editor::instance()->preload_bank();
    notes.check(bank.place_count() == qvl_preloadbank::most_places,
                "the bank has " + std::to_string(bank.place_count()) + " places");
    const wxArrayString paths(size_t(bank.place_count()), wxString::FromUTF8(folder + "/clip.png"));
    wxTEST_DIALOG(bank.import_paths(paths), wxExpectModal<wxNumberEntryDialog>(1));
    roundtrip_through_menus(notes, folder, "bank", roundtrip_save_preload_as, roundtrip_load_preload,
                            ".qvlpreload");
}

// A page of the largest grid the playlist's settings allow.
void roundtrip_playlist(const roundtrip_notes& notes, const std::string& folder)
{
    roundtrip_through_menus(notes, folder, "playlist", roundtrip_save_playlist_as, roundtrip_load_playlist,
                            ".qvlplaylist");
}

// ---- Keystone layouts ----

qvl_keystone2& roundtrip_keystone()
{
    return qvl_editor::instance()->keystone();
}

// The layout's file loaded as a load asked for from outside (OSC, a
// show-file list, a packed show) loads it: over frame steps, none of which
// holds the main thread for longer than the program's watch allows (it
// names such a step in the log with the load), and whole, as saved again.
void roundtrip_keystone_requested(const roundtrip_notes& notes, const std::string& file)
{
    qvl_keystone2& keystone = roundtrip_keystone();
    keystone.clear_elements();
    {
        const qvl_recorded_log log;
        qvl_editor::request_keystone_load(wxString::FromUTF8(file));
        notes.check(qvl_run_events_until([&] {
                        return keystone.current_file().GetFullPath() == wxString::FromUTF8(file) &&
                               !keystone.elements().empty();
                    }),
                    "the layout asked for from outside did not load");
        for (const std::string& text : log.long_step_texts())
            notes.check(text.find("keystone layout load") == std::string::npos,
                        "asked for from outside, the load held the main thread: " + text);
    }
    wxString again = wxString::FromUTF8(file + ".again");
    keystone.save_to(again);
    notes.check(roundtrip_without_ids(qvl_read_file(again.utf8_string())) == roundtrip_without_ids(qvl_read_file(file)),
                "asked for from outside and saved again, the layout differs");
}

// A layout at its bounds, grown as the operator grows it, saved and loaded
// back through the menus and as asked for from outside.
void roundtrip_keystone_layout(const roundtrip_notes& notes, const std::string& folder)
{
    const std::string held = qvl_grow_keystone_to_bounds(
        roundtrip_keystone(), [&](bool holds, const std::string& note) { notes.check(holds, note); });
    std::cout << "layout at its bounds: " << held << std::endl;
    roundtrip_through_menus(notes, folder, "layout", roundtrip_save_keystone_as, roundtrip_load_keystone,
                            ".qvlkeystone2");
    roundtrip_keystone_requested(notes, folder + "/layout-first.qvlkeystone2");
}

// ---- The mask and its pictures ----

// A button of the keystone editor's "Bitmap" page, pressed.
void roundtrip_keystone_button(int link)
{
    roundtrip_keystone().on_linked_value(qvl_linkmessage{static_cast<float>(link), 0,
                                                         static_cast<float>(qvl_mouse::release)});
}

// A picture of noise, which the mask's packing cannot make smaller: one of
// 2600 x 2400 pixels would make the layout's file larger than a file may be,
// so "Import from picture" refuses it and the mask stays. The mask at the
// output's size with that noise in it is exported ("Export to picture"),
// imported back the same, and the layout with it saved and loaded back.
void roundtrip_mask(const roundtrip_notes& notes, const std::string& folder)
{
    const int width = 2600;
    const int height = 2400;
    const int bytes_per_pixel = 4;
    std::vector<unsigned char> noise(size_t(width) * height * bytes_per_pixel);
    std::mt19937 random(5);
    for (unsigned char& byte : noise)
        byte = static_cast<unsigned char>(random());
    // Stored without compression, which is quick to write and to read.
    const std::string large = folder + "/noise.png";
    FIBITMAP* picture = FreeImage_Allocate(width, height, bytes_per_pixel * 8);
    ASSERT_NE(picture, nullptr);
    for (int y = 0; y < height; ++y)
        std::copy_n(noise.begin() + std::ptrdiff_t(y) * width * bytes_per_pixel, width * bytes_per_pixel,
                    FreeImage_GetScanLine(picture, y));
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture, large.c_str(), PNG_Z_NO_COMPRESSION));
    FreeImage_Unload(picture);
    qvl_bitmask& mask = roundtrip_keystone().mask();
    const int mask_width = mask.mask_width();
    const wxString log = qvl_log_window_text();
    wxTEST_DIALOG(roundtrip_keystone_button(qvl_keystone2::link_import_mask),
                  qvl_expect_file_dialog(wxString::FromUTF8(large)));
    notes.check(mask.mask_width() == mask_width,
                "Import from picture took a mask of " + std::to_string(mask.mask_width()) + " pixels across");
    notes.check(mask.mask_width() != mask_width || qvl_log_window_text().Mid(log.length()).Contains("refused"),
                "the import failed otherwise: " + qvl_log_window_text().Mid(log.length()).utf8_string());
    while (mask.mask_width() != mask_width && mask.mask_width() > 0)
        mask.undo();
    std::vector<unsigned char> pixels(mask.pixel_bytes().size());
    std::copy_n(noise.begin(), pixels.size(), pixels.begin());
    mask.set_pixels(pixels);
    const std::string exported = folder + "/mask.png";
    wxTEST_DIALOG(roundtrip_keystone_button(qvl_keystone2::link_export_mask),
                  qvl_expect_file_dialog(wxString::FromUTF8(exported)));
    mask.clear();
    wxTEST_DIALOG(roundtrip_keystone_button(qvl_keystone2::link_import_mask),
                  qvl_expect_file_dialog(wxString::FromUTF8(exported)));
    notes.check(mask.pixel_bytes() == pixels, "the exported mask came back otherwise");
    roundtrip_through_menus(notes, folder, "masked", roundtrip_save_keystone_as, roundtrip_load_keystone,
                            ".qvlkeystone2");
    mask.clear();
}

// ---- DMX fixtures ----

// The dialog's button, pressed.
void roundtrip_press(wxDialog* dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog->FindWindow(id));
    dialog->GetEventHandler()->ProcessEvent(click);
}

// A fixture of a universe of channels, as "Define Fixture" makes the largest
// one, saved with "Save Fixture", read back with "Load Fixture" and saved
// again.
void roundtrip_dmx_fixture(const roundtrip_notes& notes, const std::string& folder)
{
    roundtrip_keystone().clear_elements();
    qvl_keystone2grabber_dmx* grabber = qvl_add_dmx_grabber(roundtrip_keystone());
    ASSERT_NE(grabber, nullptr);
    const std::string first = folder + "/fixture-first.qvl_dmx_fixture";
    const std::string second = folder + "/fixture-second.qvl_dmx_fixture";
    wxString log;
    wxTEST_DIALOG(qvl_dialogdmxgrabber::open_layout_dialog(*grabber),
                  qvl_expect_dialog<qvl_dialogdmxgrabber>([&](qvl_dialogdmxgrabber* dialog) {
                      dialog->matrix_width->SetValue(2);
                      dialog->channels_before->SetValue(128);
                      dialog->channels_after->SetValue(125);
                      log = qvl_log_window_text();
                      wxTEST_DIALOG(roundtrip_press(dialog, qvl_dialogdmxgrabber::id_save_fixture),
                                    qvl_expect_file_dialog(wxString::FromUTF8(first)));
                      dialog->channels_before->SetValue(0);
                      wxTEST_DIALOG(roundtrip_press(dialog, qvl_dialogdmxgrabber::id_load_fixture),
                                    qvl_expect_file_dialog(wxString::FromUTF8(first)));
                      wxTEST_DIALOG(roundtrip_press(dialog, qvl_dialogdmxgrabber::id_save_fixture),
                                    qvl_expect_file_dialog(wxString::FromUTF8(second)));
                      return wxID_OK;
                  }));
    notes.check(roundtrip_log_after(log, first).empty(), "the log says: " + roundtrip_log_after(log, first));
    notes.check(roundtrip_count(qvl_read_file(first), "QVL_DMX_FixtureChannel") == 512,
                "the fixture holds " + std::to_string(roundtrip_count(qvl_read_file(first), "QVL_DMX_FixtureChannel")) +
                    " channels");
    notes.check(!qvl_read_file(first).empty() && qvl_read_file(first) == qvl_read_file(second),
                "saved again after the load, the fixture differs");
}

// ---- Mapping files and the settings store ----

// The lines of a mapping set at its bounds, as the IO settings dialog hands
// them to the device when its changes are used: as many lines as a set
// holds, as many of them with a script as it holds, keys and numbers at the
// ends of their ranges; when asked, the last one with a time beyond them, as
// the dialog takes one typed.
TiXmlElement roundtrip_lines_at_bounds(bool one_beyond)
{
    TiXmlElement lines("copycontainer");
    const int64_t plain = qvl_iomapline::most_file_lines - (one_beyond ? 1 : 0);
    for (int64_t i = 0; i < plain; ++i) {
        qvl_iomapline line;
        line.key_a = i % 2 ? INT_MAX : INT_MIN + static_cast<int>(i);
        line.key_b = static_cast<int>(i);
        line.receiver = "/qvl/track/1/layer/" + std::to_string(i % 8 + 1) + "/opacity";
        line.type = qvl_iomapline::highest_type;
        line.delta = i % 2 ? qvl_iomapline::largest_delta : -qvl_iomapline::largest_delta;
        line.time = i % 2 ? qvl_iomapline::longest_time : -qvl_iomapline::longest_time;
        if (i < qvl_iomapline::most_file_scripts)
            line.script = "function on_trigger (value) { return value * " + std::to_string(i) + "; }";
        line.to_xml(lines);
    }
    if (one_beyond) {
        qvl_iomapline line;
        line.key_a = -1;
        line.key_b = -1;
        line.type = qvl_iomapline::linear;
        line.time = 2 * qvl_iomapline::longest_time;
        line.to_xml(lines);
    }
    return lines;
}

// The lines the device runs.
int64_t roundtrip_running_lines(const qvl_iobase& device)
{
    int64_t lines = 0;
    for (const auto& [key_a, row] : device.mapping_table())
        for (const auto& [key_b, mapping] : row)
            lines += static_cast<int64_t>(mapping.lines.size());
    return lines;
}

int64_t roundtrip_stored_lines(qvl_iobase& device)
{
    const TiXmlElement stored = device.get_current_config_xml();
    int64_t lines = 0;
    for (const TiXmlElement* line = stored.FirstChildElement(qvl_iomapline::element_name); line;
         line = line->NextSiblingElement(qvl_iomapline::element_name))
        ++lines;
    return lines;
}

// Each device's mapping set at its bounds, saved as its mapping file,
// loaded back from it and saved again.
void roundtrip_mapping_files(const roundtrip_notes& notes, const std::string& folder)
{
    for (qvl_iobase* device : qvl_iobase::devices()) {
        const std::string name = device->mapping_name().utf8_string();
        device->replace_mapping(roundtrip_lines_at_bounds(false));
        notes.check(roundtrip_stored_lines(*device) == qvl_iomapline::most_file_lines,
                    name + ": the device holds " + std::to_string(roundtrip_stored_lines(*device)) + " lines");
        const std::string first = folder + "/first." + name;
        const std::string second = folder + "/second." + name;
        wxString log = qvl_log_window_text();
        wxTEST_DIALOG(device->save_as(), qvl_expect_file_dialog(wxString::FromUTF8(first)));
        device->replace_mapping(TiXmlElement("copycontainer"));
        notes.check(device->load_from(wxString::FromUTF8(first)), name + ": the mapping file does not load");
        notes.check(roundtrip_log_after(log, first).empty(), name + ": the log says: " + roundtrip_log_after(log, first));
        wxTEST_DIALOG(device->save_as(), qvl_expect_file_dialog(wxString::FromUTF8(second)));
        notes.check(!qvl_read_file(first).empty() && qvl_read_file(first) == qvl_read_file(second),
                    name + ": saved again after the load, the mapping file differs");
    }
}

// The path of a video file or picture-sequence folder as long as a path
// may be (4095 bytes), of the character its settings entry writes longest
// ("&quot;"); n makes it a file of its own.
wxString roundtrip_longest_media_path(size_t n)
{
    const int longest_path_bytes = 4095;
    std::string path = "/" + std::to_string(n) + "/";
    path.resize(longest_path_bytes, '"');
    return wxString::FromUTF8(path);
}

// The settings store at its bounds: every device's mapping set at its
// bounds (the first device's with one line typed into the IO settings
// dialog beyond them, as the dialog would take it), and the entries of as
// many video files and picture-sequence folders of the longest paths as the
// store keeps (one more opened first, which goes). A stop writes it.
const size_t roundtrip_media_opened = qvl_media_file_settings::most_entries + 1;

void roundtrip_fill_settings_store()
{
    for (qvl_iobase* device : qvl_iobase::devices())
        device->replace_mapping(roundtrip_lines_at_bounds(device == qvl_iobase::devices().front()));
    qvl_use<qvl_settings> settings;
    for (size_t n = 0; n < roundtrip_media_opened; ++n) {
        const wxString path = roundtrip_longest_media_path(n);
        const wxString entry = qvl_media_file_settings::entry(*settings, path);
        settings->set_string(entry, "filename", path);
        settings->set_string(entry, "internal_externalcodec", "read_as_img_sequence");
    }
}

// The next start finds the store whole: the file is not put aside, nothing
// is said of it, each device holds and runs its set again and the entries
// are there; the first device's line beyond the bounds alone is left out.
void roundtrip_settings_store(const roundtrip_notes& notes, const std::string& config_file)
{
    notes.check(qvl_log_window_text().Find("config.xml") == wxNOT_FOUND,
                "the start says: " + qvl_log_window_text().utf8_string().substr(0, 400));
    for (qvl_iobase* device : qvl_iobase::devices()) {
        const int64_t lines = qvl_iomapline::most_file_lines - (device == qvl_iobase::devices().front() ? 1 : 0);
        notes.check(roundtrip_stored_lines(*device) == lines && roundtrip_running_lines(*device) == lines,
                    device->mapping_name().utf8_string() + ": the settings hold " +
                        std::to_string(roundtrip_stored_lines(*device)) + " lines, the device runs " +
                        std::to_string(roundtrip_running_lines(*device)) + " of " + std::to_string(lines));
    }
    qvl_use<qvl_settings> settings;
    const TiXmlElement entries = settings->copy_element(qvl_media_file_settings::folder);
    size_t kept = 0;
    for (const TiXmlElement* entry = entries.FirstChildElement(); entry; entry = entry->NextSiblingElement())
        notes.check(wxString::FromUTF8(entry->Attribute("filename")) ==
                        roundtrip_longest_media_path(roundtrip_media_opened - qvl_media_file_settings::most_entries +
                                                     kept++),
                    "a media file's entry came back otherwise");
    notes.check(kept == qvl_media_file_settings::most_entries,
                "the settings hold " + std::to_string(kept) + " media files' entries");
    notes.check(!std::filesystem::exists(config_file + ".bad"), "the settings file was put aside");
    std::cout << "settings: " << qvl_read_file(config_file).size() << " bytes" << std::endl;
}

// A packed show of every device's mapping set at its bounds (the five
// devices') and the keystone layout, saved with File > Save as and loaded
// back with File > Load: each device holds its lines again.
void roundtrip_packed_show(const roundtrip_notes& notes, const std::string& folder)
{
    for (qvl_iobase* device : qvl_iobase::devices())
        device->replace_mapping(roundtrip_lines_at_bounds(false));
    const std::string show = folder + "/show.qvl";
    wxTEST_DIALOG(roundtrip_menu(roundtrip_save_as), qvl_expect_file_dialog(wxString::FromUTF8(show)));
    for (qvl_iobase* device : qvl_iobase::devices())
        device->replace_mapping(TiXmlElement("copycontainer"));
    const wxString log = qvl_log_window_text();
    wxTEST_DIALOG(roundtrip_menu(roundtrip_load), qvl_expect_file_dialog(wxString::FromUTF8(show)));
    notes.check(roundtrip_log_after(log, show).empty(), "loaded back, the log says: " + roundtrip_log_after(log, show));
    for (qvl_iobase* device : qvl_iobase::devices())
        notes.check(roundtrip_stored_lines(*device) == qvl_iomapline::most_file_lines,
                    device->mapping_name().utf8_string() + ": loaded back, the device holds " +
                        std::to_string(roundtrip_stored_lines(*device)) + " lines");
}

// ---- Show-file lists ----

// Each member's path as long as a list holds it, in characters of two bytes;
// a path one byte longer is refused where it is typed. "Create showfile"
// writes the list, "Edit showfile" reads it back into its dialog and writes
// it again.
void roundtrip_show_file_list(const roundtrip_notes& notes, const std::string& folder)
{
    std::vector<wxString> paths;
    for (int i = 0; i < qvl_showfile::member_count; ++i) {
        std::string path = "/" + std::to_string(i);
        while (path.size() + 2 <= qvl_showfile::longest_path)
            path += "\u00e9";
        path.resize(qvl_showfile::longest_path, 'x');
        paths.push_back(wxString::FromUTF8(path));
    }
    const std::string list = folder + "/show.qvlshowfile";
    const auto fields = [](qvl_dialogshowfile* dialog) {
        return std::vector<wxTextCtrl*>{dialog->text_setfile,      dialog->text_preloadfile, dialog->text_playlistfile,
                                        dialog->text_keystonefile, dialog->text_midifile,    dialog->text_dmxfile,
                                        dialog->text_keyboardfile};
    };
    wxTEST_DIALOG(roundtrip_menu(roundtrip_create_showfile),
                  qvl_expect_dialog<qvl_dialogshowfile>([&](qvl_dialogshowfile* dialog) {
                      for (size_t i = 0; i < paths.size(); ++i) {
                          fields(dialog)[i]->ChangeValue(paths[i] + "x");
                          notes.check(!qvl_text_validator::problem_of(fields(dialog)[i]).empty(),
                                      "a path of " + std::to_string(qvl_showfile::longest_path + 1) +
                                          " bytes is taken where it is typed");
                          fields(dialog)[i]->ChangeValue(paths[i]);
                      }
                      return wxID_OK;
                  }),
                  qvl_expect_file_dialog(wxString::FromUTF8(list)));
    const std::string written = qvl_read_file(list);
    // A path too long left in its field (OK refuses it; here it is taken as
    // the toolkit's OK would not) is not written.
    const std::string longer = folder + "/longer.qvlshowfile";
    wxTEST_DIALOG(roundtrip_menu(roundtrip_create_showfile),
                  qvl_expect_dialog<qvl_dialogshowfile>([&](qvl_dialogshowfile* dialog) {
                      dialog->text_setfile->ChangeValue(paths[0] + "x");
                      return wxID_OK;
                  }),
                  qvl_expect_file_dialog(wxString::FromUTF8(longer)));
    notes.check(!std::filesystem::exists(longer), "a list its reader refuses was written");
    const wxString log = qvl_log_window_text();
    wxTEST_DIALOG(roundtrip_menu(roundtrip_edit_showfile), qvl_expect_file_dialog(wxString::FromUTF8(list)),
                  qvl_expect_dialog<qvl_dialogshowfile>([&](qvl_dialogshowfile* dialog) {
                      for (size_t i = 0; i < paths.size(); ++i)
                          notes.check(fields(dialog)[i]->GetValue() == paths[i],
                                      "the member " + std::to_string(i) + " came back otherwise");
                      return wxID_OK;
                  }));
    notes.check(roundtrip_log_after(log, list).empty(), "loaded back, the log says: " + roundtrip_log_after(log, list));
    notes.check(!written.empty() && qvl_read_file(list) == written, "written again, the list differs");
}

// ---- The test ----

// The preload bank's and the playlist's grids at their largest.
const char* const roundtrip_largest_grids = "<preload rows=\"100\" cols=\"10\"/><playlistgrid rows=\"1000\" cols=\"10\"/>";

struct roundtrip_kind {
    const char* kind;
    void (*run)(const roundtrip_notes& notes, const std::string& folder);
};

// The kinds made, saved and loaded back in one start, in this order: the
// packed show while the rest is as the demo has it; the fixture's grabber
// and the mask before the layout grows (the mask cleared after), so that
// the layout at its bounds is saved as it is; the set last, which the stop
// writes as the last set.
const roundtrip_kind roundtrip_kinds[] = {
    {"packed show", roundtrip_packed_show},
    {"show-file list", roundtrip_show_file_list},
    {"mapping files", roundtrip_mapping_files},
    {"DMX fixture", roundtrip_dmx_fixture},
    {"keystone mask", roundtrip_mask},
    {"keystone layout", roundtrip_keystone_layout},
    {"preload bank", roundtrip_preload_bank},
    {"playlist", roundtrip_playlist},
    {"set", roundtrip_set},
};

double roundtrip_seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Two starts of the program: the first makes each kind at its bounds, saves
// and loads it back, and fills the settings store; its stop writes the
// store and the set as the last set, which the second start loads.
TEST(roundtrip, documents_made_at_their_bounds_are_saved_and_loaded_back_the_same)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_settings_document(std::string("<windows><out posX=\"1250\" posY=\"700\"/>"
                                                                             "<misc>") +
                                                                 roundtrip_largest_grids + "</misc></windows>"));
    resources.write_user_data("clip.png", qvl_read_file(resources.folder() + "/demo/stills/sun.png"));
    const roundtrip_notes notes(resources.folder() + "/roundtrip-notes.txt");
    const std::string folder = resources.data_folder();
    const std::string made_file = resources.folder() + "/made.txt";
    EXPECT_EQ(qvl_run_app([&] {
                  ASSERT_TRUE(qvl_run_frames(2));
                  for (const roundtrip_kind& tried : roundtrip_kinds) {
                      const auto start = std::chrono::steady_clock::now();
                      tried.run(notes.of(tried.kind), folder);
                      std::cout << tried.kind << ": " << roundtrip_seconds_since(start) << " s" << std::endl;
                  }
                  std::ofstream(made_file) << qvl_set::instance()->patch_count();
                  roundtrip_fill_settings_store();
                  the_main_frame()->close_program();
              }),
              0);
    size_t made = 0;
    std::istringstream(qvl_read_file(made_file)) >> made;
    EXPECT_EQ(qvl_run_app([&] {
                  ASSERT_TRUE(qvl_run_frames(2));
                  roundtrip_last_set(notes.of("last set"), folder, made);
                  roundtrip_settings_store(notes.of("settings store"), resources.config_file());
                  the_main_frame()->close_program();
              }),
              0);
    std::string said;
    for (const std::string& note : notes.read())
        said += "\n  " + note;
    EXPECT_TRUE(said.empty()) << said;
}
