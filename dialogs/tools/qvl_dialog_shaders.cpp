/*
 * Lists effect packs, toggles their names in the list and downloads new ones. A download runs on a
 * worker thread while on_update_shaders keeps the window alive with a nested event loop. The
 * worker does not touch a control: the listener's callbacks post their work with CallAfter, and
 * the posted code finds the progress dialog through the member downloading. That pointer is
 * therefore set before the worker starts and cleared after it has been joined.
 */
#include "dialogs/tools/qvl_dialog_shaders.h"

#include "core/qvl_log.h"
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_dialog_downloading.h"
#include "dialogs/tools/qvl_fxpack_download.h"
#include "dialogs/tools/qvl_setting_marks.h"
#include "media/qvl_effectsmanager.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include <thread>

namespace {

const wxSize shaders_dialog_size(900, 500);
const int shaders_border = 5;
// Wide enough to read a server address as it is typed.
const wxSize server_box_size(400, -1);
// A leading "_" in the name column marks a pack as inactive.
const char* const inactive_prefix = "_";
// The trailing spaces widen the heading and so the column, because fit_columns makes a column at
// least as wide as its heading.
const char* const pack_column_title = "Shader name                  ";
const char* const result_column_title = "Success";
const char* const pack_installed = "success";
const char* const pack_failed = "fail";

} // namespace

wxBEGIN_EVENT_TABLE(qvl_dialog_shaders, wxDialog)
    EVT_LIST_ITEM_ACTIVATED(id_shader_list, qvl_dialog_shaders::on_toggle_activation)
    EVT_BUTTON(id_update, qvl_dialog_shaders::on_update_shaders)
wxEND_EVENT_TABLE()

qvl_dialog_shaders::qvl_dialog_shaders(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    // Without a manager the static packs_folder stands in, so a download has a target folder in
    // both cases.
    const qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    effects_folder = effects ? effects->effects_folder() : qvl_effectsmanager::packs_folder();
    create_controls();
    set_properties();
    do_layout();
}

void qvl_dialog_shaders::create_controls()
{
    shaders_box = new wxStaticBox(this, wxID_ANY, _("Installed Shaders (Effects). Doubleclick to toggle activation. (r)"));
    list_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    shader_list =
        new wxListCtrl(list_panel, id_shader_list, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxSUNKEN_BORDER);
    update_button = new wxButton(this, id_update, _("Update Shaders From"));
    // The stored server becomes the only entry of the drop-down list, and set_properties selects
    // it. Another address can be typed over it.
    const wxString server = qvl_use<qvl_settings>()->get_string("/shaders/", "server", wxEmptyString);
    server_box = new wxComboBox(this, id_server, wxEmptyString, wxDefaultPosition, server_box_size, 1, &server,
                                wxCB_DROPDOWN);
    marks_line = qvl_setting_marks_line(this, {qvl_setting_mark::restart});
    ok_button = new wxButton(this, wxID_OK, _("OK"));
    cancel_button = new wxButton(this, wxID_CANCEL, _("Cancel"));
}

void qvl_dialog_shaders::set_properties()
{
    SetTitle(_("Shader Management"));
    SetSize(shaders_dialog_size);
    server_box->SetSelection(0);
}

void qvl_dialog_shaders::do_layout()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* shaders_sizer = new wxStaticBoxSizer(shaders_box, wxVERTICAL);
    auto* panel_sizer = new wxBoxSizer(wxVERTICAL);
    panel_sizer->Add(shader_list, 1, wxEXPAND);
    list_panel->SetSizer(panel_sizer);
    shaders_sizer->Add(list_panel, 1, wxEXPAND);
    top->Add(shaders_sizer, 1, wxALL | wxEXPAND, shaders_border);
    auto* update_row = new wxBoxSizer(wxHORIZONTAL);
    update_row->Add(update_button, 0, wxALL, shaders_border);
    update_row->Add(server_box, 0, wxALL, shaders_border);
    top->Add(update_row, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, shaders_border);
    top->Add(marks_line, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, shaders_border);
    auto* answer_row = new wxBoxSizer(wxHORIZONTAL);
    answer_row->Add(ok_button, 0, wxALL, shaders_border);
    answer_row->Add(cancel_button, 0, wxALL, shaders_border);
    top->Add(answer_row, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, shaders_border);
    SetSizer(top);
    Layout();
    Centre(wxBOTH);
}

void qvl_dialog_shaders::on_toggle_activation(wxListEvent& event)
{
    const long row = event.GetIndex();
    const wxString name = shader_list->GetItemText(row, name_column);
    // Checked before the name is changed, so a refused row keeps its text.
    if (is_system_pack(name)) {
        QVL_ERROR(_("Please do not delete or alter this system shader"));
        return;
    }
    wxString active;
    // StartsWith puts the rest of the name into active when the prefix is there: "_glow" becomes
    // "glow", and "glow" becomes "_glow". Only the text of the row changes here, no file is
    // renamed.
    const wxString toggled = name.StartsWith(inactive_prefix, &active) ? active : inactive_prefix + name;
    shader_list->SetItem(row, name_column, toggled);
    shader_list->SetColumnWidth(name_column, wxLIST_AUTOSIZE_USEHEADER);
}

void qvl_dialog_shaders::on_update_shaders(wxCommandEvent&)
{
    // Takes the text as it stands in the box, typed or chosen; this method does not store it in
    // the settings.
    const wxString server = server_box->GetValue();
    const std::string ca_file =
        qvl_use<qvl_settings>()->get_string("/shaders/", "ca_file", wxEmptyString).utf8_string();
    qvl_dialog_downloading progress(this, server, wxID_ANY, _("Downloading, please be patient ..."));
    // The rows are addressed by number later, so the list starts empty, with the name in column 0
    // and the result in column 1.
    progress.pack_list->ClearAll();
    progress.pack_list->InsertColumn(0, pack_column_title, wxLIST_FORMAT_LEFT);
    progress.pack_list->InsertColumn(1, result_column_title, wxLIST_FORMAT_LEFT);
    progress.fit_columns();
    // Set before the worker starts, since the posted row updates use this pointer without testing
    // it.
    downloading = &progress;
    // The transfers start at once; their rows show once the loop runs.
    qvl_fxpack_download download(server, effects_folder, ca_file, progress.keep_running, download_listener(server));
    // Declared before the worker, which refers to it, to completed and to download; all three must
    // live until the join.
    wxGUIEventLoop loop;
    bool completed = false;
    std::thread worker([&] {
        completed = download.run();
        // A box opened meanwhile (the log's, for a pack that failed) may run
        // its own loop when this call comes: the wait is scheduled to end,
        // which it does as soon as its own loop runs again.
        CallAfter([&loop] { loop.ScheduleExit(); });
    });
    wxBusyCursor busy;
    progress.Show();
    // Disables the other top-level windows but leaves the progress dialog enabled, so that Cancel
    // can still be pressed while the loop runs.
    wxWindowDisabler others(&progress);
    loop.Run();
    // The join comes before completed is read, so the worker's write to it is finished, and before
    // the locals it uses are destroyed.
    worker.join();
    if (!completed)
        QVL_ERROR(_("Download aborted"));
    downloading = nullptr;
}

qvl_fxpack_download::listener qvl_dialog_shaders::download_listener(const wxString& server)
{
    qvl_fxpack_download::listener events;
    // The posted code runs later on the GUI thread, so it captures copies of code and detail; a
    // captured reference could outlive the string it names.
    events.list_failed = [this, server](int code, const std::string& detail) {
        CallAfter([server, code, detail] {
            QVL_ERROR(wxString::Format(_("Downloading shaders from %s failed: %s"), server,
                                       qvl_https_get::error_text(code)) +
                      " (" + wxString::FromUTF8(detail) + "). " +
                      _("Check the server's name (https:// only), its certificate and the network, then try again."));
        });
    };
    events.pack_started = [this](size_t row, const wxString& name) {
        // The row number from the download is used as the position in the list, so packs have to
        // be reported in order from 0 for the later SetItem to find the right row.
        CallAfter([this, row, name] {
            downloading->pack_list->InsertItem(long(row), name);
            downloading->fit_columns();
            downloading->pack_list->EnsureVisible(long(row));
        });
    };
    events.pack_done = [this, server](size_t row, bool ok, const wxString& problem) {
        CallAfter([this, server, row, ok, problem] {
            downloading->pack_list->SetItem(long(row), 1, ok ? pack_installed : pack_failed);
            downloading->fit_columns();
            // An empty problem opens no error box; the pack then shows just its result in the
            // list.
            if (!problem.empty())
                QVL_ERROR(wxString::Format(_("Downloading the shader pack '%s' from %s failed: %s"),
                                           downloading->pack_list->GetItemText(long(row)), server, problem));
        });
    };
    return events;
}
