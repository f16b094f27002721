/*
 * Builds the main window's menus, routes their commands, loads and assembles shows, and takes the
 * program down. Commands pass through the event table: some have a handler of their own, others
 * are looked up in tables of functions, with a password gate before the settings dialogs.
 * load_showfile sorts a document by its kind and gives it to the matching loader, or works through
 * a show-file list, whose members are queued when the load is remote. The window's geometry is
 * kept in the settings. Teardown runs only while canvas_ is set and clears it early, so it cannot
 * run twice.
 */
#include "app/qvlFrame.h"

#include "app/qvlApp.h"
#include "app/qvlGLCanvas.h"
#include "app/qvlSlaveframe.h"
#include "app/qvl_logwindow.h"
#include "app/qvl_msgsender.h"
#include "app/qvl_neighbour_services.h"
#include "app/qvl_objectgraph.h"
#include "app/qvl_stop.h"
#include "app/qvl_update_check.h"
#include "core/qvl_dialog_folder.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_load_under_way.h"
#include "core/qvl_log.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_progressdialog.h"
#include "core/qvl_resources.h"
#include "core/qvl_screen_place.h"
#include "core/qvl_setting_defaults.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_show_document.h"
#include "core/qvl_showfile.h"
#include "dialogs/tools/qvl_dialogshowfile.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_render.h"
#include "widgets/qvl_undolist.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// The values are not free to change: qvlApp finds two items of the capture menu by the bare
// numbers 6033 and 6034. An id without its own line in the event table ends up in
// on_neighbour_item.
enum menu_id {
    id_reload_shaders = 6009,
    id_open_movie = 6010,
    id_save_set = 6011,
    id_save_set_as = 6012,
    id_save = 6013,
    id_save_as = 6014,
    id_load = 6015,
    id_load_set = 6016,
    id_clear_set = 6017,
    id_import_set = 6018,
    id_shader_settings = 6019,
    id_about = 6020,
    id_io_settings = 6021,
    id_stability_settings = 6022,
    id_filecache_settings = 6023,
    id_script_console = 6024,
    id_log_window = 6025,
    id_media_settings = 6026,
    id_window_settings = 6027,
    id_save_keystone = 6028,
    id_save_keystone_as = 6029,
    id_load_keystone = 6030,
    id_undo = 6031,
    id_redo = 6032,
    id_fixed_frame_times = 6033,
    id_record_before_keystone = 6034,
    id_screenshot = 6035,
    id_load_preload = 6036,
    id_clear_preload = 6037,
    id_import_clips = 6038,
    id_save_preload = 6039,
    id_save_preload_as = 6040,
    id_load_playlist = 6041,
    id_save_playlist = 6042,
    id_save_playlist_as = 6043,
    id_insert_playlist = 6044,
    id_clear_playlist = 6045,
    id_playlist_wizard = 6046,
    id_define_time_warp = 6047,
    id_run_time_warp = 6048,
    id_stop_time_warp = 6049,
    id_do_only_warps = 6050,
    id_load_showfile = 6051,
    id_edit_showfile = 6052,
    id_create_showfile = 6053,
    id_go_kiosk_mode = 6054,
    id_check_for_update = 6056,
};

// Whether the main window takes the geometry specified in the settings
// (posX, posY, sizeX, sizeY) rather than the one it was left with, which it
// takes unless the operator asks otherwise.
bool geometry_specified(qvl_settings& settings)
{
    return qvl_read(settings, qvl_defaults::main_geometry_specified);
}

// The main window's stored geometry: the one specified, or the one it was
// left with.
enum class main_geometry_kind { specified, last };

// place_windows applies a specified size to the client area and a last size to the whole frame, so
// the two rectangles cannot stand in for each other.
wxRect main_geometry(qvl_settings& settings, main_geometry_kind kind)
{
    if (kind == main_geometry_kind::specified)
        return wxRect(settings.get(qvl_ranges::main_x), settings.get(qvl_ranges::main_y),
                      settings.get(qvl_ranges::main_width), settings.get(qvl_ranges::main_height));
    return wxRect(settings.get(qvl_ranges::main_last_x), settings.get(qvl_ranges::main_last_y),
                  settings.get(qvl_ranges::main_last_width), settings.get(qvl_ranges::main_last_height));
}

// Menu items that only call into another subsystem.
const std::map<int, void (*)()>& neighbour_items()
{
    // Built at the first call and kept. Lambdas without captures turn into plain function
    // pointers, which lets calls with a fixed argument sit beside the bare functions.
    static const std::map<int, void (*)()> items = {
        {id_load_set, load_set_dialog},
        {id_save_set, [] { save_set(true); }},
        {id_save_set_as, save_set_as},
        {id_clear_set, clear_set},
        {id_import_set, import_set_dialog},
        {id_load_preload, load_preload_dialog},
        {id_save_preload, [] { save_preload(true); }},
        {id_save_preload_as, save_preload_as},
        {id_clear_preload, clear_preload},
        {id_import_clips, import_preload_files},
        {id_load_playlist, load_playlist_dialog},
        {id_save_playlist, [] { save_playlist(true); }},
        {id_save_playlist_as, save_playlist_as},
        {id_insert_playlist, insert_playlist},
        {id_clear_playlist, clear_playlist},
        {id_playlist_wizard, playlist_wizard},
        {id_define_time_warp, run_time_warp_setup},
        {id_run_time_warp, start_time_warp},
        {id_stop_time_warp, stop_time_warp},
        {id_load_keystone, load_keystone_dialog},
        {id_save_keystone, [] { save_keystone(true); }},
        {id_save_keystone_as, save_keystone_as},
        {id_script_console, show_script_console},
        {id_about, show_about_box},
        {id_reload_shaders,
         [] {
             // A menu event does not guarantee a current GL context, so the guard holds one while
             // the effects reload.
             qvl_glcontext_guard context;
             reload_effects();
         }},
    };
    return items;
}

// The settings dialogs, each behind the password gate.
const std::map<int, void (*)()>& settings_items()
{
    // The table holds no gate itself: on_settings_item asks for the password before it calls an
    // entry, and code that calls these functions directly goes past it.
    static const std::map<int, void (*)()> items = {
        {id_io_settings, show_io_settings},
        {id_media_settings, show_media_settings},
        {id_shader_settings, show_shader_settings},
        {id_window_settings, show_window_settings},
        {id_stability_settings, show_stability_settings},
        {id_filecache_settings, show_filecache_settings},
    };
    return items;
}

// The steps of a show-file list load, in load order.
struct showfile_step {
    // Shown in the progress dialog and translated only there.
    const char* name;
    // Index into both the list's paths and showfile_loaders().
    qvl_showfile::member member;
    // The document under which a remote load of this member waits.
    qvl_show_document document;
};

// The local loop and the remote requests both walk this table from the top, so moving a row
// changes the order for both.
const showfile_step showfile_steps[] = {
    {"Set", qvl_showfile::setfile, qvl_show_document::set},
    {"Preload", qvl_showfile::preloadfile, qvl_show_document::preload_bank},
    {"Keystone", qvl_showfile::keystonefile, qvl_show_document::keystone_layout},
    {"Playlist", qvl_showfile::playlistfile, qvl_show_document::playlist},
    {"Midi Map", qvl_showfile::midifile, qvl_show_document::midi_mappings},
    {"DMX Map", qvl_showfile::dmxfile, qvl_show_document::dmx_mappings},
    {"Keyboard Map", qvl_showfile::keyboardfile, qvl_show_document::keyboard_mappings},
};

// The show's files that open on their own as a member of a show-file list
// would (as a file manager hands them over).
const std::map<qvl_show_document, qvl_showfile::member> single_members = {
    {qvl_show_document::preload_bank, qvl_showfile::preloadfile},
    {qvl_show_document::keystone_layout, qvl_showfile::keystonefile},
    {qvl_show_document::playlist, qvl_showfile::playlistfile},
};
// Nine entries, to match the ids wxID_FILE1 to wxID_FILE9 in the event table and the default
// length of a wxFileHistory.
const int recent_file_count = 9;
const char* const shipped_demo_show = "demo/demo.qvs";
const wxString recent_path = "/filesaving/lastfile/";
const char* const showfile_wildcard = "*.qvlshowfile";
// The kind of the show-file dialogs (load, edit and save), whose last chosen
// list is remembered.
const char* const showfile_dialog_kind = "lastshowfile";

wxString recent_key(size_t index)
{
    // Index 0 is the newest file, stored under "mru_showfile0".
    return wxString::Format("mru_showfile%zu", index);
}

// A remote load never opens a dialog: a missing file is reported and skipped.
bool may_load(const wxString& path, qvl_load_origin origin)
{
    // A local path passes without a look at the disk; a missing file is then left to the loader.
    if (origin == qvl_load_origin::local || wxFileName::FileExists(path))
        return true;
    QVL_ERROR("Showfile: no such file " + path);
    return false;
}

// Each member waits for a frame step of its own, as the newest load of its
// document (qvl_pending_loads): a list whose members are all at their bounds
// would hold one frame step for all of them together.
void request_showfile_members(const qvl_showfile& list)
{
    // Shared by the members that wait: the show is half loaded until the
    // last of them ran.
    const auto under_way = std::make_shared<qvl_load_under_way>();
    for (const showfile_step& step : showfile_steps) {
        const wxString& path = list.paths[step.member];
        // A member the list leaves empty, or one without a loader, is not queued, so what is open
        // for it stays.
        if (path.empty() || !showfile_loaders()[step.member])
            continue;
        // The path is copied because the list may be gone when the request runs. Each request also
        // holds a share of under_way, which therefore ends with the last of them, or on return
        // when nothing was queued.
        qvl_pending_loads::request(qvl_load_kind(step.document), [path, member = step.member, under_way] {
            const showfile_loader& loader = showfile_loaders()[member];
            // The file is looked for when the member's turn comes, since it may have vanished
            // while the request waited.
            if (loader && may_load(path, qvl_load_origin::remote))
                loader(path);
        });
    }
}

void report_unread_list(const wxString& name, const qvl_showfile& list)
{
    QVL_ERROR(wxString::Format(_("The show-file list %s cannot be read: %s"), name, list.problem));
}

// The dialog's fields in the order of the show-file list's members.
std::array<wxTextCtrl*, qvl_showfile::member_count> showfile_fields(const qvl_dialogshowfile& dialog)
{
    // Ordered by member index, not by load order: the playlist stands before the keystone here,
    // while showfile_steps loads the keystone first. A swapped pair would write paths under the
    // wrong member.
    return {dialog.text_setfile,      dialog.text_preloadfile, dialog.text_playlistfile,
            dialog.text_keystonefile, dialog.text_midifile,    dialog.text_dmxfile,
            dialog.text_keyboardfile};
}

// Copies the file without a log line of its own; false when it fails.
bool copy_quietly(const wxString& from, const wxString& to)
{
    wxLogNull quiet;
    // With false an existing target is not overwritten, and the copy counts as failed.
    return wxCopyFile(from, to, false);
}

// Where the user's own copy of the demo show lies in the user's data folder.
wxString demo_copy_path()
{
    // Only the file name is kept: "demo/demo.qvs" becomes "demo.qvs" directly behind the folder.
    // The folder's text has to end with a separator, as none is added here.
    return user_data_folder() + wxFileName(resource_path(shipped_demo_show)).GetFullName();
}

// The show a start opens when none is named (empty: none). Earlier versions
// stored the demo's copy here at their first start, when the operator had
// named nothing; that entry is read as none (and emptied), so that the last
// set plays.
wxString default_show_file()
{
    qvl_use<qvl_settings> settings;
    const wxString named = settings->get_string("/windows/misc/", "defaultshowfile", wxEmptyString);
    // Compared as text with the path the demo's copy would have now, whether or not that file
    // exists.
    if (named != demo_copy_path())
        return named;
    settings->set_string("/windows/misc/", "defaultshowfile", wxEmptyString);
    return wxString();
}

// The user's own copy of the demo show, so that saving it changes the copy,
// never the shipped show: copied from the shipped demo show when it is not
// there yet. Empty when there is none.
wxString demo_show_copy()
{
    const wxString shipped = resource_path(shipped_demo_show);
    const wxString copy = demo_copy_path();
    // The copy is tried only when the user has none and the shipped show is there. If both are
    // missing, the condition fails without an error and the result is empty.
    if (!wxFileName::FileExists(copy) && wxFileName::FileExists(shipped) && !copy_quietly(shipped, copy))
        QVL_ERROR("The demo show could not be copied to " + copy + ": check that the folder can be written.");
    // Looks at the disk again, so an older copy, a fresh copy and a failed one all get the right
    // answer from one test.
    return wxFileName::FileExists(copy) ? copy : wxString();
}

// An open dialog for a show-file list, where the last show-file dialog was
// left; empty when cancelled.
wxString ask_showfile(wxWindow* parent)
{
    wxFileDialog dialog(parent, _("Load Showfile"), dialog_start_folder(showfile_dialog_kind), wxEmptyString,
                        showfile_wildcard, wxFD_OPEN);
    dialog.Centre();
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    // Only a confirmed choice is remembered; a cancelled dialog leaves the start folder as it was.
    remember_dialog_choice(showfile_dialog_kind, dialog.GetPath());
    return dialog.GetPath();
}

struct menu_entry {
    int id; // 0: separator
    const char* label;
};

// An id of 0 makes a separator and its label is ignored. The labels are plain literals and are
// translated here; the part after the tab is the keyboard shortcut. The caller has to attach the
// returned menu to a menu or bar, which then owns it.
wxMenu* make_menu(std::initializer_list<menu_entry> entries)
{
    auto* menu = new wxMenu;
    for (const menu_entry& entry : entries) {
        if (entry.id == 0)
            menu->AppendSeparator();
        else
            menu->Append(entry.id, wxGetTranslation(entry.label));
    }
    return menu;
}

} // namespace

// Entries are tried from top to bottom, and the wxID_ANY line has to stay last. id_load_set is
// also in neighbour_items, so a catch-all above it would load the set without adding it to the
// recent files.
wxBEGIN_EVENT_TABLE(qvlFrame, wxFrame)
    EVT_ACTIVATE(qvlFrame::on_activate)
    EVT_CLOSE(qvlFrame::on_close)
    EVT_ERASE_BACKGROUND(qvlFrame::on_erase_background)
    EVT_MOVE(qvlFrame::on_move)
    EVT_SIZE(qvlFrame::on_size)
    EVT_MENU(wxID_EXIT, qvlFrame::on_exit)
    EVT_MENU(id_log_window, qvlFrame::on_show_log_window)
    EVT_MENU(id_undo, qvlFrame::on_undo)
    EVT_MENU(id_redo, qvlFrame::on_redo)
    EVT_MENU(id_load, qvlFrame::on_load)
    EVT_MENU(id_save, qvlFrame::on_save)
    EVT_MENU(id_save_as, qvlFrame::on_save_as)
    EVT_MENU(id_load_set, qvlFrame::on_load_set)
    EVT_MENU(id_open_movie, qvlFrame::on_open_movie)
    EVT_MENU(id_go_kiosk_mode, qvlFrame::on_go_kiosk_mode)
    EVT_MENU(id_screenshot, qvlFrame::on_make_screenshot)
    EVT_MENU(id_check_for_update, qvlFrame::on_check_for_update)
    EVT_MENU(id_load_showfile, qvlFrame::on_load_showfile)
    EVT_MENU(id_edit_showfile, qvlFrame::on_edit_showfile)
    EVT_MENU(id_create_showfile, qvlFrame::on_create_showfile)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, qvlFrame::on_recent_file)
    EVT_MENU(id_io_settings, qvlFrame::on_settings_item)
    EVT_MENU(id_media_settings, qvlFrame::on_settings_item)
    EVT_MENU(id_shader_settings, qvlFrame::on_settings_item)
    EVT_MENU(id_window_settings, qvlFrame::on_settings_item)
    EVT_MENU(id_stability_settings, qvlFrame::on_settings_item)
    EVT_MENU(id_filecache_settings, qvlFrame::on_settings_item)
    EVT_MENU(wxID_ANY, qvlFrame::on_neighbour_item)
wxEND_EVENT_TABLE()

qvlFrame::qvlFrame(wxWindow* parent, const wxString& title, const wxPoint& position,
                   const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style)
{
    qvl_use<qvl_settings> settings;
    // Runs from key 9 down to key 0, since n is lowered after the test. Each added file goes to
    // the top of the history, so the newest, key 0, has to come last to end up first.
    for (size_t n = recent_file_count + 1; n-- > 0;) {
        const wxString entry = settings->get_string(recent_path, recent_key(n), "");
        if (!entry.empty())
            file_history_.AddFileToHistory(entry);
    }
}

qvlFrame::~qvlFrame()
{
    canvas_ = nullptr;
    // The application's pointer is cleared only if it still means this frame, so a late destructor
    // cannot wipe out another frame's entry.
    if (qvlApp* app = the_app())
        if (app->main_frame_ == this)
            app->main_frame_ = nullptr;
}

void qvlFrame::SetFocus()
{
    // The keyboard belongs to the canvas, so the frame passes the focus on. Without a canvas the
    // call does nothing at all.
    if (canvas_)
        canvas_->SetFocus();
}

bool qvlFrame::only_warps_checked() const
{
    // Before the menu bar is set, and where the item is not found, the answer is false.
    const wxMenuItem* only_warps = GetMenuBar() ? GetMenuBar()->FindItem(id_do_only_warps) : nullptr;
    return only_warps && only_warps->IsChecked();
}

// Hands the finished bar to the frame, which owns it and its menus from then on. Only the capture
// menu is returned, because qvlApp reads the ticks of its items; the pointer is good only as long
// as the bar lives.
wxMenu* qvlFrame::build_menu_bar()
{
    auto* showfile = make_menu({{id_load_showfile, "Load Showfile"},
                                {id_edit_showfile, "Edit Showfile"},
                                {id_create_showfile, "Create Showfile"}});
    auto* recent = new wxMenu;
    auto* file = make_menu({{id_load, "Load\tCTRL+L"}, {id_save, "Save\tCTRL+S"},
                            {id_save_as, "Save as..\tCTRL+SHIFT+S"}});
    file->AppendSubMenu(showfile, _("Showfile"));
    file->AppendSubMenu(recent, _("Recent files"));
    file->AppendSeparator();
    file->Append(id_open_movie, _("Open movie\tCTRL+O"));
    file->AppendSeparator();
    file->Append(id_undo, _("Undo\tCTRL+Z"));
    file->Append(id_redo, _("Redo\tCTRL+SHIFT+Z"));
    file->Append(wxID_EXIT, _("Exit\tCTRL+X"));
    file->AppendSeparator();
    file->Append(id_go_kiosk_mode, _("Go Kiosk Mode"));
    // The constructor filled the history before a menu existed. UseMenu covers later additions,
    // and AddFilesToMenu puts in the entries already there.
    file_history_.UseMenu(recent);
    file_history_.AddFilesToMenu(recent);

    auto* set = make_menu({{id_load_set, "Load Set"}, {id_save_set, "Save Set"},
                           {id_save_set_as, "Save Set as.."}, {id_clear_set, "Clear Set"},
                           {id_import_set, "Import Set"}});
    auto* preload = make_menu({{id_load_preload, "Load Preload"}, {id_save_preload, "Save Preload"},
                               {id_save_preload_as, "Save Preload as.."},
                               {id_clear_preload, "Clear Preload"},
                               {id_import_clips, "Import multiple clips.."}});
    auto* playlist = make_menu({{id_load_playlist, "Load Playlist"},
                                {id_save_playlist, "Save Playlist"},
                                {id_save_playlist_as, "Save Playlist as.."},
                                {id_insert_playlist, "Insert Playlist"},
                                {id_clear_playlist, "Clear Playlist"}});
    playlist->Append(id_playlist_wizard, _("Playlist wizard.."),
                     _("Create playlist from preloads or textfile"));
    playlist->AppendSeparator();
    playlist->Append(id_define_time_warp, _("Define time warp"));
    playlist->Append(id_run_time_warp, _("Run time warp\tCTRL+T"));
    playlist->Append(id_stop_time_warp, _("Stop time warp\tCTRL+SHIFT+T"));
    playlist->AppendCheckItem(id_do_only_warps, _("Do only warps"));

    auto* keystone = make_menu({{id_load_keystone, "Load keystone"},
                                {id_save_keystone, "Save keystone"},
                                {id_save_keystone_as, "Save keystone as.."}});

    auto* capture = new wxMenu;
    // The tick is the only place this choice is kept; qvlApp::record_before_keystone reads it from
    // here.
    capture->AppendCheckItem(id_record_before_keystone, _("Record before keystone"))->Check(true);
    // Starts greyed out and without a tick, so qvlApp::fixed_frame_times_off answers true until
    // that changes.
    capture->AppendCheckItem(id_fixed_frame_times, _("Record in fixed frame times"))->Enable(false);
    capture->AppendSeparator();
    capture->Append(id_screenshot, _("&Make screenshot\tCTRL+SHIFT+P"));

    auto* settings = make_menu({{id_io_settings, "&IO devices - Keyboard, Midi, DMX\tCTRL+1"},
                                {id_media_settings, "&Media - Pictures, video and live media\tCTRL+2"},
                                {id_shader_settings, "&Shader - Management and download\tCTRL+3"},
                                {id_window_settings, "&Windows - Output and user interface\tCTRL+4"},
                                {id_stability_settings, "&Stability - Performance\tCTRL+5"},
                                {id_filecache_settings, "&Filecache - Management\tCTRL+6"},
                                {id_script_console, "Open Javascript console\tCTRL+SHIFT+J"},
                                {id_log_window, "Error and log window\tCTRL+SHIFT+L"},
                                {0, ""},
                                {id_about, "About Quorvelle"},
                                {0, ""},
                                {id_check_for_update, "Check for update"},
                                {0, ""},
                                {id_reload_shaders, "Reload shaders\tCTRL+SHIFT+R"}});
    // Without a version server there is nothing to check, and the item says so.
    if (!update_server_configured()) {
        settings->SetLabel(id_check_for_update, _("Check for update (no update server set)"));
        settings->Enable(id_check_for_update, false);
    }

    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(set, _("&Set"));
    bar->Append(preload, _("&Preload"));
    bar->Append(playlist, _("&Playlist"));
    bar->Append(keystone, _("&Keystone"));
    bar->Append(capture, _("&Capture and Screenshot"));
    bar->Append(settings, _("&Settings"));
    SetMenuBar(bar);
    return capture;
}

// Works without a frame, as qvlApp needs position and size to create one. A rectangle the screens
// do not hold is brought back for this start only; writing the correction to the settings is left
// to place_windows.
void qvlFrame::initial_geometry(wxPoint& position, wxSize& size)
{
    qvl_use<qvl_settings> settings;
    const wxRect stored = main_geometry(
        *settings, geometry_specified(*settings) ? main_geometry_kind::specified : main_geometry_kind::last);
    const qvl_screen_place screens;
    const wxRect geometry = screens.holds(stored) ? stored : screens.brought_back(stored);
    position = geometry.GetPosition();
    size = geometry.GetSize();
}

void qvlFrame::place_windows()
{
    qvl_use<qvl_settings> settings;
    const bool specified = geometry_specified(*settings);
    const wxRect stored =
        main_geometry(*settings, specified ? main_geometry_kind::specified : main_geometry_kind::last);
    const wxRect geometry = qvl_screen_place().place(stored, _("main window"));
    // Only the position is written back, to the keys it was read from. If a window stored at x
    // 2500 is placed at x 100, the x key becomes 100 while the stored width and height stay.
    if (geometry != stored) {
        const qvl_int_setting& x = specified ? qvl_ranges::main_x : qvl_ranges::main_last_x;
        const qvl_int_setting& y = specified ? qvl_ranges::main_y : qvl_ranges::main_last_y;
        settings->set_int(x.path, x.key, geometry.x);
        settings->set_int(y.path, y.key, geometry.y);
    }
    // take_specified_geometry reads the settings afresh, so the corrected position has to be
    // stored before this call.
    if (specified) {
        take_specified_geometry(*settings);
        return;
    }
    SetSize(geometry);
}

// The operator's way out, used by the close box and the Exit item. The question comes first and
// the password second, and a no to either leaves everything running. A stop from outside calls
// close_program directly and meets neither.
void qvlFrame::shut_down()
{
    qvl_use<qvl_settings> settings;
    // In kiosk mode no question is asked, not even about unsaved work, but the password gate below
    // still applies.
    if (!settings->get_bool("/windows/misc/", "kiosk_mode", false) && !shutdown_confirmed())
        return;
    if (!password_gate_passes())
        return;
    close_program();
}

void qvlFrame::close_program()
{
    qvl_stop::begin_here();
    qvl_use<qvl_settings> settings;
    // Read while the menu bar still exists, since the tick is the source of this setting.
    settings->set_bool("/io/dialog_timewarp", "do_only_warps", only_warps_checked());
    // tear_down clears canvas_, so a second call, say a stop during the shutdown, does not take
    // the windows down again.
    if (canvas_)
        tear_down();
}

// Unsaved documents bring up their own question in place of the plain one, so the operator answers
// a single box.
bool qvlFrame::shutdown_confirmed()
{
    const std::vector<unsaved_document> unsaved = unsaved_documents();
    if (!unsaved.empty())
        return unsaved_work_handled(unsaved);
    // Return (after Ctrl+X, say) keeps the show running.
    qvl_messagebox question(this, _("Do you want to shut down ") + "?", _("Shutdown"),
                            wxYES | wxNO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE | wxSTAY_ON_TOP);
    return question.ShowModal() == wxID_YES;
}

// Save goes on only when every document was saved; Cancel keeps the program
// running.
bool qvlFrame::unsaved_work_handled(const std::vector<unsaved_document>& unsaved)
{
    // The list must not be empty, which shutdown_confirmed has checked. Three names "set",
    // "preload bank" and "playlist" become "Set, preload bank and playlist": a comma before each
    // name but the last, "and" before the last, then a capital at the front.
    wxString names = unsaved.front().name;
    for (size_t i = 1; i < unsaved.size(); ++i)
        names += (i + 1 < unsaved.size() ? ", " : _(" and ")) + unsaved[i].name;
    names = names.Left(1).Upper() + names.Mid(1);
    const wxString text = unsaved.size() == 1 ? _("%s has unsaved changes.\nSave them before shutting down?")
                                              : _("%s have unsaved changes.\nSave them before shutting down?");
    qvl_messagebox question(this, wxString::Format(text, names), _("Shutdown"),
                            wxYES | wxNO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION | wxCENTRE | wxSTAY_ON_TOP);
    question.name_answers(_("Save"), _("Don't save"));
    switch (question.ShowModal()) {
    case wxID_YES:
        // all_of stops at the first document that is not saved. The ones after it are not tried,
        // and the program keeps running.
        return std::all_of(unsaved.begin(), unsaved.end(),
                           [](const unsaved_document& document) { return document.save(); });
    case wxID_NO:
        return true;
    // Closing the box without an answer lands here too and counts as Cancel.
    default:
        return false;
    }
}

// The order counts: first the window stops storing its geometry and taking drops, then the output
// window goes, then the object graph while its canvas still exists, and the canvas and this frame
// last.
void qvlFrame::tear_down()
{
    // Hiding and minimising the window sends move and size events; with this set, on_move and
    // on_size no longer store them.
    shutting_down = true;
    qvlGLCanvas* canvas = canvas_;
    // Setting null deletes the drop target, so no file can be dropped on a window whose objects
    // are going.
    SetDropTarget(nullptr);
    canvas->SetDropTarget(nullptr);
    // Cleared while the canvas still exists, so the methods here that test canvas_ leave it alone
    // during the teardown. The local pointer carries on.
    canvas_ = nullptr;
    // Has to come before Iconize, because remember_geometry stores nothing for a minimised window.
    remember_geometry();
    qvlApp* app = the_app();
    if (app && app->output_frame_) {
        app->output_frame_->Disable();
        app->output_frame_->Hide();
        app->output_frame_->Destroy();
        app->output_frame_ = nullptr;
    }
    Iconize();
    msgsender sender;
    // The thread runs beside the destruction of the object graph, which keeps this thread busy.
    sender.Run();
    try {
        canvas->destroy_object_graph();
    } catch (...) {
        // the thread is joined and the windows go all the same
    }
    // Waits until the thread has ended. sender lives on the stack, so leaving the method with the
    // thread still running would destroy it under its feet.
    sender.Delete(nullptr, wxTHREAD_WAIT_BLOCK);
    canvas->Destroy();
    // wxWidgets deletes a top-level window only later, when it is idle, so returning through the
    // callers above is still valid.
    Destroy();
}

void qvlFrame::on_activate(wxActivateEvent& event)
{
    event.Skip();
}

// The event is neither skipped nor passed to the default handling, so the window goes only if
// tear_down destroys it; a declined question leaves it open. An exception stops here and does not
// reach the event loop.
void qvlFrame::on_close(wxCloseEvent&)
{
    try {
        shut_down();
    } catch (...) {
    }
}

// Taking the event without Skip keeps wxWidgets from painting a background under the canvas.
void qvlFrame::on_erase_background(wxEraseEvent&)
{
}

void qvlFrame::on_move(wxMoveEvent&)
{
    if (starting_up || shutting_down)
        return;
    qvl_use<qvl_settings> settings;
    // A locked window jumps back to its specified place after each move. Holding Ctrl lifts the
    // lock for the move and stores the new place as the last one.
    if (!settings->get_bool("/windows/main/", "lock_window", false) || wxGetKeyState(WXK_CONTROL)) {
        remember_geometry();
        return;
    }
    take_specified_geometry(*settings);
}

void qvlFrame::take_specified_geometry(qvl_settings& settings)
{
    const wxRect geometry = main_geometry(settings, main_geometry_kind::specified);
    // The specified size is that of the client area; borders, title and menu bar come on top of
    // it.
    SetClientSize(geometry.GetSize());
    Move(geometry.GetPosition());
}

void qvlFrame::on_size(wxSizeEvent& event)
{
    // Skip lets the frame's default handling fit the canvas to the new size; without it the canvas
    // would keep its old one.
    event.Skip();
    if (!starting_up && !shutting_down)
        remember_geometry();
}

void qvlFrame::remember_geometry()
{
    // In these three states position and size are not those of the normal window. Keeping the
    // older values lets the next start open it as it was before.
    if (IsIconized() || IsMaximized() || IsFullScreen())
        return;
    qvl_use<qvl_settings> settings;
    settings->set_int("/windows/main/", "lastposX", GetPosition().x);
    settings->set_int("/windows/main/", "lastposY", GetPosition().y);
    settings->set_int("/windows/main/", "lastsizeX", GetSize().x);
    settings->set_int("/windows/main/", "lastsizeY", GetSize().y);
}

void qvlFrame::on_exit(wxCommandEvent&)
{
    try {
        shut_down();
    } catch (...) {
    }
}

void qvlFrame::on_undo(wxCommandEvent&)
{
    global_undo();
}

void qvlFrame::on_redo(wxCommandEvent&)
{
    global_redo();
}

void qvlFrame::on_show_log_window(wxCommandEvent&)
{
    qvlApp* app = the_app();
    if (app && app->log_window())
        app->log_window()->Show();
}

void qvlFrame::on_load(wxCommandEvent&)
{
    qvl_editor* editor = qvl_editor::instance();
    if (!editor)
        return;
    editor->load_with_dialog();
    // The path comes from the editor, not from the dialog, so it is the file the editor holds now.
    // An empty path is ignored by add_recent_file.
    add_recent_file(editor->current_file().GetFullPath());
}

void qvlFrame::on_save(wxCommandEvent&)
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->save(true);
}

void qvlFrame::on_save_as(wxCommandEvent&)
{
    qvl_editor* editor = qvl_editor::instance();
    if (!editor)
        return;
    editor->save_as();
    add_recent_file(editor->current_file().GetFullPath());
}

void qvlFrame::on_load_set(wxCommandEvent&)
{
    load_set_dialog();
    // Asks for the current set after the dialog has closed, as on_load does with the editor's
    // file.
    add_recent_file(set_current_file());
}

void qvlFrame::on_open_movie(wxCommandEvent&)
{
    open_media_dialog();
    show_live_editor_tab();
}

void qvlFrame::on_go_kiosk_mode(wxCommandEvent&)
{
    enter_kiosk_mode();
}

void qvlFrame::on_make_screenshot(wxCommandEvent&)
{
    // Null while there is no renderer, in which case the command does nothing.
    if (!graph_render)
        return;
    // The folder is asked for only while none is set, so later screenshots go without a dialog. A
    // separator is added to the chosen path, which makes the stored folder ready to take a file
    // name.
    if (graph_render->screenshot_folder().empty()) {
        wxDirDialog dialog(this, _("Select directory for screenshot"), user_data_folder(),
                           wxDD_DEFAULT_STYLE | wxRESIZE_BORDER);
        if (dialog.ShowModal() == wxID_OK)
            graph_render->set_screenshot_folder(dialog.GetPath() + wxFileName::GetPathSeparator());
    }
    // Tested again because the dialog may have been cancelled; then no screenshot is requested.
    if (!graph_render->screenshot_folder().empty())
        graph_render->request_screenshot(wxEmptyString);
}

void qvlFrame::on_check_for_update(wxCommandEvent&)
{
    qvl_messagebox box(this, update_check_result(), wxEmptyString, wxOK);
    box.ShowModal();
}

void qvlFrame::on_neighbour_item(wxCommandEvent& event)
{
    const auto item = neighbour_items().find(event.GetId());
    if (item == neighbour_items().end()) {
        // Ids outside the table, such as those wxWidgets handles itself, go on to the next
        // handler.
        event.Skip();
        return;
    }
    item->second();
}

void qvlFrame::on_settings_item(wxCommandEvent& event)
{
    const auto item = settings_items().find(event.GetId());
    // The password is asked for only once the item is known, and the dialog opens only if the gate
    // passes.
    if (item != settings_items().end() && password_gate_passes())
        item->second();
}

void qvlFrame::add_recent_file(const wxString& path)
{
    if (path.empty())
        return;
    file_history_.AddFileToHistory(path);
    qvl_use<qvl_settings> settings;
    // The whole list is written each time, because a new file at the top moves the others down by
    // one: what was key 0 becomes key 1.
    for (size_t i = 0; i < file_history_.GetCount(); ++i)
        settings->set_string(recent_path, recent_key(i), file_history_.GetHistoryFile(i));
}

void qvlFrame::on_recent_file(wxCommandEvent& event)
{
    // The ids are consecutive, so wxID_FILE3 gives index 2. The test below covers an id beyond the
    // filled part of the history.
    const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (index < file_history_.GetCount() && !file_history_.GetHistoryFile(index).empty())
        load_showfile(file_history_.GetHistoryFile(index));
}

// An empty name stands for the default show of the settings. The kind of the file picks the way: a
// set, a packed show, a single member, or else a show-file list. False means that nothing was
// opened; for a remote list, true means only that its members are queued.
bool qvlFrame::load_showfile(const wxString& name, qvl_load_origin origin)
{
    wxString document = name;
    if (document.empty()) {
        // A start without the file opens nothing.
        document = default_show_file();
        if (!document.empty() && !wxFileName::FileExists(document))
            QVL_ERROR(wxString::Format(_("The default show file %s (Settings > Windows, page \"Startup Actions\", "
                                         "\"On Start, load Showfile ..\") is not there: the start goes on without "
                                         "it. Put the file back or choose another there."),
                                       document));
        // Also true for an empty path, so a start without a default show returns here without an
        // error.
        if (!wxFileName::FileExists(document))
            return false;
    }
    const qvl_show_document kind = qvl_show_file_document(document);
    const auto single = single_members.find(kind);
    if (kind == qvl_show_document::set)
        return may_load(document, origin) && load_set_file(document);
    if (kind == qvl_show_document::packed_show) {
        qvl_editor* editor = qvl_editor::instance();
        if (!editor || !may_load(document, origin))
            return false;
        // A remote packed show is loaded in steps, a local one in a single call.
        return origin == qvl_load_origin::remote ? editor->load_in_steps(document) : editor->load_from(document);
    }
    if (single != single_members.end()) {
        // The loader may be unset, so it is tested before the path and before the call.
        const showfile_loader& loader = showfile_loaders()[single->second];
        return loader && may_load(document, origin) && loader(document);
    }
    return load_showfile_members(document, origin);
}

void qvlFrame::open_demo_at_first_start()
{
    // Once a last set exists the demo stays away, even if the start could not open anything else.
    if (!no_last_set_yet())
        return;
    const wxString demo = demo_show_copy();
    if (!demo.empty())
        load_set_file(demo);
}

bool qvlFrame::load_showfile_members(const wxString& name, qvl_load_origin origin)
{
    qvl_showfile list;
    // Only a complete read counts as a list; in other cases the reason is reported and nothing is
    // loaded.
    if (list.read(name) != qvl_showfile::read_result::list) {
        report_unread_list(name, list);
        return false;
    }
    // No progress window for a remote load: the members are queued and this returns before any of
    // them has to run.
    if (origin == qvl_load_origin::remote) {
        request_showfile_members(list);
        return true;
    }
    // Marks the show as half loaded until this method returns, so it has to be made before the
    // first loader runs.
    const qvl_load_under_way loading;
    qvl_progressdialog progress(this, wxID_ANY, _("Progress..."));
    progress.first_label()->SetLabel(_("Load showfile ") + wxFileName(name).GetFullName());
    progress.gauge()->SetRange(qvl_showfile::member_count);
    progress.Show();
    progress.Update();
    for (const showfile_step& step : showfile_steps) {
        progress.second_label()->SetLabel(wxGetTranslation(step.name));
        // Moves on for members without a file too, so the gauge counts steps, not loaded files.
        progress.gauge()->SetValue(progress.gauge()->GetValue() + 1);
        // The loop does not go back to the event loop between loaders, so the dialog has to be
        // repainted by hand.
        progress.Update();
        const wxString& path = list.paths[step.member];
        const showfile_loader& loader = showfile_loaders()[step.member];
        // The loader's result is not used here: the remaining members still load after one that
        // fails, and the method returns true.
        if (!path.empty() && loader && may_load(path, origin))
            loader(path);
    }
    return true;
}

void qvlFrame::save_showfile(const qvl_dialogshowfile& dialog, const wxString& name)
{
    qvl_showfile list;
    const auto fields = showfile_fields(dialog);
    // Fields and paths share the member index, which showfile_fields sets up.
    for (int i = 0; i < qvl_showfile::member_count; ++i)
        list.paths[i] = fields[i]->GetValue();
    list.write(qvl_showfile::file_name_for(name));
}

void qvlFrame::on_load_showfile(wxCommandEvent&)
{
    const wxString path = ask_showfile(this);
    if (!path.empty())
        load_showfile(path);
}

void qvlFrame::on_edit_showfile(wxCommandEvent&)
{
    const wxString path = ask_showfile(this);
    if (path.empty())
        return;
    qvl_showfile list;
    const qvl_showfile::read_result read = list.read(path);
    // Less strict than loading, which accepts only a complete list: with other results the dialog
    // opens on the paths that were read.
    if (read == qvl_showfile::read_result::not_xml || read == qvl_showfile::read_result::refused) {
        report_unread_list(path, list);
        return;
    }
    qvl_dialogshowfile dialog(this, wxID_ANY, _("Assemble a Showfile"));
    const auto fields = showfile_fields(dialog);
    for (int i = 0; i < qvl_showfile::member_count; ++i)
        fields[i]->ChangeValue(list.paths[i]);
    if (dialog.ShowModal() == wxID_OK)
        save_showfile(dialog, path);
}

void qvlFrame::on_create_showfile(wxCommandEvent&)
{
    qvl_dialogshowfile dialog(this, wxID_ANY, _("Assemble a Showfile"));
    // The show is put together first and named second; cancelling either dialog writes nothing.
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxFileDialog chooser(this, _("Save Showfile As ..."), dialog_start_folder(showfile_dialog_kind), wxEmptyString,
                         showfile_wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    chooser.Centre();
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return;
    remember_dialog_choice(showfile_dialog_kind, chooser.GetPath());
    save_showfile(dialog, chooser.GetPath());
}
