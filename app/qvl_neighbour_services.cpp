/*
 * Forwards the application core's calls to the subsystems' objects, in many places testing first
 * that the object exists, so that a call before its creation or after its teardown does nothing.
 * The creating functions also fill the table of show-file loaders, from which load_set_file takes
 * its entry. The show-state functions share one object: create_show_state restores the kept files
 * and registers what is to be written, keep_show_state steps it, the write functions flush it and
 * destroy_show_state drops it. Its callbacks hold plain pointers and references into the set, the
 * editor and the playlist, so it must go before they do.
 */
#include "app/qvl_neighbour_services.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvl_password_protector.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_resources.h"
#include "core/qvl_show_state.h"
#include "core/qvl_showfile.h"
#include "core/qvl_utils.h"
#include "dialogs/preferences/qvl_dialogperfstab.h"
#include "dialogs/preferences/qvl_settings_commands.h"
#include "dialogs/tools/qvl_dialog_compressionsettings.h"
#include "dialogs/tools/qvl_jsconsole.h"
#include "dialogs/tools/qvl_routedialog.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_iotuio.h"
#include "io/qvl_osc.h"
#include "io/qvl_programmablemap.h"
#include "io/qvl_scriptengine.h"
#include "io/qvl_timewarp.h"
#include "media/qvl_clip.h"
#include "media/qvl_effectsmanager.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_trackmanager.h"
#include "playlist/qvl_playlist.h"
#include "video/qvl_linksunten.h"
#include "video/qvl_video_media_kinds.h"
#include "widgets/qvl_eventreceiver.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_panel.h"
#include "widgets/qvl_route.h"
#include "widgets/qvl_skin.h"
#include "widgets/qvl_spinctrl.h"
#include "widgets/qvl_widget.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/event.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <chrono>
#include <memory>

// A body stays empty until the subsystem named in the header fills it.

namespace {

// The editor's playlist; none before the editor exists.
qvl_playlist* editor_playlist()
{
    const qvl_editor* editor = qvl_editor::instance();
    // The cast also gives null for a widget of another class, so one null test covers both cases
    // for the callers. The plain pointer holds no reference of its own.
    return editor ? dynamic_cast<qvl_playlist*>(editor->playlist().get()) : nullptr;
}

// The files of the show's state besides the last set, in the user's data
// folder.
const char* const kept_keystone = ".lastkeystone.qvlkeystone2";
const char* const kept_playlist = ".lastplaylist.qvlplaylist";
const char* const kept_preload = ".lastpreload.qvlpreload";
// How long a stop waits for them: the settings are written before, and the
// stop's deadline follows.
constexpr std::chrono::milliseconds state_write_limit{2500};

// Empty until create_show_state succeeds and again after destroy_show_state; the functions that
// step or write the state test for that.
std::unique_ptr<qvl_show_state> show_state;

// Checks the file as the document's own load does, then loads it.
qvl_show_state::loader load_through(qvl_filesaveable& document)
{
    // The document is captured by reference and must outlive the loader. A failed check skips the
    // load; only the check is given the problem text, so a load that fails afterwards adds no text
    // to it.
    return [&document](const wxString& path, wxString& problem) {
        const wxFileName file(path);
        return document.check_file(file, problem) && document.load_file(file);
    };
}

// The packed show is the document the title names, which then holds the
// keystone layout too.
bool show_is_packed()
{
    const qvl_editor* editor = qvl_editor::instance();
    const qvlApp* app = the_app();
    // The untitled test comes before the comparison: an editor without a file could otherwise
    // match an empty document name by its empty path.
    return editor && app && !editor->is_untitled() && editor->current_file().GetFullPath() == app->document_name();
}

} // namespace

void create_media_manager()
{
    qvl_video_media_kinds::register_kinds();
    new qvl_mediamanager;
}

void create_effects_manager()
{
    new qvl_effectsmanager;
}

void acquire_address_resolver()
{
    qvl_addressresolver::acquire();
}

void create_track_and_layer_managers()
{
    // The track manager is built first but brought to the front last, so it ends up in front of
    // the layer manager. Swapping the lines changes either the build order or the stacking.
    qvl_trackmanager* tracks = new qvl_trackmanager;
    bring_to_front(new qvl_layermanager);
    bring_to_front(tracks);
}

void create_set_and_editor()
{
    qvl_set* set = new qvl_set;
    bring_to_front(set);
    // The start set is loaded before the editor is built, so nothing that runs during this load
    // can count on an editor.
    set->load_default_set();
    // The loader looks the set up at each call instead of capturing it, so a call made when there
    // is no set returns false and touches no stale pointer. The other loaders below work the same
    // way.
    showfile_loaders()[qvl_showfile::setfile] = [](const wxString& path) {
        return qvl_set::instance() && qvl_set::instance()->load_set_file(path);
    };
    qvl_editor* editor = new qvl_editor;
    // The playlist is handed to the editor in a counted pointer; from here on editor_playlist can
    // find it, which the playlist loader registered below relies on.
    editor->set_playlist(qvl_ptr<qvl_widget>(new qvl_playlist));
    bring_to_front(editor);
    showfile_loaders()[qvl_showfile::preloadfile] = [](const wxString& path) {
        return qvl_editor::instance() && qvl_editor::instance()->preload_bank().load_from(path);
    };
    showfile_loaders()[qvl_showfile::keystonefile] = [](const wxString& path) {
        return qvl_editor::instance() && qvl_editor::instance()->load_keystone_file(path);
    };
    showfile_loaders()[qvl_showfile::playlistfile] = [](const wxString& path) {
        qvl_playlist* playlist = editor_playlist();
        return playlist && playlist->load_from(path);
    };
}

// Installs the dialogs' functions as callbacks, so the routes, the script engine, the preferences
// tab and the compression question reach them through these hooks. No dialog is opened here.
void register_tool_dialogs()
{
    qvl_route::set_expression_editor(qvl_routedialog::edit);
    qvl_scriptengine::set_console({qvl_jsconsole::show, qvl_jsconsole::print});
    qvl_dialogperfstab::set_password_prompt([] { qvl_password_protector::set_password(); });
    set_compression_question(qvl_dialog_compressionsettings::ask);
}

void create_beat_panel()
{
    bring_to_front(new qvl_linksunten);
}

void create_osc_manager()
{
    new qvl_osc;
}

// Creates the devices as plain global pointers that destroy_input_devices deletes. DMX, MIDI and
// the keyboard also get a show-file loader; the timer and TUIO devices get none.
void create_input_devices()
{
    the_dmx_device = new qvl_iodmx;
    showfile_loaders()[qvl_showfile::dmxfile] = [](const wxString& path) {
        return the_dmx_device && the_dmx_device->load_from(path);
    };
    the_midi_device = new qvl_iomidi;
    showfile_loaders()[qvl_showfile::midifile] = [](const wxString& path) {
        return the_midi_device && the_midi_device->load_from(path);
    };
    the_timer_device = new qvl_iotimer;
    the_keyboard_device = new qvl_iokeyboard;
    showfile_loaders()[qvl_showfile::keyboardfile] = [](const wxString& path) {
        return the_keyboard_device && the_keyboard_device->load_from(path);
    };
    the_tuio_device = new qvl_iotuio;
    // Keys held while the canvas loses the keyboard focus never see their
    // release there.
    if (qvlFrame* frame = the_main_frame(); frame && frame->canvas()) {
        // The handler reads the global pointer when the event comes, so losing the focus after the
        // keyboard device is gone releases nothing and does no harm.
        frame->canvas()->Bind(wxEVT_KILL_FOCUS, [](wxFocusEvent& event) {
            if (the_keyboard_device)
                the_keyboard_device->release_held_keys();
            // Without Skip the event would stop here, and the window's own focus handling would
            // not see it.
            event.Skip();
        });
    }
}

void create_device_map()
{
    bring_to_front(new qvl_programmablemap);
}

// Into the document the title names: the packed show when it is the
// editor's file, else the set, which asks for a file when it has none. A
// show of the resources folder (the demo show) is shipped with the program
// and stays as it is: the operator chooses another file.
bool save_show()
{
    // The set is the default; the editor replaces it only for a packed show. If there is no set
    // and no packed show, the function returns false without saving.
    qvl_filesaveable* show = qvl_set::instance();
    if (show_is_packed())
        show = qvl_editor::instance();
    if (!show)
        return false;
    // This is a prefix test on the full path: a file anywhere below the resources folder goes to
    // save_as. An empty path does not begin with a folder name, so a document without a file takes
    // the plain save.
    if (show->current_file().GetFullPath().StartsWith(resources_folder()))
        return show->save_as();
    return show->save(false);
}

// Builds the list afresh at each call, with the show first and the keystone layout second. With a
// packed show, a changed keystone layout alone yields one entry, the show; with a set, the same
// change yields an entry for the layout alone. Without the application object the list is empty.
std::vector<unsaved_document> unsaved_documents()
{
    std::vector<unsaved_document> unsaved;
    const qvlApp* app = the_app();
    qvl_editor* editor = qvl_editor::instance();
    if (!app)
        return unsaved;
    bool keystone_unsaved = false;
    if (editor) {
        // The returned key is not used; the call comes directly before the question about unsaved
        // changes, and that order should be kept.
        editor->keystone().layout_key();
        keystone_unsaved = editor->keystone().has_unsaved_changes();
    }
    const bool packed = show_is_packed();
    if (app->has_unsaved_changes() || (packed && keystone_unsaved)) {
        const wxString name = wxFileName(app->document_name()).GetFullName();
        unsaved.push_back({name.empty() ? _("the new show") : wxString::Format(_("the show \"%s\""), name), save_show});
    }
    // A packed show already contains the layout and was listed above for it, so it is not asked
    // about twice.
    if (keystone_unsaved && !packed) {
        const wxString name = editor->keystone().current_file().GetFullName();
        unsaved.push_back({name.empty() ? _("the new keystone layout")
                                        : wxString::Format(_("the keystone layout \"%s\""), name),
                           [editor] { return editor->save_keystone(false); }});
    }
    return unsaved;
}

// A keystone layout that did not come back counts as saved as it is.
void create_show_state()
{
    qvl_set* set = qvl_set::instance();
    qvl_editor* editor = qvl_editor::instance();
    qvl_playlist* playlist = editor_playlist();
    // If one of the three is missing, nothing is restored and no state object is made, which turns
    // the later step and write calls into no-ops.
    if (!set || !editor || !playlist)
        return;
    const wxString folder = user_data_folder();
    qvl_keystone2& keystone = editor->keystone();
    qvl_preloadbank& bank = editor->preload_bank();
    if (!qvl_show_state::restore(_("The last keystone layout"), folder + kept_keystone,
                                 [&keystone](const wxString& path, wxString& problem) {
                                     return keystone.restore_state(path, problem);
                                 }))
        keystone.take_as_saved();
    qvl_show_state::restore(_("The last playlist"), folder + kept_playlist, load_through(*playlist));
    qvl_show_state::restore(_("The last preload bank"), folder + kept_preload, load_through(bank));
    // Made only after the three restores, so the state it goes on to keep is the restored one and
    // not the state before it.
    show_state = std::make_unique<qvl_show_state>();
    // Each entry gives the file's path, an optional second name, an optional function for a key
    // and a function for the text to write. The set's entry is the one that fills in the second
    // name.
    show_state->add({folder + qvl_set::last_set_name, qvl_set::last_set_kept, [set] { return set->last_set_key(); },
                     [set] { return set->last_set_text(); }});
    show_state->add({folder + kept_keystone, {}, [&keystone] { return keystone.state_key(); },
                     [&keystone] { return keystone.state_text(); }});
    // The playlist's key is its change count as text: a count of 12 gives "12", and the next
    // change gives another key without the whole text being built.
    show_state->add({folder + kept_playlist, {}, [playlist] { return std::to_string(playlist->changes()); },
                     [playlist] { return playlist->state_text(); }});
    // The preload bank passes no key function, only the one that makes its text.
    show_state->add(
        {folder + kept_preload, {}, {}, [&bank] { return bank.state_text(); }});
}

// Also tells the application at each step whether the keystone layout is saved, so that display
// follows edits and saves without a notification from the editor. Without a state object this part
// is skipped too.
void keep_show_state(int64_t now_ms)
{
    if (!show_state)
        return;
    show_state->step(now_ms);
    qvlApp* app = the_app();
    qvl_editor* editor = qvl_editor::instance();
    if (app && editor)
        app->show_keystone_saved_state(!editor->keystone().has_unsaved_changes());
}

// Passes on the time limit, 2500 ms, so a slow disk is not meant to hold up the stop without end.
// It reports nothing to the caller, unlike write_taken_show_state.
void write_show_state()
{
    if (show_state)
        show_state->write_now(state_write_limit);
}

bool write_taken_show_state()
{
    // Returns false when no state object exists, just as when the write itself reports failure.
    return show_state && show_state->write_taken(state_write_limit);
}

void destroy_show_state()
{
    // Drops the callbacks into the set, the editor and the playlist, so call it while those still
    // exist. No write is requested here; write_show_state has to come earlier.
    show_state.reset();
}

void destroy_osc_manager()
{
    delete qvl_osc::instance();
}

void destroy_input_devices()
{
    // The loaders are emptied before the devices go, so a show-file load finds an empty entry.
    // Each pointer is cleared right after its delete, because the key and focus handlers test it
    // before use.
    showfile_loaders()[qvl_showfile::midifile] = nullptr;
    showfile_loaders()[qvl_showfile::dmxfile] = nullptr;
    showfile_loaders()[qvl_showfile::keyboardfile] = nullptr;
    delete the_midi_device;
    the_midi_device = nullptr;
    delete the_dmx_device;
    the_dmx_device = nullptr;
    delete the_tuio_device;
    the_tuio_device = nullptr;
    delete the_keyboard_device;
    the_keyboard_device = nullptr;
    delete the_timer_device;
    the_timer_device = nullptr;
}

// Gives back what acquire_address_resolver took; the two calls belong in pairs.
void release_address_resolver()
{
    qvl_addressresolver::release();
}

void destroy_effects_manager()
{
    delete qvl_effectsmanager::instance();
}

void destroy_media_manager()
{
    delete the_media_manager;
}

void poll_osc()
{
    if (qvl_osc* osc = qvl_osc::instance())
        osc->poll();
}

void update_media()
{
    if (the_media_manager)
        the_media_manager->update();
}

void media_housekeeping()
{
    if (the_media_manager)
        the_media_manager->housekeeping();
}

void process_io_events()
{
    qvl_iobase::process_io_events();
}

namespace {

// The GUI space's columns: the editor and the beat panel left of the first
// edge, the layer manager, the track manager and the output stage between the
// two, the set right of the second up to the full width.
const float gui_left_column_edge = 8.5f;
// In numbers, the columns run from 0 to 8.5, from 8.5 to 15 and from 15 to 17.
const float gui_right_column_edge = 15;
const float gui_full_width = 17;
// The track manager's rows above the middle of the height.
const float gui_track_rows_height = 2.5f;

} // namespace

// Edges the layout does not name (the beat panel's left and bottom edges,
// the layer manager's bottom edge) stay as the widget has them.
void lay_out_top_level_widgets(float gui_height, float strip_height)
{
    // For a height of 12 and a strip of 2, the middle is 6 and the tracks' top is 8.5: the layers
    // end at 6, the tracks span 6 to 8.5, the output 8.5 to 12 and the editor 2 to 12. The output
    // has room only above a height of 5, where the middle plus 2.5 equals the full height.
    const float middle = gui_height / 2;
    const float tracks_top = middle + gui_track_rows_height;
    if (qvl_linksunten* beat_panel = qvl_linksunten::instance()) {
        beat_panel->set_x2(gui_left_column_edge);
        beat_panel->set_y2(strip_height);
    }
    if (qvl_layermanager* layers = qvl_layermanager::instance())
        layers->set_bbox(gui_left_column_edge, layers->get_box().y1, gui_right_column_edge, middle);
    if (qvl_trackmanager* tracks = qvl_trackmanager::instance())
        tracks->set_bbox(gui_left_column_edge, middle, gui_right_column_edge, tracks_top);
    if (qvl_render* output = qvl_render::instance())
        output->set_bbox(gui_left_column_edge, tracks_top, gui_right_column_edge, gui_height);
    if (qvl_editor* editor = qvl_editor::instance())
        editor->set_bbox(0, strip_height, gui_left_column_edge, gui_height);
    if (qvl_set* set = qvl_set::instance())
        set->set_bbox(gui_right_column_edge, 0, gui_full_width, gui_height);
}

void refresh_media_after_resize()
{
    if (the_media_manager)
        the_media_manager->refresh_after_resize();
}

void nudge_wheel_target(const wxString& address, double step)
{
    qvl_use<qvl_addressresolver> resolver;
    const qvl_ptr<qvl_widget> target = resolver->resolve(address);
    // The sum is formed in double and narrowed to float only when handed over: 0.5 with a step of
    // -0.1 sets 0.4. No range is applied here, and an address that resolves to nothing is ignored.
    if (target)
        target->set_value(static_cast<float>(target->get_value() + step));
}

void give_key_to_keyboard(wxKeyEvent& event, bool down)
{
    if (the_keyboard_device)
        the_keyboard_device->on_key_event(event, down);
}

// '+' over a clip of the live editor (its strip or the clip itself) puts the
// clip on a new layer, as the clip's hint says.
void give_char_to_clip_under_pointer(const wxKeyEvent& event)
{
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    // Both tests are needed: the typed character covers the main keys on whatever layout, the key
    // code covers the number pad.
    if ((event.GetUnicodeKey() != '+' && event.GetKeyCode() != WXK_NUMPAD_ADD) || !registry)
        return;
    const wxPoint pointer = mouse_pos_pixels();
    const std::deque<int> hits = hit_test(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
    if (hits.empty())
        return;
    // Starts at the first widget of the hit list and climbs through the parents, so a pointer on a
    // control inside a clip still finds that clip. The nearest clip wins, and the loop ends
    // without effect when the parents run out.
    for (qvl_ptr<qvl_widget> widget = registry->get_by_id(static_cast<uint32_t>(hits.front())); widget;
         widget = widget->get_parent()) {
        if (widget->get_type() == qvl_kind_clip) {
            // The type test above is what makes this unchecked cast valid; keep the two together.
            static_cast<qvl_clip&>(*widget).put_on_new_layer();
            return;
        }
    }
}

bool open_start_document(const wxString& name)
{
    qvlFrame* frame = the_main_frame();
    // A missing main window and a failed load give the same answer, false.
    return frame && frame->load_showfile(name);
}

void activate_shown_track()
{
    if (qvl_trackmanager* tracks = qvl_trackmanager::instance())
        tracks->activate_shown_track();
}

void simulate_event_list(const wxString& command)
{
    qvl_iobase::simulate_event_list(command);
}

void fire_system_start_event()
{
    qvl_iotimer::fire_system_start_event();
}

bool password_gate_passes()
{
    return qvl_password_protector::gate();
}

bool load_set_file(const wxString& name)
{
    // Goes through the loader table instead of calling the set directly, so before
    // create_set_and_editor has filled the entry the result is false.
    const showfile_loader& loader = showfile_loaders()[qvl_showfile::setfile];
    return loader && loader(name);
}

bool no_last_set_yet()
{
    const qvl_set* set = qvl_set::instance();
    // Without a set the answer is false, so a caller cannot tell that case from a set that did
    // load.
    return set && set->no_last_set_yet();
}

void play_restored_patch()
{
    if (qvl_set* set = qvl_set::instance())
        set->play_restored_patch();
}

void open_media_files_at(const wxArrayString& names, int x, int y)
{
    if (the_media_manager)
        the_media_manager->open_files_at(names, x, y);
}

std::array<showfile_loader, 7>& showfile_loaders()
{
    // Created at the first call, with all entries empty, so a subsystem may register at any point
    // of the start-up. The index is not checked and must stay below 7; a new kind of show file
    // needs a larger array here and in the header.
    static std::array<showfile_loader, 7> loaders;
    return loaders;
}

void load_set_dialog()
{
    if (qvl_set* set = qvl_set::instance())
        set->load_set_dialog();
}

// Saves the set itself even when the title names a packed show; save_show is the function that
// chooses between the two.
void save_set(bool overwrite_prompt)
{
    if (qvl_set* set = qvl_set::instance())
        set->save(overwrite_prompt);
}

void save_set_as()
{
    if (qvl_set* set = qvl_set::instance())
        set->save_as();
}

void clear_set()
{
    if (qvl_set* set = qvl_set::instance())
        set->clear();
}

void import_set_dialog()
{
    if (qvl_set* set = qvl_set::instance())
        set->import_set_dialog();
}

wxString set_current_file()
{
    // An empty string can mean either that no set exists or that the set has no file yet.
    return qvl_set::instance() ? qvl_set::instance()->current_file().GetFullPath() : wxString();
}

void load_preload_dialog()
{
    // The preload bank is reached through the editor, so this and the other preload items do
    // nothing before the editor exists.
    if (qvl_editor* editor = qvl_editor::instance())
        editor->preload_bank().load_with_dialog();
}

void save_preload(bool overwrite_prompt)
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->preload_bank().save(overwrite_prompt);
}

void save_preload_as()
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->preload_bank().save_as();
}

void clear_preload()
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->preload_bank().clear_all();
}

void import_preload_files()
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->preload_bank().import_files();
}

void load_playlist_dialog()
{
    // The playlist items go through editor_playlist, so they do nothing both without an editor and
    // when its widget is not a playlist.
    if (qvl_playlist* playlist = editor_playlist())
        playlist->load_with_dialog();
}

void save_playlist(bool overwrite_prompt)
{
    if (qvl_playlist* playlist = editor_playlist())
        playlist->save(overwrite_prompt);
}

void save_playlist_as()
{
    if (qvl_playlist* playlist = editor_playlist())
        playlist->save_as();
}

void insert_playlist()
{
    if (qvl_playlist* playlist = editor_playlist())
        playlist->insert_playlist();
}

void clear_playlist()
{
    if (qvl_playlist* playlist = editor_playlist())
        playlist->apply_grid_settings();
}

void playlist_wizard()
{
    if (qvl_playlist* playlist = editor_playlist())
        playlist->preload_to_playlist();
}

void run_time_warp_setup()
{
    qvl_timewarp::run_setup();
}

void start_time_warp()
{
    qvl_timewarp::start();
}

void stop_time_warp()
{
    qvl_timewarp::stop();
}

void load_keystone_dialog()
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->load_keystone_dialog();
}

void save_keystone(bool overwrite_prompt)
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->save_keystone(overwrite_prompt);
}

void save_keystone_as()
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->save_keystone_as();
}

void open_media_dialog()
{
    if (the_media_manager)
        the_media_manager->open_media_dialog(true);
}

void show_live_editor_tab()
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->show_live_editor_tab();
}

void reload_effects()
{
    // Reloads into the existing manager; the manager object is not replaced, so pointers to it
    // stay valid.
    if (qvl_effectsmanager* effects = qvl_effectsmanager::instance())
        effects->load_all();
}

void show_io_settings()
{
    qvl_run_io_settings();
}

void show_media_settings()
{
    qvl_run_media_settings();
}

void show_shader_settings()
{
    qvl_run_shader_settings();
}

void show_window_settings()
{
    qvl_run_window_settings();
}

void show_stability_settings()
{
    qvl_run_stability_settings();
}

void show_filecache_settings()
{
    qvl_run_filecache_settings();
}

void show_script_console()
{
    // The same function is registered as the script engine's console hook, so the menu and scripts
    // open one and the same console.
    qvl_jsconsole::show(true);
}

void show_about_box()
{
    qvl_run_about_box();
}

void enter_kiosk_mode()
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->enter_kiosk_mode();
}

bool is_kiosk_mode()
{
    const qvl_editor* editor = qvl_editor::instance();
    // Without an editor the answer is false, so callers treat that time as normal operation.
    return editor && editor->is_kiosk_mode();
}

void draw_kiosk_label()
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->draw_kiosk_label();
}
