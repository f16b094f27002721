#include "app/qvlFrame.h"

#include "app/qvlApp.h"
#include "app/qvlGLCanvas.h"
#include "app/qvlSlaveframe.h"
#include "app/qvl_globals.h"
#include "app/qvl_logwindow.h"
#include "app/qvl_messagebox.h"
#include "app/qvl_msgsender.h"
#include "app/qvl_neighbour_services.h"
#include "app/qvl_settings.h"
#include "widgets/qvl_undolist.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

namespace {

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

struct menu_entry {
    int id; // 0: separator
    const char* label;
};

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

wxBEGIN_EVENT_TABLE(qvlFrame, wxFrame)
    EVT_ACTIVATE(qvlFrame::on_activate)
    EVT_CLOSE(qvlFrame::on_close)
    EVT_ERASE_BACKGROUND(qvlFrame::on_erase_background)
    EVT_MOVE(qvlFrame::on_move)
    EVT_MENU(wxID_EXIT, qvlFrame::on_exit)
    EVT_MENU(id_log_window, qvlFrame::on_show_log_window)
    EVT_MENU(id_undo, qvlFrame::on_undo)
    EVT_MENU(id_redo, qvlFrame::on_redo)
wxEND_EVENT_TABLE()

qvlFrame::qvlFrame(wxWindow* parent, const wxString& title, const wxPoint& position,
                   const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style)
{
}

qvlFrame::~qvlFrame()
{
    canvas_ = nullptr;
    if (qvlApp* app = the_app())
        if (app->main_frame_ == this)
            app->main_frame_ = nullptr;
}

void qvlFrame::SetFocus()
{
    if (canvas_)
        canvas_->SetFocus();
}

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
    capture->AppendCheckItem(id_record_before_keystone, _("Record before keystone"))->Check(true);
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

void qvlFrame::initial_geometry(wxPoint& position, wxSize& size)
{
    qvl_use<qvl_settings> settings;
    const wxString prefix = settings->get_bool("/windows/main/", "rememberorspecify", true) ? "" : "last";
    position = wxPoint(settings->get_int("/windows/main/", prefix + "posX", 100),
                       settings->get_int("/windows/main/", prefix + "posY", 100));
    size = wxSize(settings->get_int("/windows/main/", prefix + "sizeX", 1024),
                  settings->get_int("/windows/main/", prefix + "sizeY", 650));
}

void qvlFrame::place_windows()
{
    qvl_use<qvl_settings> settings;
    if (settings->get_bool("/windows/main/", "rememberorspecify", true)) {
        SetClientSize(settings->get_int("/windows/main/", "sizeX", 1024),
                      settings->get_int("/windows/main/", "sizeY", 650));
        Move(settings->get_int("/windows/main/", "posX", 100),
             settings->get_int("/windows/main/", "posY", 100));
        return;
    }
    SetSize(settings->get_int("/windows/main/", "lastposX", 100),
            settings->get_int("/windows/main/", "lastposY", 100),
            settings->get_int("/windows/main/", "lastsizeX", 1024),
            settings->get_int("/windows/main/", "lastsizeY", 650));
}

void qvlFrame::shut_down()
{
    qvl_use<qvl_settings> settings;
    if (!settings->get_bool("/windows/misc/", "kiosk_mode", false)) {
        qvl_messagebox question(this, _("Do you want to shut down ") + "?", _("Shutdown"),
                                wxYES | wxNO | wxICON_QUESTION | wxCENTRE | wxSTAY_ON_TOP);
        if (question.ShowModal() != wxID_YES)
            return;
    }
    if (!password_gate_passes())
        return;
    const wxMenuItem* only_warps = GetMenuBar() ? GetMenuBar()->FindItem(id_do_only_warps) : nullptr;
    settings->set_bool("/io/dialog_timewarp", "do_only_warps", only_warps && only_warps->IsChecked());
    if (canvas_)
        tear_down();
}

void qvlFrame::tear_down()
{
    shutting_down = true;
    qvlGLCanvas* canvas = canvas_;
    SetDropTarget(nullptr);
    canvas->SetDropTarget(nullptr);
    canvas_ = nullptr;
    {
        qvl_use<qvl_settings> settings;
        settings->set_int("/windows/main/", "lastposX", GetPosition().x);
        settings->set_int("/windows/main/", "lastposY", GetPosition().y);
        settings->set_int("/windows/main/", "lastsizeX", GetSize().x);
        settings->set_int("/windows/main/", "lastsizeY", GetSize().y);
    }
    qvlApp* app = the_app();
    if (app && app->output_frame_) {
        app->output_frame_->Disable();
        app->output_frame_->Hide();
        app->output_frame_->Destroy();
        app->output_frame_ = nullptr;
    }
    Iconize();
    msgsender sender;
    sender.Run();
    try {
        canvas->destroy_object_graph();
    } catch (...) {
        // the thread is joined and the windows go all the same
    }
    sender.Delete(nullptr, wxTHREAD_WAIT_BLOCK);
    canvas->Destroy();
    Destroy();
}

void qvlFrame::on_activate(wxActivateEvent& event)
{
    event.Skip();
}

void qvlFrame::on_close(wxCloseEvent&)
{
    try {
        shut_down();
    } catch (...) {
    }
}

void qvlFrame::on_erase_background(wxEraseEvent&)
{
}

void qvlFrame::on_move(wxMoveEvent&)
{
    if (starting_up || shutting_down || wxGetKeyState(WXK_CONTROL))
        return;
    qvl_use<qvl_settings> settings;
    if (!settings->get_bool("/windows/main/", "lock_window", false))
        return;
    SetClientSize(settings->get_int("/windows/main/", "sizeX", 1024),
                  settings->get_int("/windows/main/", "sizeY", 650));
    Move(settings->get_int("/windows/main/", "posX", 100), settings->get_int("/windows/main/", "posY", 100));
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
