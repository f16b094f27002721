/*
 * Keeps a document's current file and untitled mark in step with what was really loaded or saved.
 * The public loads and saves set current_file_ first, then run load_current or save_current, which
 * call the derived class's load_file or save_file and clear the mark on success. When that step
 * fails after another file was chosen, the previous file is put back. The constructor reads the
 * last file from the settings and the destructor writes it there.
 */
#include "core/qvl_filesaveable.h"

#include "core/qvl_dialog_folder.h"
#include "core/qvl_load_under_way.h"
#include "core/qvl_log.h"
#include "core/qvl_resources.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"

#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

const wxString last_file_path = "/filesaving/lastfile/";

} // namespace

// The remembered file only prefills the dialogs: untitled_ stays true, so the first save still
// asks unless a load or save came before it.
qvl_filesaveable::qvl_filesaveable(const wxString& settings_name, const wxString& wildcard,
                                   const wxString& title)
    : title_(title), wildcard_(wildcard), settings_name_(settings_name)
{
    qvl_use<qvl_settings> settings;
    const wxString folder = settings->get_string(last_file_path + settings_name_, "lastdirname", "");
    const wxString name = settings->get_string(last_file_path + settings_name_, "lastfilename", "");
    current_file_ = wxFileName(folder + name);
}

qvl_filesaveable::~qvl_filesaveable()
{
    qvl_use<qvl_settings> settings;
    settings->set_string(last_file_path + settings_name_, "lastfilename", current_file_.GetFullName());
    // The trailing separator is needed, as the constructor joins folder and name without adding
    // one: "/shows/" and "a.qvs" give "/shows/a.qvs".
    settings->set_string(last_file_path + settings_name_, "lastdirname",
                         current_file_.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR));
}

qvl_filesaveable::file_check qvl_filesaveable::checker() const
{
    return [](const wxString&, wxString&) { return true; };
}

bool qvl_filesaveable::check_file(const wxFileName& file_name, wxString& problem) const
{
    return checker()(file_name.GetFullPath(), problem);
}

// Keeps the corner at least 100 pixels inside the right and bottom edges: on a display 1920 wide,
// a stored x of 2500 becomes 1820.
wxPoint qvl_filesaveable::dialog_position(const wxString& settings_name, const wxSize& display)
{
    qvl_use<qvl_settings> settings;
    const int x = settings->get(qvl_ranges::file_dialog_x, settings_name);
    const int y = settings->get(qvl_ranges::file_dialog_y, settings_name);
    return wxPoint(std::min(x, display.x - 100), std::min(y, display.y - 100));
}

// For "*.qvs" the extension is ".qvs": "a.qvs" stays, "a.txt" becomes "a.txt.qvs". The comparison
// is case-sensitive, so "a.QVS" becomes "a.QVS.qvs".
wxString qvl_filesaveable::with_extension(const wxString& path, const wxString& wildcard)
{
    const wxString extension = wildcard.AfterLast('*');
    return path.EndsWith(extension) ? path : path + extension;
}

bool qvl_filesaveable::choose_file(bool open, bool overwrite_prompt)
{
    wxString path;
    if (!ask_for_path(open, overwrite_prompt, path))
        return false;
    current_file_ = wxFileName(path);
    return true;
}

bool qvl_filesaveable::choose_file_to_read(wxString& path)
{
    return ask_for_path(true, false, path);
}

// Shared by choose_file and choose_file_to_read: it leaves current_file_ alone and writes path
// only after OK, so a cancelled dialog changes nothing.
bool qvl_filesaveable::ask_for_path(bool open, bool overwrite_prompt, wxString& path)
{
    long style = open ? wxFD_OPEN : wxFD_SAVE;
    if (!open && overwrite_prompt)
        style |= wxFD_OVERWRITE_PROMPT;
    const wxPoint position = dialog_position(settings_name_, wxDisplay(0u).GetGeometry().GetSize());
    // The user's files go to the user's data folder unless the current file
    // shows another; the shipped files are only read.
    const wxString current = current_file_.GetFullPath();
    const wxString folder = is_shipped_path(current) ? user_data_folder() : dialog_folder_of(current);
    wxFileDialog dialog(the_main_window(), title_ + " ", folder, current_file_.GetFullName(), wildcard_, style,
                        position);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = with_extension(dialog.GetPath(), wildcard_);
    return true;
}

bool qvl_filesaveable::load_current()
{
    // Lives until the return, so it spans the whole of load_file, however that ends.
    const qvl_load_under_way loading;
    if (!load_file(current_file_))
        return false;
    untitled_ = false;
    return true;
}

void qvl_filesaveable::take_file(const wxFileName& file)
{
    current_file_ = file;
    untitled_ = false;
}

bool qvl_filesaveable::load_with_dialog()
{
    return with_chosen_file(true, false, &qvl_filesaveable::load_current);
}

// True means loaded, or merely begun when the document loads in steps; in that case current_file_
// is still the old file until take_file is called.
bool qvl_filesaveable::load_from(const wxString& path)
{
    const wxFileName previous = current_file_;
    // Asked before current_file_ changes, and only for a file that exists; a missing one goes on
    // to the log or the dialog.
    if (wxFileName::FileExists(path) && began_load_in_steps(path))
        return true;
    if (wxFileName::FileExists(path)) {
        current_file_ = wxFileName(path);
    } else if (operator_is_away()) {
        // A remote command or the start document named it: nobody is there
        // to choose another file.
        QVL_ERROR(wxString::Format(_("%s was not loaded: it is not a file; send the path of a %s file."), path,
                                   wildcard_));
        return false;
    } else if (!choose_file(true, false)) {
        return false;
    }
    if (load_current())
        return true;
    current_file_ = previous;
    return false;
}

// A titled document whose file exists and is not shipped is written without a dialog, so
// overwrite_prompt then has no effect.
bool qvl_filesaveable::save(bool overwrite_prompt)
{
    const bool ask = untitled_ || !current_file_.FileExists() || is_shipped_path(current_file_.GetFullPath());
    return ask ? with_chosen_file(false, overwrite_prompt, &qvl_filesaveable::save_current) : save_current();
}

bool qvl_filesaveable::save_as()
{
    return with_chosen_file(false, true, &qvl_filesaveable::save_current);
}

bool qvl_filesaveable::save_current()
{
    if (!save_file(current_file_))
        return false;
    untitled_ = false;
    // Called after the mark is cleared, so an override already finds the document titled with its
    // new file.
    own_file_saved();
    return true;
}

// The step takes no path but works on current_file_, which is why the choice is stored before it
// runs and has to be undone when it fails. A cancelled dialog returns before anything changed.
bool qvl_filesaveable::with_chosen_file(bool open, bool overwrite_prompt, bool (qvl_filesaveable::*step)())
{
    const wxFileName previous = current_file_;
    if (!choose_file(open, overwrite_prompt))
        return false;
    if ((this->*step)())
        return true;
    // A failed load kept the old content, a failed save wrote nothing there:
    // the document keeps its old file, so that the next save cannot overwrite
    // a file that holds something else.
    current_file_ = previous;
    return false;
}

// Goes straight to save_file, so the untitled mark stays as well; the caller's path keeps the
// added extension even when the save fails.
bool qvl_filesaveable::save_to(wxString& path)
{
    path = with_extension(path, wildcard_);
    return save_file(wxFileName(path));
}
