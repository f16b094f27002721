/*
 * Runs the program around one application object. app_main hands control to wxWidgets, which makes
 * the object, calls OnInit, runs the event loop and then calls OnExit. OnInit sets up settings,
 * log, main window, output window and GL canvases in a fixed order, checks for a stop between
 * steps and opens the start show last. Afterwards the object forwards calls to the main frame, its
 * canvas or the log window, and mostly tests that these exist first. Its two unsaved flags decide
 * the mark in the window title.
 */
#include "app/qvlApp.h"

#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "app/qvl_dialog_kioskmode.h"
#include "app/qvl_droptarget.h"
#include "app/qvl_logwindow.h"
#include "app/qvl_neighbour_services.h"
#include "app/qvl_second_start.h"
#include "app/qvl_startup_log.h"
#include "app/qvl_stop.h"
#include "core/qvl_glattributes.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_held_errors.h"
#include "core/qvl_leftovers.h"
#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_resources.h"
#include "core/qvl_setting_defaults.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_system.h"
#include "core/qvl_utils.h"
#include "platform/qvl_display_loss.h"

#include <wx/cursor.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/fs_inet.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/splash.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "core/qvl_freeimage.h"

#include <algorithm>
#include <chrono>
#include <clocale>

namespace {

const char* const product_name = "Quorvelle";
const int build_number = 2008;
const char* const support_forum = "the Quorvelle user forum";
// How long the splash shows at start-up.
constexpr std::chrono::milliseconds splash_time{5000};
// Frames the start show plays before the start document's refusal is told
// over it, and how often the program looks whether they are drawn.
const int64_t frames_before_the_refusal = 2;
const int refusal_look_ms = 40;

wxAppConsole* create_app()
{
    // Compares the build options compiled into the program with those of the wxWidgets library,
    // before an object that depends on them is made.
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Quorvelle");
    return new qvlApp;
}

// Registered during static initialisation, before main runs, so that wxEntry finds create_app when
// it needs the application object.
wxAppInitializer app_initializer(create_app);

// A stop that began during start-up ends the start here, keeping the
// settings.
void end_start_if_stopped()
{
    if (qvl_stop::begun())
        qvl_stop::end_process(0);
}

// Shows a start-up step in a blocking box when the settings ask for it; a
// stop ends the start at the next step.
class startup_protocol {
public:
    explicit startup_protocol(bool on) : on_(on) {}
    void announce(const wxString& text) const
    {
        // The stop check comes before the test of on_, so each announce is a point where start-up
        // can end, with the boxes switched off as well.
        end_start_if_stopped();
        if (on_)
            wxSafeShowMessage("Init protocol", text);
    }

private:
    bool on_;
};

// The output window's pointer: a two-pixel mark or nothing at all.
wxCursor output_window_cursor(bool visible)
{
    wxImage picture(32, 32);
    // Black is the mask colour set below, so the whole picture starts out transparent and stays so
    // when no mark is wanted.
    picture.SetRGB(wxRect(0, 0, 32, 32), 0, 0, 0);
    if (visible) {
        picture.SetRGB(0, 0, 255, 255, 255);
        // Nearly black instead of (0, 0, 0), which the mask would make transparent. With the white
        // pixel above it, the mark shows on dark and on bright pictures.
        picture.SetRGB(0, 1, 10, 10, 10);
    }
    picture.SetMaskColour(0, 0, 0);
    return wxCursor(picture);
}

} // namespace

qvlApp* the_app()
{
    // The cast turns a missing application object and one of another class alike into null, which
    // the two helpers below pass on.
    return dynamic_cast<qvlApp*>(wxTheApp);
}

qvlFrame* the_main_frame()
{
    qvlApp* app = the_app();
    return app ? app->main_frame() : nullptr;
}

qvlGLCanvas* the_main_canvas()
{
    qvlFrame* frame = the_main_frame();
    return frame ? frame->canvas() : nullptr;
}

int app_main(int argc, char** argv)
{
    // Blocks for the whole run of the program; main passes the result on to qvl_stop::end_process.
    return wxEntry(argc, argv);
}

wxString read_branding()
{
    // The lambda runs at the first call only, so a branding.txt changed while the program runs
    // counts from the next start.
    static const wxString branding = [] {
        wxString text;
        const wxString name = settings_folder() + "branding.txt";
        if (!wxFileName::FileExists(name))
            return text;
        wxFFile file(name, "r");
        // The comparison is exact: "solvane" followed by a line break does not match and gives an
        // empty text, as an unreadable file does.
        if (!file.IsOpened() || !file.ReadAll(&text) || text != "solvane")
            return wxString();
        qvl_use<qvl_settings> settings;
        // make_title chooses the product line by this setting, not by the returned text.
        settings->set_bool("/windows/branding", "solvane_branding", true);
        return text;
    }();
    return branding;
}

qvlApp::qvlApp() = default;

qvlApp::~qvlApp() = default;

bool qvlApp::OnInit()
{
    // The operating system names the document to open as the only argument.
    if (argc > 1)
        MacOpenFile(argv[1]);

    // While this is set, the main frame's on_move and on_size store nothing, so the placing done
    // by start-up is not taken for the operator's.
    starting_up = true;
    // The program's main took the signals already; the test harness runs
    // the application without it.
    qvl_stop::take_signals();
    // A stop may come before the main frame exists, so the pointer is tested when the stop runs.
    // close_program asks neither the shutdown question nor for the password.
    qvl_stop::set_shut_down([this] {
        if (main_frame_)
            main_frame_->close_program();
    });
    on_display_loss([] { qvl_stop::end_at_display_loss(write_taken_show_state); });
    end_start_if_stopped();
    locale_ = nullptr;
    log_window_ = nullptr;
    // What start-up reports before the log window exists (an unreadable
    // settings file) waits for the log window instead of opening a box.
    qvl_startup_log early_log;
    init_thread_hook();
    // Takes the document's name, which is why the argument is read at the top of OnInit.
    qvl_second_start::end_unless_first(file_to_open_);
    // Acquired by hand and held until the release near the end of OnInit; a new return in between
    // would need a release of its own.
    qvl_settings* settings = qvl_settings::acquire();
    end_start_if_stopped();
    remove_leftovers_of_ended_instances();
    const startup_protocol protocol(settings->get_bool("/stability/", "show_message_during_startup", false));
    settings->set_int("/stability/", "lasterrcount", 0);
    settings->set_int("/stability/", "allerrcount", 0);
    settings->set_string("/stability/", "lasterror", "noerror");

    protocol.announce("set locale");
    init_locale();
    protocol.announce("splash");
    // The splash closes itself on a click or a key (also one meant for a box
    // shown above it) and after its time: the weak reference empties when the
    // splash is gone.
    const wxWeakRef<wxSplashScreen> splash = show_splash();
    protocol.announce("set_crash_handlers");
    set_crash_handlers();
    protocol.announce("init freeimage");
    // TRUE keeps FreeImage to its built-in formats, without external plugins. OnExit makes the
    // matching call.
    FreeImage_Initialise(TRUE);
    protocol.announce("add handlers to wxfs");
    // wxFileSystem owns both handlers from here on, so nothing in this class deletes them.
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxFileSystem::AddHandler(new wxInternetFSHandler);
    canvas_width = 0;
    canvas_height = 0;
    set_keyboard_ui_mode(true);

    protocol.announce("create main frame");
    wxPoint position;
    wxSize size;
    qvlFrame::initial_geometry(position, size);
    // The frame starts one pixel narrower than stored (1280 gives 1279); place_windows sets the
    // real size further down.
    main_frame_ = new qvlFrame(nullptr, make_title(), position, wxSize(size.x - 1, size.y),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX |
                                   wxRESIZE_BORDER | wxCLIP_CHILDREN);
    protocol.announce("set menu, accelerators, droptarget");
    // The menu belongs to the menu bar. The pointer is kept to read the ticks of its items later.
    capture_menu_ = main_frame_->build_menu_bar();
    protocol.announce("create log window");
    // The early log lets go before the log window is made, and hands its lines over only when
    // there is a window to take them.
    early_log.step_aside();
    log_window_ = new qvl_logwindow(main_frame_, _("QVL Log Window"), false, true);
    early_log.hand_over(*log_window_);
    // Info, debug and trace messages rank below status and are dropped from here on.
    wxLog::SetLogLevel(wxLOG_Status);

    protocol.announce("create main gl");
    const wxGLAttributes attributes = qvl_canvas_attributes();
    auto* canvas = new qvlGLCanvas(main_frame_, attributes, "mainCanvas");
    main_frame_->set_canvas(canvas);
    // A window owns and deletes its drop target, so the frame and the canvas each need an object
    // of their own.
    main_frame_->SetDropTarget(new qvl_droptarget);
    canvas->SetDropTarget(new qvl_droptarget);

    const long output_style = settings->get_bool("/windows/out/", "removedecoration", false)
                                  ? 0
                                  : wxCAPTION | wxMINIMIZE_BOX | wxCLIP_CHILDREN;
    output_frame_ = new qvlSlaveframe(nullptr, _("Quorvelle Output Window"), wxDefaultPosition,
                                      wxDefaultSize, output_style);
    // From here on the announced text follows the step it names: this box comes up when the second
    // frame already exists.
    protocol.announce("create second frame");
    // Needs the main canvas's context, so the main canvas has to be made first.
    output_frame_->set_canvas(new qvlGLSlaveCanvas(output_frame_, attributes, canvas->context()));
    protocol.announce("create second gl canvas");
    output_frame_->SetCursor(
        output_window_cursor(settings->get_bool("/windows/out/", "showoutwincursor", true)));
    protocol.announce("set cursor");

    // Showing the frame sends events at once. With the handlers off, none reaches the frame or the
    // canvas before create_object_graph has run.
    main_frame_->SetEvtHandlerEnabled(false);
    canvas->SetEvtHandlerEnabled(false);
    main_frame_->Show();
    if (splash)
        splash->SetFocus();
    {
        // The extension check and the object graph need a current GL context; the block ends the
        // guard before the windows are placed.
        qvl_glcontext_guard context;
        const wxString missing = canvas->check_gl_extensions();
        if (!missing.empty()) {
            if (splash)
                splash->Hide();
            QVL_ERROR("\n\nThere are OpenGL extensions missing on your system\n" + missing +
                      "Get support at " + support_forum + "\n");
        }
        protocol.announce("check ext.");
        if (splash) {
            qvl_stop::wait(splash_time);
            splash->Destroy();
        }
        protocol.announce("destroy splash");
        canvas->create_object_graph();
        protocol.announce("init gl");
        main_frame_->SetEvtHandlerEnabled(true);
        canvas->SetEvtHandlerEnabled(true);
    }

    // Comes before the output window is placed, because that takes the main frame's final
    // rectangle.
    main_frame_->place_windows();
    output_frame_->Show(settings->get_bool("/windows/out/", "showoutwin", true));
    output_frame_->place(main_frame_->GetRect());
    main_frame_->SetFocus();
    if (settings->get_bool("/windows/misc/", "kiosk_mode", false)) {
        warp_mouse(settings->get(qvl_ranges::main_x), settings->get(qvl_ranges::main_y));
        set_screensaver_idle(false);
        output_frame_->SetFocus();
    }
    warn_display_refresh();
    starting_up = false;
    // Released before the start show opens, which takes the settings itself where it needs them.
    qvl_settings::release(settings);
    // The show opens once the windows are up.
    open_start_show();
    return true;
}

void qvlApp::open_start_show()
{
    // The start document's refusal is told once the show that a start
    // without it plays is seen: an operator answers it in a box, a kiosk
    // reads it in the log.
    std::vector<wxString> refusal;
    {
        // Nobody at this machine asked for the start document: its load
        // asks no question that would hold up the first frame.
        const qvl_log_only_errors unattended;
        qvl_held_errors held;
        // A named document is tried first. If there is none or it fails, the empty name stands for
        // a start without a document, and the demo gets its turn only when that fails too.
        if ((file_to_open_.empty() || !open_start_document(file_to_open_)) && !open_start_document(wxEmptyString))
            main_frame_->open_demo_at_first_start();
        // Taken out while held still exists; the list itself outlives the block.
        refusal = held.hand_over();
    }
    // The start's patch plays where the start document's faders show it.
    activate_shown_track();
    tell_once_the_show_plays(std::move(refusal));
    qvl_use<qvl_settings> settings;
    const wxString start_command = qvl_read(*settings, qvl_defaults::start_io_command);
    if (!start_command.empty())
        simulate_event_list(start_command);
    // A start that brought the last set back goes on with the patch that
    // played, not with the one the command asks for.
    play_restored_patch();
    fire_system_start_event();
}

void qvlApp::tell_once_the_show_plays(std::vector<wxString> errors)
{
    if (errors.empty())
        return;
    // With frame_counter at 120 the target is 122: the timer looks every 40 ms and returns until
    // the counter has reached it.
    const int64_t played = frame_counter + frames_before_the_refusal;
    refusal_timer_ = std::make_unique<wxTimer>();
    refusal_timer_->Bind(wxEVT_TIMER, [this, errors = std::move(errors), played](wxTimerEvent&) {
        if (frame_counter < played)
            return;
        // Stopped before the telling: a box runs its own event loop, in which the timer would fire
        // again and tell the errors twice.
        refusal_timer_->Stop();
        qvl_held_errors::tell(errors);
    });
    refusal_timer_->Start(refusal_look_ms);
}

int qvlApp::OnExit()
{
    // Removed before the queue is emptied, or its handler could still run in the loop below.
    refusal_timer_.reset();
    while (Pending()) {
        Dispatch();
        wxMilliSleep(1);
    }
    FreeImage_DeInitialise();
    delete locale_;
    locale_ = nullptr;
    return 0;
}

void qvlApp::MacOpenFile(const wxString& file_name)
{
    // Loads nothing: open_start_show reads the name once the windows are up.
    file_to_open_ = file_name;
}

wxFrame* qvlApp::main_window() const
{
    return main_frame_;
}

wxWindow* qvlApp::main_canvas_window() const
{
    return main_frame_ ? main_frame_->canvas() : nullptr;
}

wxTopLevelWindow* qvlApp::output_window() const
{
    return output_frame_;
}

void qvlApp::make_main_context_current()
{
    qvlGLCanvas* canvas = the_main_canvas();
    if (canvas && canvas->context())
        canvas->make_current();
}

void qvlApp::set_clock(int64_t milliseconds)
{
    if (qvlGLCanvas* canvas = the_main_canvas())
        canvas->set_clock(milliseconds);
}

void qvlApp::shift_clock(int64_t milliseconds)
{
    if (qvlGLCanvas* canvas = the_main_canvas())
        canvas->shift_clock(milliseconds);
}

long qvlApp::uptime() const
{
    const qvlGLCanvas* canvas = the_main_canvas();
    return canvas ? canvas->uptime() : 0;
}

int64_t qvlApp::sync_hold() const
{
    const qvlGLCanvas* canvas = the_main_canvas();
    return canvas ? canvas->sync_hold() : 0;
}

bool qvlApp::only_warps_checked() const
{
    return main_frame_ && main_frame_->only_warps_checked();
}

void qvlApp::load_showfile(const wxString& name, qvl_load_origin origin)
{
    if (main_frame_)
        main_frame_->load_showfile(name, origin);
}

bool qvlApp::run_kiosk_dialog()
{
    qvl_dialog_kioskmode dialog(main_frame_, wxID_ANY, _("Kiosk Mode"));
    dialog.ShowModal();
    // The answer comes from the dialog's own state, not from the code ShowModal returns.
    return dialog.leave();
}

void qvlApp::show_output_window(bool show)
{
    if (output_frame_)
        output_frame_->Show(show);
}

bool qvlApp::fixed_frame_times_off() const
{
    if (!capture_menu_)
        return false;
    // 6033 is id_fixed_frame_times in app/qvlFrame.cpp; the two numbers have to stay the same.
    const wxMenuItem* item = capture_menu_->FindItem(6033);
    return item && !item->IsChecked();
}

bool qvlApp::record_before_keystone() const
{
    // Without a menu the answer is true, the same as the tick build_menu_bar gives the item at the
    // start. 6034 below is id_record_before_keystone.
    if (!capture_menu_)
        return true;
    const wxMenuItem* item = capture_menu_->FindItem(6034);
    return item && item->IsChecked();
}

void qvlApp::get_render_size(int& width, int& height) const
{
    render_size_for(output_frame_, width, height);
}

// The leading :: picks the free function; without it the method would call itself without end.
void qvlApp::render_texcoord_max(double& u, double& v) const
{
    ::render_texcoord_max(u, v);
}

wxString qvlApp::make_title() const
{
    // Comes first because its first call may switch on the setting that is read below.
    const wxString branding = read_branding();
    qvl_use<qvl_settings> settings;
    wxString title;
    if (settings->get_bool("/windows/branding", "solvane_branding", false))
        title << "Glint:Operator by " << product_name << " v" << running_version;
    else
        title << product_name << " " << "Beta Version" << " " << running_version << " " << branding;
    title << " Build " << build_number << " " << " " << document_name_;
    return title;
}

void qvlApp::set_document_name(const wxString& name)
{
    document_name_ = name;
    unsaved_ = false;
    // The show has just been marked saved, so only unsaved keystone changes can still put the star
    // there.
    if (main_frame_)
        main_frame_->SetTitle(make_title() + (keystone_unsaved_ ? "*" : ""));
}

void qvlApp::show_saved_state(bool saved)
{
    unsaved_ = !saved;
    if (main_frame_)
        main_frame_->SetTitle(make_title() + (unsaved_ || keystone_unsaved_ ? "*" : " "));
}

void qvlApp::show_keystone_saved_state(bool saved)
{
    if (keystone_unsaved_ == !saved)
        return;
    keystone_unsaved_ = !saved;
    // Passes the show's own state back unchanged, just to redraw the title: with unsaved_ false
    // and the keystone newly unsaved, unsaved_ stays false and the title gets its star.
    show_saved_state(!unsaved_);
}

void qvlApp::init_locale()
{
    wxLocale::AddCatalogLookupPathPrefix(".");
    wxLocale::AddCatalogLookupPathPrefix(wxGetCwd());
    delete locale_;
    // Keeps a missing catalogue from being logged; the English fallback below covers that case.
    wxLogNull quiet;
    locale_ = new wxLocale;
    locale_->Init(wxLANGUAGE_DEFAULT);
    catalogue_loaded_ = locale_->AddCatalog("internat");
    if (!catalogue_loaded_) {
        // The old locale goes before the new one is made, because a wxLocale puts the previous
        // locale back when it is destroyed.
        delete locale_;
        locale_ = new wxLocale;
        locale_->Init(wxLANGUAGE_ENGLISH);
    }
    // Has to follow Init, which sets the C locale to the user's language. With a decimal comma,
    // reading "0.5" would stop at the point and give 0.
    std::setlocale(LC_NUMERIC, "POSIX");
}

void qvlApp::log_remote_line(const wxString& text)
{
    // A line that arrives before the log window exists is dropped.
    if (log_window_)
        log_window_->level_filter(text);
}
