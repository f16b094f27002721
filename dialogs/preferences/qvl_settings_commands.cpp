/*
 * Fills each settings dialog from the stored settings and returns the function that puts its
 * controls back. Most fill functions bind controls to a qvl_settings_form, which gathers a writer
 * for each, and return a closure that keeps the form alive and runs those writers in the order
 * they were added. Values that need more than a plain binding add their own writer through
 * on_store. The shader dialog uses no form, as it renames pack files instead, and the about box
 * stores nothing. The commands at the end pass a fill function to the common frame.
 */
#include "dialogs/preferences/qvl_settings_commands.h"

#include "core/qvl_setting_defaults.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_log.h"
#include "core/qvl_screen_place.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_text_forms.h"
#include "dialogs/preferences/qvl_dialog_about.h"
#include "dialogs/preferences/qvl_dialogmedia.h"
#include "dialogs/preferences/qvl_dialogwindows.h"
#include "dialogs/preferences/qvl_dialogperfstab.h"
#include "dialogs/preferences/qvl_settings_form.h"
#include "dialogs/preferences/qvl_settings_frame.h"
#include "dialogs/tools/qvl_IOdialog.h"
#include "dialogs/tools/qvl_dialog_shaders.h"
#include "dialogs/tools/qvl_dialogfilecache.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_osc.h"
#include "media/qvl_effectsmanager.h"
#include "mixer/qvl_trackmanager.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/radiobox.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using settings_form_pointer = std::shared_ptr<qvl_settings_form>;

// The closure holds a copy of the shared pointer, so the form outlives the fill function that made
// it and lasts as long as the returned function does. The form's writers point at the dialog's
// controls, so the function must run while the dialog still exists.
std::function<void()> storing(const settings_form_pointer& form)
{
    return [form] { form->store(); };
}

// ---- Stability and performance ----

std::function<void()> fill_stability(qvl_dialogperfstab& dialog, qvl_settings& settings)
{
    // The fallbacks for both text fields are taken from the running program: for /opt/show/player
    // the program is that path and the folder is /opt/show/, with the separator kept at its end by
    // wxPATH_GET_SEPARATOR.
    const wxString program = wxStandardPaths::Get().GetExecutablePath();
    const wxString folder = wxFileName(program).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    auto form = std::make_shared<qvl_settings_form>(settings);
    form->text(dialog.program_text, "/stability/", "executable", program);
    form->text(dialog.folder_text, "/stability/", "directory", folder);
    form->check(dialog.crash_callback_check, "/stability/", "crashmail", true);
    form->check(dialog.watchdog_check, "/stability/", "watchdog", false);
    form->selection(dialog.loglevel_choice, qvl_ranges::log_level);
    // Setting a check box from code sends no event, so the handler is called by hand, after the
    // box has its stored value. The event object carries nothing and only satisfies the signature.
    wxCommandEvent null_event;
    dialog.on_watchdog_toggled(null_event);
    form->slider(dialog.framerate_slider, qvl_ranges::framerate);
    form->slider(dialog.antialiasing_slider, qvl_ranges::keystone_multisampling);
    form->check(dialog.vsync_check, "/performance/", "vsync", false);
    form->selection(dialog.mode_radio, qvl_ranges::frame_mode);
    form->selection(dialog.rendering_radio, qvl_ranges::texture_filter);
    form->slider(dialog.lookahead_slider, qvl_ranges::video_seconds_ahead);
    return storing(form);
}

// ---- External IO ----

// The filter is the running OSC manager's: OK hands it over, and it takes
// effect at once.
void fill_send_filter(qvl_IOdialog& dialog, qvl_settings& settings, qvl_settings_form& form)
{
    qvl_osc* osc = qvl_osc::instance();
    // This is only the fallback for the stored entry; with no manager running it is an empty
    // filter.
    const wxString current = osc ? osc->get_send_filter() : wxString();
    dialog.send_filter_text->ChangeValue(settings.get_string("/osc/sending/", "filter_out", current));
    // The manager is looked up again when the writer runs, not captured here, so a pointer from
    // the time of filling is never used. The settings entry is written directly only when no
    // manager is there to take the filter.
    form.on_store([&dialog, &settings] {
        const wxString filter = dialog.send_filter_text->GetValue();
        if (qvl_osc* running = qvl_osc::instance())
            running->set_send_filter(filter);
        else
            settings.set_string("/osc/sending/", "filter_out", filter);
    });
}

void fill_osc_page(qvl_IOdialog& dialog, qvl_settings& settings, qvl_settings_form& form)
{
    form.check(dialog.receive_osc_check, "/osc/", "receive", false);
    form.spin(dialog.receive_port_spin, qvl_ranges::osc_receive_port);
    form.check(dialog.log_received_check, "/osc/", "dump_received", false);
    form.check(dialog.ignore_preload_clear_check, "/osc/", "ignore_old_PW", false);
    form.check(dialog.rs232_connect_check, "/osc/rs232/", "receive_osc_rs232", false);
    form.spin(dialog.com_port_spin, qvl_ranges::osc_serial_port);
    form.check(dialog.translate_int_check, "/osc/rs232/", "translate_int", false);
    form.check(dialog.send_osc_check, "/osc/", "send", false);
    form.spin(dialog.send_port_spin, qvl_ranges::osc_send_port);
    // qvl_host_of is applied when the field is stored, not when it is loaded, so the stored text
    // can differ from the typed one. The broadcast and reply addresses below work the same way.
    form.text(dialog.send_address_combo, qvl_ranges::osc_send_host, qvl_host_of);
    fill_send_filter(dialog, settings, form);
    form.check(dialog.timesync_check, "/osc/broadcast/", "timesync", false);
    form.text(dialog.timesync_address_combo, qvl_ranges::osc_broadcast_host, qvl_host_of);
    form.check(dialog.forward_io_events_check, "/osc/broadcast/", "distribute_io_events", false);
    form.check(dialog.send_replies_check, "/osc/", "sendingreply", false);
    form.spin(dialog.reply_port_spin, qvl_ranges::osc_reply_port);
    form.text(dialog.reply_address_combo, qvl_ranges::osc_reply_host, qvl_host_of);
}

void fill_dmx_page(qvl_IOdialog& dialog, qvl_settings_form& form)
{
    form.check(dialog.enttec_check, "/io/dmx/", "connectonstart", false);
    form.check(dialog.soundlight_check, "/io/dmx/", "preferSOUNDLIGHT", false);
    form.check(dialog.enlightenment_check, "/io/dmx/", "preferDEDMX", false);
    form.check(dialog.start_ecue_check, "/io/dmx/ecue/", "startRENDER2BUTLER", false);
    form.text(dialog.patchelor_text, "/io/dmx/ecue/", "patchelorfile", wxEmptyString);
    form.text(dialog.network_interface_text, qvl_ranges::artnet_interface);
    form.text(dialog.short_name_text, "/io/dmx/artnet/", "shortname", "Quorvelle1");
    form.text(dialog.long_name_text, "/io/dmx/artnet/", "longname",
              "Quorvelle Mediaserver Number One ( The one behind the stage at the left side )");
    form.spin(dialog.artnet_port_spin, qvl_ranges::artnet_port);
    form.spin(dialog.artnet_subnet_spin, qvl_ranges::artnet_subnet);
    form.check(dialog.open_artnet_check, "/io/dmx/artnet/", "open_artnet", false);
}

// The connected devices are listed and the stored ones selected; OK stores
// the selected in list order, then the stored ones not connected now, so that
// a controller unplugged for a while keeps its place.
void fill_midi_devices(wxListBox* list, qvl_settings& settings, qvl_settings_form& form)
{
    list->Set(qvl_iomidi::list_device_names());
    // This array is copied into the writer, so the merge at OK works with the names that were
    // stored when the dialog was filled.
    const wxArrayString stored = settings.get_string_array("/io/midi/devices/", "active_midi_devices");
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        // Names are compared whole and with their case, as in the search at OK, so both steps
        // agree on which stored devices are connected. Two connected devices with the same name
        // are both matched.
        if (stored.Index(list->GetString(i)) != wxNOT_FOUND)
            list->SetSelection(static_cast<int>(i));
    }
    // With A, B and C stored, A and C connected and C deselected by the user, the first loop takes
    // A and the second adds B, which gives A, B. C is dropped because it is in the list but not
    // selected.
    form.on_store([list, stored, &settings] {
        wxArrayString active;
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            if (list->IsSelected(static_cast<int>(i)))
                active.Add(list->GetString(i));
        }
        for (const wxString& name : stored) {
            // A stored name that is in the list was already decided by its selection above; adding
            // it here as well would duplicate a selected device or bring back a deselected one.
            if (list->FindString(name, true) == wxNOT_FOUND)
                active.Add(name);
        }
        settings.set_string_array("/io/midi/devices/", "active_midi_devices", active);
    });
}

void fill_midi_page(qvl_IOdialog& dialog, qvl_settings& settings, qvl_settings_form& form)
{
    form.check(dialog.audio_analyzer_check, "/generators/", "openaudioanalyzer", true);
    form.spin(dialog.audio_channels_spin, qvl_ranges::audio_bands);
    form.check(dialog.show_beat_loop_check, "/generators/", "showtimeloop", true);
    form.selection(dialog.beat_detection_radio, qvl_ranges::beat_source);
    form.check(dialog.translate_note_check, "/io/midi/", "translate_note_on_off", false);
    form.check(dialog.sync_mtc_check, "/io/midi/", "timesynctomtc", true);
    form.check(dialog.timecode_playlist_check, "/io/midi/", "sendtimecodetoplaylist", true);
    form.check(dialog.motor_fader_check, "/io/midi/", "send_to_motorfader", false);
    fill_midi_devices(dialog.midi_devices_list, settings, form);
}

std::function<void()> fill_io(qvl_IOdialog& dialog, qvl_settings& settings)
{
    // The three page functions and the checks below add their writers to this one form, so a
    // single store covers the whole dialog. The pages take the form by reference and need not
    // share its ownership, since its writers live inside it.
    auto form = std::make_shared<qvl_settings_form>(settings);
    fill_osc_page(dialog, settings, *form);
    fill_dmx_page(dialog, *form);
    fill_midi_page(dialog, settings, *form);
    form->check(dialog.open_audio_check, "/audiomanager/out/", "open_audio", true);
    form->check(dialog.silent_without_layer_check, "/audiomanager/clips/", "silent_if_no_layer", true);
    form->check(dialog.cascading_fade_check, "/audiomanager/clips/", "use_cascading_fade", true);
    form->check(dialog.open_wii_check, "/io/wii", "open_wii", false);
    return storing(form);
}

// ---- File cache ----

std::function<void()> fill_filecache(qvl_dialogfilecache& dialog, qvl_settings& settings)
{
    auto form = std::make_shared<qvl_settings_form>(settings);
    form->selection(dialog.cache_mode_radiobox, qvl_ranges::cache_mode);
    // Selecting an item from code sends no event, so the handler has to be called after the stored
    // mode is selected; called earlier, it would run with the control's initial selection.
    wxCommandEvent null_event;
    dialog.on_cache_mode(null_event);
    // This dialog needs a second step after the form's writers, so it returns its own closure
    // instead of storing(form). The cache mode is written before the dialog stores its typed
    // folder. The dialog is held by reference and must still exist when this runs.
    return [form, &dialog] {
        form->store();
        dialog.store_typed_folder();
    };
}

// ---- Media ----

void fill_text_media(qvl_dialogmedia& dialog, qvl_settings_form& form)
{
    form.selection(dialog.radio_text_halign, qvl_ranges::text_horizontal_alignment);
    form.selection(dialog.radio_text_valign, qvl_ranges::text_vertical_alignment);
    form.slider(dialog.slider_text_bg_alpha, qvl_ranges::text_background_alpha);
    form.spin(dialog.spin_text_offset_horizontal, qvl_ranges::text_offset_horizontal);
    form.spin(dialog.spin_text_offset_vertical, qvl_ranges::text_offset_vertical);
    // Shown counted from one, stored counted from zero.
    form.spin(dialog.spin_text_layer_pos, qvl_ranges::text_layer, 1);
    // With the offset of 1 a stored 0 is shown as 1 and a shown 3 is stored as 2; the form moves
    // the allowed range up by one as well.
    form.spin(dialog.spin_text_track_pos, qvl_ranges::text_track, 1);
}

// Every listed live device opens at the next start exactly when its row says
// "open"; a device that failed to open is not tried again.
void store_live_devices(wxListCtrl* list, qvl_settings& settings)
{
    // The rows are read when OK is pressed, so the list's contents at that moment count, not those
    // at filling. Each device has its own path made from its name; should two names give the same
    // key, the later row's state remains.
    for (long row = 0; row < list->GetItemCount(); ++row) {
        const wxString name = list->GetItemText(row, qvl_dialogmedia::column_name);
        // The state is recognised by its translated text, so whatever fills this column must use
        // the same translatable word. Any other text in the column, including that of a failed
        // device, counts as not open.
        const bool open = list->GetItemText(row, qvl_dialogmedia::column_state) == _("open");
        settings.set_string("/media/live/" + qvl_settings::make_key(name), "opening_state",
                            open ? _("open") : _("do not open"));
    }
}

// Adds only the storing half of a binding: the field is neither loaded nor given a range here,
// unlike one bound through spin. Both callers use the same key, maxedge, and are told apart by
// their path alone.
void store_max_edge(qvl_settings_form& form, qvl_settings& settings, wxSpinCtrl* spin, const wxString& path)
{
    // The path is copied into the closure because the callers pass a literal, whose temporary
    // wxString is gone long before the writer runs.
    form.on_store([&settings, spin, path] { settings.set_int(path, "maxedge", spin->GetValue()); });
}

std::function<void()> fill_media(qvl_dialogmedia& dialog, qvl_settings& settings)
{
    auto form = std::make_shared<qvl_settings_form>(settings);
    form->check(dialog.checkbox_avi_prefer_external, "/media/avi/", "prefer_external", true);
    form->spin(dialog.spin_preloaded_decoders, qvl_ranges::preloaded_decoders);
    form->check(dialog.checkbox_quicktime_prefer_external, "/media/quicktime/", "prefer_external", true);
    form->check(dialog.checkbox_gl_compress, "/media/images/", "glcompress", false);
    form->slider(dialog.slider_actionscript_limit, qvl_ranges::swf_frame_limit);
    form->check(dialog.checkbox_open_live_devices, "/media/live/", "open", true);
    form->check(dialog.checkbox_open_syphon_devices, "/media/live/", "open_syphon", true);
    form->spin(dialog.spin_max_frame_queue, qvl_ranges::live_frame_queue);
    form->check(dialog.checkbox_show_live_settings_on_start, "/media/live", "show_settings_dialog", false);
    form->check(dialog.checkbox_start_syphon_server, "/media/virtual/", "start_syphon_server", false);
    form->text(dialog.text_syphon_server_name, "/media/virtual/", "syphon_server_name", "Quorvelle");
    form->spin(dialog.spin_jitter_bridges, qvl_ranges::jitter_bridges);
    fill_text_media(dialog, *form);
    store_max_edge(*form, settings, dialog.spin_sequence_max_edge, "/media/imagesequences/");
    store_max_edge(*form, settings, dialog.spin_image_max_edge, "/media/images/");
    form->check(dialog.checkbox_strict_internal_feedback, "/media/virtual/", "pure_internal", true);
    // Captures the dialog by reference and fetches the list only when the writer runs. It was
    // added after the bindings above, so the device states are written last.
    form->on_store([&dialog, &settings] { store_live_devices(dialog.list_live_devices, settings); });
    // These three are loaded and bound like the others but cannot be changed by the user. Their
    // writers still run, so OK writes back the values they show.
    dialog.spin_max_frame_queue->Disable();
    dialog.checkbox_show_live_settings_on_start->Disable();
    dialog.checkbox_strict_internal_feedback->Disable();
    // The handlers come last, when the bound controls have their stored values; setting those from
    // code has sent no events that would have called them.
    wxCommandEvent null_event;
    dialog.on_sequence_size_control(null_event);
    dialog.on_image_size_control(null_event);
    dialog.on_virtual_device(null_event);
    return storing(form);
}

// ---- Output windows ----

// The fields of a window's place and size.
struct window_fields {
    // The controls belong to the dialog, not to this struct. Copies of it are therefore cheap and
    // refer to the same live fields, which is what the condition below relies on.
    wxSpinCtrl* x;
    wxSpinCtrl* y;
    wxSpinCtrl* width;
    wxSpinCtrl* height;
};

// Refuses a place of the window where less than half of it would lie on
// the screens.
qvl_number_validator::condition on_screens(const window_fields& fields, bool x)
{
    // The fields are captured by copy, since the caller's struct is a local that ends with its
    // function. The x flag is fixed for the closure and says which coordinate it is going to
    // judge.
    return [fields, x](int value) {
        // The value under test replaces its own coordinate and the other three numbers come from
        // the fields as they are now. With x true, a value of 1900, a y field of 100 and a size of
        // 800 by 600, the window tested is 800 x 600 at 1900, 100.
        const wxRect window(x ? value : fields.x->GetValue(), x ? fields.y->GetValue() : value,
                            fields.width->GetValue(), fields.height->GetValue());
        // Made anew for each check, so no screen object from the time the dialog was filled is
        // reused.
        const qvl_screen_place screens;
        // An empty string accepts the value; any other text is the reason for refusing it. The
        // text validators of the form follow the same convention.
        if (screens.holds(window))
            return wxString();
        // The message gives the whole rectangle, because a coordinate may be refused on account of
        // the size or of the other coordinate.
        return wxString::Format(_("a window of %d x %d at %d, %d would lie mostly off the screens (%s)."),
                                window.width, window.height, window.x, window.y, screens.describe());
    };
}

void place_fields(qvl_settings_form& form, const window_fields& fields, const qvl_int_setting& x,
                  const qvl_int_setting& y)
{
    // The condition hangs on the two place fields and reads the size from the others, so it always
    // judges the four numbers together. The offset of 0 has to be written out because the
    // condition follows it in the parameter list.
    form.spin(fields.x, x, 0, on_screens(fields, true));
    form.spin(fields.y, y, 0, on_screens(fields, false));
}

void fill_main_window(qvl_dialogwindows& dialog, qvl_settings& settings, qvl_settings_form& form)
{
    const bool specified = qvl_read(settings, qvl_defaults::main_geometry_specified);
    // One boolean drives two radio buttons, so both are set here to opposite states. At OK reading
    // one of them is enough, since the other is its opposite.
    dialog.radio_main_specify->SetValue(specified);
    dialog.radio_main_remember->SetValue(!specified);
    form.on_store([&dialog, &settings] {
        const auto& setting = qvl_defaults::main_geometry_specified;
        settings.set_bool(setting.path, setting.key, dialog.radio_main_specify->GetValue());
    });
    form.check(dialog.checkbox_main_lock, "/windows/main/", "lock_window", false);
    const window_fields fields{dialog.spin_main_pos_x, dialog.spin_main_pos_y, dialog.spin_main_size_x,
                               dialog.spin_main_size_y};
    // The size is loaded before place_fields attaches its condition, which reads width and height.
    // In the reverse order a check made on attaching would meet sizes that are not loaded yet. The
    // output window keeps the same order.
    form.spin(fields.width, qvl_ranges::main_width);
    form.spin(fields.height, qvl_ranges::main_height);
    place_fields(form, fields, qvl_ranges::main_x, qvl_ranges::main_y);
}

void fill_output_window(qvl_dialogwindows& dialog, qvl_settings_form& form)
{
    form.check(dialog.checkbox_out_open, "/windows/out/", "showoutwin", true);
    form.check(dialog.checkbox_out_remove_decoration, "/windows/out/", "removedecoration", false);
    const window_fields fields{dialog.spin_out_pos_x, dialog.spin_out_pos_y, dialog.spin_out_size_x,
                               dialog.spin_out_size_y};
    form.spin(fields.width, qvl_ranges::output_width);
    form.spin(fields.height, qvl_ranges::output_height);
    place_fields(form, fields, qvl_ranges::output_x, qvl_ranges::output_y);
    form.check(dialog.checkbox_out_rendersize, "/windows/out/", "use_different_rendersize", false);
    form.spin(dialog.spin_out_rendersize_x, qvl_ranges::render_width);
    form.spin(dialog.spin_out_rendersize_y, qvl_ranges::render_height);
}

// The choice selects the stored name; OK stores the selected name, or the
// stored one while none of the names is it.
void fill_blit_mode(wxChoice* choice, qvl_settings& settings, qvl_settings_form& form)
{
    // Stays empty when there is no track manager or when it knows no blend names; front must not
    // be called on an empty container. It serves only as the fallback when no mode is stored.
    wxString first;
    if (const qvl_trackmanager* tracks = qvl_trackmanager::instance()) {
        if (!tracks->blend_names().empty())
            first = tracks->blend_names().front();
    }
    const wxString stored = settings.get_string("/windows/misc/", "layer_blitmode", first);
    // A stored name that is not among the items selects nothing and raises no error, which is why
    // the writer below has to look at the selection again.
    choice->SetStringSelection(stored);
    form.on_store([choice, stored, &settings] {
        // Without a selection GetStringSelection gives an empty string, which would overwrite the
        // stored name; writing the captured name back keeps a mode that the list lacks at present.
        const wxString selected = choice->GetSelection() == wxNOT_FOUND ? stored : choice->GetStringSelection();
        settings.set_string("/windows/misc/", "layer_blitmode", selected);
    });
}

// The slider shows the opacity in percent, rounded; OK stores it only when
// the slider was moved, so that the stored value keeps its precision.
void fill_layer_opacity(wxSlider* slider, qvl_settings& settings, qvl_settings_form& form)
{
    const double stored = settings.get(qvl_ranges::layer_fade_in_value);
    // A stored 0.337 is shown as 34. Left at 34, it is written back as 0.337; moved to 40, it
    // becomes 0.4. Plain truncation would show 33 instead.
    const int shown = static_cast<int>(std::lround(stored * 100));
    slider->SetValue(shown);
    form.on_store([slider, stored, shown, &settings] {
        // The test compares positions, not movements, so a slider that is moved away and returned
        // to its first position also keeps the stored value.
        const double value = slider->GetValue() == shown ? stored : slider->GetValue() * 0.01;
        settings.set_double("/windows/misc/", "layer_default_fadein_value", value);
    });
}

void fill_startup_and_misc(qvl_dialogwindows& dialog, qvl_settings_form& form)
{
    // The default is a relative path, joined with the separator of the platform the program runs
    // on.
    const wxString default_clip = wxString("footage") + wxFileName::GetPathSeparator() + "WalkingMan_Outline_Loop_.avi";
    // Path, key and fallback come from one shared definition, so they are not repeated here and
    // cannot drift apart from it.
    const auto& start_command = qvl_defaults::start_io_command;
    form.text(dialog.text_start_command, start_command.path, start_command.key, start_command.fallback);
    form.slider(dialog.slider_wheel_step, qvl_ranges::wheel_sensitivity);
    form.text(dialog.combo_wheel_target, "/windows/misc/", "defaulttarget", "---");
    form.text(dialog.text_default_clip, "/windows/misc/", "defaultclip", default_clip);
    form.text(dialog.text_start_showfile, "/windows/misc/", "defaultshowfile", wxEmptyString);
    form.check(dialog.checkbox_show_splash, "/windows/misc/", "showsplash", true);
    form.check(dialog.checkbox_kiosk, "/windows/misc/", "kiosk_mode", false);
    form.check(dialog.checkbox_crossfade_on_start, "/windows/misc/", "crossfadeonstart", true);
    form.check(dialog.checkbox_clip_changes_preload, "/windows/misc/", "clip_affect_preload", true);
    form.check(dialog.checkbox_layer_moves_preload, "/windows/misc/", "layer_affect_preload", true);
    form.check(dialog.checkbox_layer_excluding_opacity, "/windows/misc/", "layer_affect_preload_no_opacity", true);
    form.selection(dialog.radio_layer_scale_mode, qvl_ranges::scale_mode);
    form.selection(dialog.radio_layer_repeat_mode, qvl_ranges::repeat_mode);
}

void fill_layers_and_timers(qvl_dialogwindows& dialog, qvl_settings& settings, qvl_settings_form& form)
{
    fill_blit_mode(dialog.choice_layer_blit_mode, settings, form);
    // Both coordinates are text fields. The form refuses typed text that does not read as a number
    // or that the setting does not hold, and stores accepted text as it was typed.
    form.real(dialog.text_latitude, qvl_ranges::latitude);
    form.real(dialog.text_longitude, qvl_ranges::longitude);
    form.spin(dialog.spin_suntimes_offset, qvl_ranges::suntimes_offset);
    form.text(dialog.text_daily_time, "/windows/misc/", "timer_daily_triggertime", "12:00");
    form.text(dialog.text_layer_positions, qvl_ranges::layer_positions);
    form.check(dialog.checkbox_out_cursor, "/windows/out/", "showoutwincursor", true);
    form.spin(dialog.spin_layer_fade_in, qvl_ranges::layer_fade_in);
    fill_layer_opacity(dialog.slider_layer_opacity, settings, form);
    form.spin(dialog.spin_track_fade_in, qvl_ranges::track_fade_in);
    form.spin(dialog.spin_track_count, qvl_ranges::track_count);
    form.spin(dialog.spin_preload_cols, qvl_ranges::preload_columns);
    form.spin(dialog.spin_preload_rows, qvl_ranges::preload_rows);
    form.spin(dialog.spin_playlist_cols, qvl_ranges::playlist_columns);
    form.spin(dialog.spin_playlist_rows, qvl_ranges::playlist_rows);
    form.spin(dialog.spin_playlist_max_fade, qvl_ranges::playlist_longest_fade);
    form.check(dialog.checkbox_playlist_undo, "/windows/misc/playlistgrid", "checkbox_playlist_undo", true);
}

// The SDI page shows its settings; no part of the program acts on them, and
// the dialog stores none.
void show_sdi_settings(qvl_dialogwindows& dialog, qvl_settings& settings)
{
    // This form is a local object and its store is not called. The writers it gathers are
    // destroyed with it on return, so binding the controls here only loads them. Sharing the
    // dialog's main form instead would make OK write these settings.
    qvl_settings_form shown(settings);
    shown.check(dialog.checkbox_sdi_enable, "/windows/sdi/", "open_on_start", false);
    shown.selection(dialog.choice_sdi_safe_area, qvl_ranges::sdi_safe_area);
    shown.selection(dialog.choice_sdi_data_format, qvl_ranges::sdi_data_format);
    shown.selection(dialog.choice_sdi_signal_format, qvl_ranges::sdi_signal_format);
    shown.selection(dialog.choice_sdi_sync_source, qvl_ranges::sdi_sync_source);
    shown.selection(dialog.choice_sdi_sync_type, qvl_ranges::sdi_sync_type);
}

std::function<void()> fill_windows(qvl_dialogwindows& dialog, qvl_settings& settings)
{
    auto form = std::make_shared<qvl_settings_form>(settings);
    wxCommandEvent null_event;
    fill_main_window(dialog, settings, *form);
    // Loading controls from code sends no events, so the three handlers in this function are each
    // called by hand, straight after their part of the dialog is loaded. Moved ahead of the
    // loading, they would run on the controls' initial states. One empty event serves them all.
    dialog.on_main_geometry_mode(null_event);
    fill_output_window(dialog, *form);
    dialog.on_rendersize_toggled(null_event);
    form->selection(dialog.radio_start_set, qvl_ranges::start_set);
    form->text(dialog.text_start_set, "/windows/defaultset/", "defaultsetpath", wxEmptyString);
    dialog.on_start_set_mode(null_event);
    fill_startup_and_misc(dialog, *form);
    fill_layers_and_timers(dialog, settings, *form);
    // Takes the settings rather than the shared form, which keeps its controls out of what OK
    // stores.
    show_sdi_settings(dialog, settings);
    form->check(dialog.checkbox_dome_activate, "/windows/domeprojection/", "open_on_start", false);
    return storing(form);
}

// ---- Shaders ----

const char* const pack_inactive_prefix = "_";

// The prefix is tested first, so a name that begins with the underscore is inactive whatever
// is_system_pack would say of it. Only names without the prefix are divided into system and
// active.
wxString pack_state(const wxString& name)
{
    if (name.StartsWith(pack_inactive_prefix))
        return _("inactive");
    return is_system_pack(name) ? _("system") : _("active");
}

// The plain, visible pack files of the folder, by name.
std::vector<wxString> pack_files(const wxString& folder)
{
    std::vector<wxString> names;
    wxDir dir;
    // An empty name, a folder that does not exist and one that cannot be opened all give an empty
    // list. The tests run from left to right, so Open is tried only on an existing folder.
    if (folder.empty() || !wxDir::Exists(folder) || !dir.Open(folder))
        return names;
    wxString name;
    // The flag wxDIR_FILES alone leaves out subfolders, and hidden files too, as these need
    // wxDIR_HIDDEN.
    for (bool found = dir.GetFirst(&name, "*.fxpack", wxDIR_FILES); found; found = dir.GetNext(&name))
        names.push_back(name);
    // wxDir promises no order, so the names are sorted here. The comparison goes by character code
    // and heeds case: B.fxpack comes before _a.fxpack, and that before a.fxpack, so inactive packs
    // may stand between active ones.
    std::sort(names.begin(), names.end());
    return names;
}

void fill_pack_list(wxListCtrl* list, const wxString& folder)
{
    // ClearAll removes the columns along with the rows, so both columns have to be inserted again
    // before any row is added.
    list->ClearAll();
    list->InsertColumn(qvl_dialog_shaders::name_column, _("Shader name"));
    list->InsertColumn(qvl_dialog_shaders::status_column, _("active/inactive/system"));
    for (const wxString& name : pack_files(folder)) {
        // Each pack goes to the end, in the sorted order of pack_files. The returned row index is
        // needed to set the state in the second column.
        const long row = list->InsertItem(list->GetItemCount(), name);
        list->SetItem(row, qvl_dialog_shaders::status_column, pack_state(name));
    }
    list->SetColumnWidth(qvl_dialog_shaders::status_column, wxLIST_AUTOSIZE_USEHEADER);
    list->SetColumnWidth(qvl_dialog_shaders::name_column, wxLIST_AUTOSIZE_USEHEADER);
}

// Gives the pack its wanted name from the other form (with or without the
// leading "_"), unless a file has that name already.
void switch_pack(const wxFileName& folder, const wxString& wanted)
{
    // A row whose name was not changed ends here, because its file still has that name. The test
    // must come before the rename, which is told to overwrite an existing target.
    if (wxFileName(folder.GetPath(), wanted).FileExists())
        return;
    wxString active;
    // StartsWith puts the rest of the name into active when the prefix is there. A wanted
    // _blur.fxpack is thus looked for as blur.fxpack, and a wanted blur.fxpack as _blur.fxpack.
    const wxString other = wanted.StartsWith(pack_inactive_prefix, &active) ? active : pack_inactive_prefix + wanted;
    const wxString from = wxFileName(folder.GetPath(), other).GetFullPath();
    const wxString to = wxFileName(folder.GetPath(), wanted).GetFullPath();
    // The rename is tried only if the source exists; a missing source and a failed rename end in
    // the same message.
    if (!wxFileName::FileExists(from) || !wxRenameFile(from, to, true))
        QVL_ERROR(wxString::Format(_("Shaders: could not switch the pack %s, since %s could not be renamed. Check "
                                     "that the pack is still there and that you may write in its folder."),
                                   wanted, from));
}

void switch_packs(wxListCtrl* list, const wxString& folder)
{
    // The empty file name makes the whole text count as a folder. Otherwise its last part could be
    // taken for a file name and be missing from GetPath.
    const wxFileName effects(folder, wxEmptyString);
    // The text in the name column is the name each file should have, so a row that differs from
    // its file is a switch still to be made. This loop is where the files catch up with the list.
    for (long row = 0; row < list->GetItemCount(); ++row)
        switch_pack(effects, list->GetItemText(row, qvl_dialog_shaders::name_column));
    // All renames are finished before the effects are loaded, so one load_all meets the final file
    // names. The guard lives until the function returns and therefore spans the loading; the
    // renames above do without it.
    qvl_glcontext_guard context;
    if (qvl_effectsmanager* manager = qvl_effectsmanager::instance())
        manager->load_all();
}

// The settings parameter goes unnamed because this dialog stores nothing there: whether a pack is
// active is kept in its file name alone.
std::function<void()> fill_shaders(qvl_dialog_shaders& dialog, qvl_settings&)
{
    fill_pack_list(dialog.shader_list, dialog.effects_folder);
    // List and folder are read from the dialog when this runs, so the changes made in the meantime
    // count. The dialog must still exist then.
    return [&dialog] { switch_packs(dialog.shader_list, dialog.effects_folder); };
}

} // namespace

void qvl_run_io_settings()
{
    qvl_run_settings_command<qvl_IOdialog>({_("External IO Settings"), "IO", qvl_drawing::runs, fill_io});
}

void qvl_run_stability_settings()
{
    qvl_run_settings_command<qvl_dialogperfstab>(
        {_("Stability and Performance"), "Stability", qvl_drawing::runs, fill_stability});
}

void qvl_run_filecache_settings()
{
    qvl_run_settings_command<qvl_dialogfilecache>(
        {_("File Cache Settings"), "Filecache", qvl_drawing::runs, fill_filecache});
}

void qvl_run_about_box()
{
    // The returned std::function is empty, as there is nothing to store. Calling an empty one
    // throws std::bad_function_call, so the receiver has to test it before the call.
    qvl_run_settings_command<qvl_dialog_about>(
        {wxEmptyString, "About", qvl_drawing::runs, [](qvl_dialog_about&, qvl_settings&) {
             return std::function<void()>();
         }});
}

void qvl_run_media_settings()
{
    // This command and the one for the output windows ask for paused drawing; the other five let
    // it run.
    qvl_run_settings_command<qvl_dialogmedia>({_("Media Settings"), "Media", qvl_drawing::paused, fill_media});
}

void qvl_run_window_settings()
{
    qvl_run_settings_command<qvl_dialogwindows>({_("Output Windows"), "Windows", qvl_drawing::paused, fill_windows});
}

void qvl_run_shader_settings()
{
    qvl_run_settings_command<qvl_dialog_shaders>({_("Shaders"), "Shader", qvl_drawing::runs, fill_shaders});
}
