#include "dialogs/preferences/qvl_settings_commands.h"

#include "core/qvl_setting_defaults.h"
#include "dialogs/preferences/qvl_dialog_about.h"
#include "dialogs/preferences/qvl_dialogperfstab.h"
#include "dialogs/preferences/qvl_settings_form.h"
#include "dialogs/preferences/qvl_settings_frame.h"
#include "dialogs/tools/qvl_IOdialog.h"
#include "dialogs/tools/qvl_dialogfilecache.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_osc.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

using form_pointer = std::shared_ptr<qvl_settings_form>;

std::function<void()> storing(const form_pointer& form)
{
    return [form] { form->store(); };
}

// ---- Stability and performance ----

std::function<void()> fill_stability(qvl_dialogperfstab& dialog, qvl_settings& settings)
{
    const wxString program = wxStandardPaths::Get().GetExecutablePath();
    const wxString folder = wxFileName(program).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    auto form = std::make_shared<qvl_settings_form>(settings);
    form->text(dialog.program_text, "/stability/", "executable", program);
    form->text(dialog.folder_text, "/stability/", "directory", folder);
    form->check(dialog.crash_callback_check, "/stability/", "crashmail", true);
    form->check(dialog.watchdog_check, "/stability/", "watchdog", false);
    form->selection(dialog.loglevel_choice, "/stability/", "loglevel", 1);
    wxCommandEvent null_event;
    dialog.on_watchdog_toggled(null_event);
    form->slider(dialog.framerate_slider, "/performance/", "framerate", 25);
    form->slider(dialog.antialiasing_slider, "/performance/", "keystone_multisampling_size", 0);
    form->check(dialog.vsync_check, "/performance/", "vsync", false);
    form->selection(dialog.mode_radio, "/performance/", "perf_vj_or_mediaserver_mode", 0);
    form->selection(dialog.rendering_radio, "/performance/", "perf_render_nearest_or_linear", 0);
    form->slider(dialog.lookahead_slider, "/performance/", "video_disk_seconds_loadahead", 8);
    return storing(form);
}

// ---- External IO ----

wxString stored_address(const wxString& text)
{
    return qvl_osc::address_host(text);
}

// The filter is the running OSC manager's: OK hands it over, and it takes
// effect at once.
void fill_send_filter(qvl_IOdialog& dialog, qvl_settings& settings, qvl_settings_form& form)
{
    qvl_osc* osc = qvl_osc::instance();
    const wxString current = osc ? osc->get_send_filter() : wxString();
    dialog.send_filter_text->ChangeValue(settings.get_string("/osc/sending/", "filter_out", current));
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
    form.spin(dialog.receive_port_spin, "/osc/receiving/", "port", 7000);
    form.check(dialog.log_received_check, "/osc/", "dump_received", false);
    form.check(dialog.ignore_preload_clear_check, "/osc/", "ignore_old_PW", false);
    form.check(dialog.rs232_connect_check, "/osc/rs232/", "receive_osc_rs232", false);
    form.spin(dialog.com_port_spin, "/osc/rs232/", "comport_number", 1);
    form.check(dialog.translate_int_check, "/osc/rs232/", "translate_int", false);
    form.check(dialog.send_osc_check, "/osc/", "send", false);
    form.spin(dialog.send_port_spin, "/osc/sending/", "port", 7001);
    form.text(dialog.send_address_combo, "/osc/sending/", "address", "10.0.0.2", stored_address);
    fill_send_filter(dialog, settings, form);
    form.check(dialog.timesync_check, "/osc/broadcast/", "timesync", false);
    const auto& broadcast = qvl_defaults::osc_broadcast_address;
    form.text(dialog.timesync_address_combo, broadcast.path, broadcast.key, broadcast.fallback, stored_address);
    form.check(dialog.forward_io_events_check, "/osc/broadcast/", "distribute_io_events", false);
    form.check(dialog.send_replies_check, "/osc/", "sendingreply", false);
    const auto& reply_port = qvl_defaults::osc_reply_port;
    form.spin(dialog.reply_port_spin, reply_port.path, reply_port.key, reply_port.fallback);
    form.text(dialog.reply_address_combo, "/osc/sendingreply/", "address", "10.0.0.2", stored_address);
}

void fill_dmx_page(qvl_IOdialog& dialog, qvl_settings_form& form)
{
    form.check(dialog.enttec_check, "/io/dmx/", "connectonstart", false);
    form.check(dialog.soundlight_check, "/io/dmx/", "preferSOUNDLIGHT", false);
    form.check(dialog.enlightenment_check, "/io/dmx/", "preferDEDMX", false);
    form.check(dialog.start_ecue_check, "/io/dmx/ecue/", "startRENDER2BUTLER", false);
    form.text(dialog.patchelor_text, "/io/dmx/ecue/", "patchelorfile", wxEmptyString);
    form.text(dialog.network_interface_text, "/io/dmx/artnet/", "networkinterface", "2.0.0.2");
    form.text(dialog.short_name_text, "/io/dmx/artnet/", "shortname", "Quorvelle1");
    form.text(dialog.long_name_text, "/io/dmx/artnet/", "longname",
              "Quorvelle Mediaserver Number One ( The one behind the stage at the left side )");
    form.spin(dialog.artnet_port_spin, "/io/dmx/artnet/", "port", 0);
    form.spin(dialog.artnet_subnet_spin, "/io/dmx/artnet/", "subnet", 0);
    form.check(dialog.open_artnet_check, "/io/dmx/artnet/", "open_artnet", false);
}

// The connected devices are listed and the stored ones selected; OK stores
// the selected in list order, then the stored ones not connected now, so that
// a controller unplugged for a while keeps its place.
void fill_midi_devices(wxListBox* list, qvl_settings& settings, qvl_settings_form& form)
{
    list->Set(qvl_iomidi::list_device_names());
    const wxArrayString stored = settings.get_string_array("/io/midi/devices/", "active_midi_devices");
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        if (stored.Index(list->GetString(i)) != wxNOT_FOUND)
            list->SetSelection(static_cast<int>(i));
    }
    form.on_store([list, stored, &settings] {
        wxArrayString active;
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            if (list->IsSelected(static_cast<int>(i)))
                active.Add(list->GetString(i));
        }
        for (const wxString& name : stored) {
            if (list->FindString(name, true) == wxNOT_FOUND)
                active.Add(name);
        }
        settings.set_string_array("/io/midi/devices/", "active_midi_devices", active);
    });
}

void fill_midi_page(qvl_IOdialog& dialog, qvl_settings& settings, qvl_settings_form& form)
{
    form.check(dialog.audio_analyzer_check, "/generators/", "openaudioanalyzer", true);
    form.spin(dialog.audio_channels_spin, "/generators/", "audiocontrols", 16);
    form.check(dialog.show_beat_loop_check, "/generators/", "showtimeloop", true);
    form.selection(dialog.beat_detection_radio, "/generators/", "beatdetectiontype", 0);
    form.check(dialog.translate_note_check, "/io/midi/", "translate_note_on_off", false);
    form.check(dialog.sync_mtc_check, "/io/midi/", "timesynctomtc", true);
    form.check(dialog.timecode_playlist_check, "/io/midi/", "sendtimecodetoplaylist", true);
    form.check(dialog.motor_fader_check, "/io/midi/", "send_to_motorfader", false);
    fill_midi_devices(dialog.midi_devices_list, settings, form);
}

std::function<void()> fill_io(qvl_IOdialog& dialog, qvl_settings& settings)
{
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
    form->selection(dialog.cache_mode_radiobox, "/filecache/", "usecache", 2);
    wxCommandEvent null_event;
    dialog.on_cache_mode(null_event);
    return storing(form);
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
    qvl_run_settings_command<qvl_dialog_about>(
        {wxEmptyString, "About", qvl_drawing::runs, [](qvl_dialog_about&, qvl_settings&) {
             return std::function<void()>();
         }});
}
