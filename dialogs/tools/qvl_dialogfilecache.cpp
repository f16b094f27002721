/*
 * Manages the media cache and the settings stored for single files, on three notebook pages. The
 * constructor builds the controls, then fills the tree from the stored absolute cache folder and
 * the list from the settings. Changing the cache mode refills the folder field from the settings,
 * and a folder typed there is stored only through store_typed_folder. The folder chooser and both
 * delete buttons act at once, without waiting for OK. Deleting cached media works from the tree's
 * texts: the root holds the cache folder, and nothing outside that folder is deleted.
 */
#include "dialogs/tools/qvl_dialogfilecache.h"

#include "core/qvl_log.h"
#include "core/qvl_media_file_settings.h"
#include "core/qvl_resources.h"
#include "core/qvl_settings.h"
#include "core/qvl_text_of_bytes.h"
#include "dialogs/tools/qvl_cache_folder_validator.h"
#include "dialogs/tools/wxDirTraverserQVX.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <set>
#include <system_error>

namespace {

const wxSize filecache_dialog_size(800, 500);
const wxSize cache_chooser_size(400, 300);
const int cache_folder_min_width = 300;
// With the dot, because it is compared with path::extension(), which includes it. The comparison
// is case-sensitive, so "a.QVX" is no chunk file here.
const char* const chunk_extension = ".qvx";

// The values are the positions of the choices in the radio box, so both must keep the same order.
enum cache_mode { no_cache = 0, relative_cache = 1, absolute_cache = 2 };

// The stored absolute cache folder.
wxString absolute_cache_folder()
{
    return qvl_use<qvl_settings>()->get_string("/filecache/", "abspath", default_cache_folder());
}

// The folder as it is stored: ending with the separator.
wxString stored_folder_form(const wxString& folder)
{
    return folder.EndsWith(wxFileName::GetPathSeparator()) ? folder : folder + wxFileName::GetPathSeparator();
}

// Goes through UTF-8 in both directions, so names with non-ASCII letters do not depend on the
// current locale.
std::filesystem::path filecache_path(const wxString& text)
{
    return std::filesystem::path(text.utf8_string());
}

wxString filecache_text(const std::filesystem::path& path)
{
    return wxString::FromUTF8(path.string());
}

// Whether the path is the folder or lies below it, by their normal forms.
bool lies_under_cache(const wxString& path, const wxString& folder)
{
    // Appending "" gives both paths a trailing separator, so that whole folder names are compared:
    // "/cache2/a" does not lie under "/cache", but "/cache/a" does. The normal form also resolves
    // "..", so "/cache/../home" becomes "/home/" and is refused. This works on the text alone;
    // links on disk are not looked up.
    const std::string inside = (filecache_path(path) / "").lexically_normal().string();
    const std::string base = (filecache_path(folder) / "").lexically_normal().string();
    return inside.compare(0, base.size(), base) == 0;
}

bool is_chunk_file(const std::filesystem::directory_entry& entry)
{
    // symlink_status looks at the entry itself, so a link named like a chunk is not taken for one.
    // If the status cannot be read, the type is not regular and the entry is left alone.
    std::error_code error;
    return entry.symlink_status(error).type() == std::filesystem::file_type::regular &&
           entry.path().extension() == chunk_extension;
}

void delete_chunk_file(const std::filesystem::path& file, std::vector<wxString>& failed)
{
    // With an error_code the call reports failure by its result instead of throwing, so the
    // remaining files are still tried.
    std::error_code error;
    if (!std::filesystem::remove(file, error))
        failed.push_back(filecache_text(file));
}

// Deletes the chunk files below a real folder (links are not followed), then
// the folder itself when that has left it empty.
void delete_folder_chunks(const std::filesystem::path& folder, std::vector<wxString>& failed)
{
    // If the folder cannot be opened, the iterator equals the end at once and the loop does not
    // run. Subfolders that may not be read are skipped.
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (const std::filesystem::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error)
            break;
        if (is_chunk_file(*walk))
            delete_chunk_file(walk->path(), failed);
    }
    // remove deletes a folder only when it is empty, and its error is ignored on purpose: a folder
    // that still holds other files simply stays. Subfolders are not removed by the walk, so a
    // folder that has some stays as well.
    std::filesystem::remove(folder, error);
}

// Deletes the chunk files of one item's path, a folder or a file below the
// cache folder; what could not be deleted is added to the failed files. Only
// the cache folder itself may be a link.
void delete_item_files(const wxString& path, const wxString& cache_folder, std::vector<wxString>& failed)
{
    if (!lies_under_cache(path, cache_folder))
        return;
    std::error_code error;
    const std::filesystem::path item = filecache_path(path);
    // The cache folder itself is looked up through a link, everything below it is not. A link
    // below it, or a path that no longer exists, is neither a folder nor a regular file here:
    // nothing is deleted and no failure is added, so on_delete_cached still drops its row.
    const std::filesystem::file_type type = path == cache_folder ? std::filesystem::status(item, error).type()
                                                                  : std::filesystem::symlink_status(item, error).type();
    if (type == std::filesystem::file_type::directory)
        delete_folder_chunks(item, failed);
    else if (type == std::filesystem::file_type::regular)
        delete_chunk_file(item, failed);
}

// One error for the files that stayed on disk, naming the first.
void report_undeleted(const std::vector<wxString>& failed)
{
    if (failed.empty())
        return;
    wxString message = wxString::Format(_("Could not delete the cache file '%s'"), failed.front());
    // For three failed files the message names the first and adds "and 2 other cache files".
    if (failed.size() > 1)
        message += wxString::Format(_(" and %d other cache files"), int(failed.size() - 1));
    QVL_ERROR(message + _(". Check that you may write in its folder, then delete it again."));
}

bool tree_item_deleted(const wxTreeItemId& item, const std::set<void*>& deleted)
{
    return deleted.count(item.GetID()) != 0;
}

// Whether the item or one above it was deleted (its id then no longer holds).
bool above_deleted(const std::vector<wxTreeItemId>& line, const std::set<void*>& deleted)
{
    // The line begins with the item itself and ends with the root, so a deleted item is found as
    // well as a deleted ancestor.
    for (const wxTreeItemId& item : line) {
        if (tree_item_deleted(item, deleted))
            return true;
    }
    return false;
}

} // namespace

wxBEGIN_EVENT_TABLE(qvl_dialogfilecache, wxDialog)
    EVT_RADIOBOX(id_cache_mode, qvl_dialogfilecache::on_cache_mode)
    EVT_BUTTON(id_choose_folder, qvl_dialogfilecache::on_choose_folder)
    EVT_BUTTON(id_delete_cached, qvl_dialogfilecache::on_delete_cached)
    EVT_BUTTON(id_delete_file_settings, qvl_dialogfilecache::on_delete_file_settings)
wxEND_EVENT_TABLE()

qvl_dialogfilecache::qvl_dialogfilecache(wxWindow* parent, wxWindowID id, const wxString& caption,
                                         const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, caption, position, size, wxDEFAULT_DIALOG_STYLE)
{
    create_controls();
    set_properties();
    do_layout();
    // Centring needs the final size, which set_properties has set by now.
    CentreOnParent(wxBOTH);
    fill_cached_media();
    fill_file_settings();
}

void qvl_dialogfilecache::create_controls()
{
    // Each control is a child of its page and each page a child of the notebook, so wxWidgets
    // destroys them all with the dialog.
    notebook = new wxNotebook(this, wxID_ANY);
    file_settings_page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    cache_management_page =
        new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    file_settings_box = new wxStaticBox(file_settings_page, wxID_ANY,
                                        _("These are stored settings for specific files. To change a setting, "
                                          "delete it here and reload the media file"));
    cached_media_box = new wxStaticBox(
        cache_management_page, wxID_ANY,
        _("Current Cached Media (Imagesequences have relative paths and do not show up here!)"));
    cache_path_page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    // In the order of cache_mode, as the selected position is compared with its values.
    const wxString modes[] = {_("No Filecache"), _("Relative Cachefolder to Clip"), _("Absolute Cachefolder")};
    cache_mode_radiobox = new wxRadioBox(cache_path_page, id_cache_mode, _("Cache path setting"), wxDefaultPosition,
                                         wxDefaultSize, WXSIZEOF(modes), modes, 1, wxRA_SPECIFY_COLS);
    cache_folder_text = new wxTextCtrl(cache_path_page, id_cache_folder, wxEmptyString);
    choose_folder_button = new wxButton(cache_path_page, id_choose_folder, _("..."));
    // wxTR_MULTIPLE lets several items be selected at once; on_delete_cached asks for them with
    // GetSelections.
    cached_media_tree = new wxTreeCtrl(cache_management_page, id_cached_media, wxDefaultPosition, wxDefaultSize,
                                       wxTR_MULTIPLE | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_NO_LINES |
                                           wxTR_FULL_ROW_HIGHLIGHT | wxSUNKEN_BORDER);
    delete_cache_button = new wxButton(cache_management_page, id_delete_cached, _("Delete"));
    file_settings_list =
        new wxListCtrl(file_settings_page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxSUNKEN_BORDER);
    delete_settings_button = new wxButton(file_settings_page, id_delete_file_settings, _("Delete selected settings"));
}

void qvl_dialogfilecache::set_properties()
{
    SetTitle(_("Cache and File Settings"));
    SetSize(filecache_dialog_size);
    cache_mode_radiobox->SetToolTip(
        _("'No Filecache' will directly load from media files, if possible (does not work with image sequences)\n"
          "'Relative Cachefolder' will create a folder relative to media file. Use this if you have different "
          "clips with the same name\n'Absolute' is the recommended default."));
    // SetSelection sends no event, so on_cache_mode does not run here and the folder field stays
    // empty and enabled until it does.
    cache_mode_radiobox->SetSelection(no_cache);
    cache_folder_text->SetToolTip(_("Enter cachefolder here"));
    cache_folder_text->SetMinSize(wxSize(cache_folder_min_width, -1));
    // The check applies only to an absolute folder that differs from the stored one, so an
    // unchanged folder that has since gone missing does not keep the dialog from closing.
    qvl_cache_folder_validator::attach(cache_folder_text, [this] { return typed_folder_is_new(); });
    choose_folder_button->SetToolTip(_("Press button to choose a folder"));
    cached_media_tree->SetToolTip(
        _("You can see and delete unused cache files here\nAbsolute cache mode (see previous tab) only!"));
}

void qvl_dialogfilecache::do_layout()
{
    // Three columns filled row by row: the radio box and two spacers above, then a spacer, the
    // folder field and its button. The wide spacer gives the middle column the field's least
    // width.
    auto* path_grid = new wxFlexGridSizer(2, 3, 5, 5);
    path_grid->Add(cache_mode_radiobox);
    path_grid->Add(cache_folder_min_width, 20);
    path_grid->Add(20, 20);
    path_grid->Add(20, 20);
    path_grid->Add(cache_folder_text, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    path_grid->Add(choose_folder_button, 0, wxALIGN_CENTER_VERTICAL);
    cache_path_page->SetSizer(path_grid);

    auto* cached_media_sizer = new wxStaticBoxSizer(cached_media_box, wxVERTICAL);
    cached_media_sizer->Add(cached_media_tree, 1, wxEXPAND | wxALL, 5);
    cached_media_sizer->Add(delete_cache_button, 0, wxALIGN_CENTER | wxALL, 5);
    cache_management_page->SetSizer(cached_media_sizer);

    auto* file_settings_sizer = new wxStaticBoxSizer(file_settings_box, wxVERTICAL);
    file_settings_sizer->Add(file_settings_list, 1, wxEXPAND);
    file_settings_sizer->Add(delete_settings_button, 0, wxALIGN_CENTER | wxALL, 2);
    file_settings_page->SetSizer(file_settings_sizer);

    notebook->AddPage(cache_path_page, _("Cache Path"));
    notebook->AddPage(cache_management_page, _("Cache Management"));
    notebook->AddPage(file_settings_page, _("File Specific Settings"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);
    auto* main_sizer = new wxBoxSizer(wxVERTICAL);
    main_sizer->Add(notebook, 1, wxEXPAND);
    main_sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
    SetSizer(main_sizer);
    Layout();
}

void qvl_dialogfilecache::fill_cached_media()
{
    const wxString folder = absolute_cache_folder();
    // The root's text is more than a heading: on_delete_cached reads the cache folder back from
    // it.
    const wxTreeItemId root = cached_media_tree->AddRoot(folder);
    cached_media_tree->Expand(root);
    // Without the folder the tree shows just its root. Testing first avoids the error wxDir would
    // log on opening a missing folder.
    if (!wxDirExists(folder))
        return;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return;
    wxDirTraverserQVX traverser(cached_media_tree);
    // Hidden folders are searched too, but links are not followed, which matches the deletion,
    // where links below the cache folder are left alone.
    dir.Traverse(traverser, wxString("*") + chunk_extension,
                 wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
}

void qvl_dialogfilecache::on_cache_mode(wxCommandEvent&)
{
    // GetSelection gives wxNOT_FOUND (-1) when nothing is selected, and the range test then leaves
    // the controls as they are.
    const int mode = cache_mode_radiobox->GetSelection();
    if (mode < no_cache || mode > absolute_cache)
        return;
    cache_folder_text->Enable(mode != no_cache);
    // The chooser stores an absolute folder and the tree lists one, so both are off in relative
    // mode, where the field can still be edited.
    choose_folder_button->Enable(mode == absolute_cache);
    cached_media_tree->Enable(mode == absolute_cache);
    // The text is replaced on each change of mode, so a folder typed but not stored is lost when
    // the mode is switched.
    if (mode == no_cache)
        cache_folder_text->SetValue(wxEmptyString);
    else if (mode == relative_cache)
        cache_folder_text->SetValue(qvl_use<qvl_settings>()->get_string("/filecache/", "relpath", "cache"));
    else
        cache_folder_text->SetValue(absolute_cache_folder());
}

bool qvl_dialogfilecache::typed_folder_is_new() const
{
    // Both sides are compared in their stored form, so "/data/cache" typed over a stored
    // "/data/cache/" is not new.
    return cache_mode_radiobox->GetSelection() == absolute_cache &&
           stored_folder_form(cache_folder_text->GetValue()) != stored_folder_form(absolute_cache_folder());
}

void qvl_dialogfilecache::store_typed_folder()
{
    // In the other two modes nothing is written, so the text of a relative folder cannot replace
    // the absolute one.
    if (typed_folder_is_new())
        qvl_use<qvl_settings>()->set_string("/filecache/", "abspath", stored_folder_form(cache_folder_text->GetValue()));
}

void qvl_dialogfilecache::on_choose_folder(wxCommandEvent&)
{
    wxDirDialog chooser(nullptr, _("Select a new cache directory"), absolute_cache_folder(), wxDD_DEFAULT_STYLE,
                        wxDefaultPosition, cache_chooser_size);
    chooser.CentreOnParent(wxBOTH);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return;
    // Stored at once, so the chosen folder is already in the settings before this dialog is
    // answered.
    qvl_use<qvl_settings>()->set_string("/filecache/", "abspath", stored_folder_form(chooser.GetPath()));
    // on_cache_mode does not look at its event, so an empty one will do. It reads the folder just
    // stored back into the field, after which typed_folder_is_new is false.
    wxCommandEvent refresh;
    on_cache_mode(refresh);
}

void qvl_dialogfilecache::on_delete_cached(wxCommandEvent&)
{
    const wxTreeItemId root = cached_media_tree->GetRootItem();
    if (!root.IsOk())
        return;
    // Taken from the tree and not from the settings: a folder chosen meanwhile is stored already,
    // while the tree still lists the old one.
    const wxString cache_folder = cached_media_tree->GetItemText(root);
    wxArrayTreeItemIds selected;
    cached_media_tree->GetSelections(selected);
    // Each item with the items above it, taken while every id still holds.
    std::vector<std::vector<wxTreeItemId>> lines;
    for (size_t i = 0; i < selected.size(); ++i) {
        std::vector<wxTreeItemId> line;
        // GetItemParent of the root gives an invalid id, which ends the climb. For a file x in
        // folder A the line is x, A, root.
        for (wxTreeItemId above = selected[i]; above.IsOk(); above = cached_media_tree->GetItemParent(above))
            line.push_back(above);
        lines.push_back(line);
    }
    // Holds the ids of removed items, so they can be recognised without asking the tree about
    // them. If A and its file x are both selected and A goes first, x is skipped, because A stands
    // in its line.
    std::set<void*> deleted;
    std::vector<wxString> failed;
    for (const std::vector<wxTreeItemId>& line : lines) {
        if (above_deleted(line, deleted))
            continue;
        const wxTreeItemId item = line.front();
        const size_t failed_before = failed.size();
        delete_item_files(cached_media_tree->GetItemText(item), cache_folder, failed);
        // failed collects over all items, so only growth during this one counts. An item with a
        // failure keeps its row and can be deleted again later.
        if (failed.size() == failed_before) {
            // Removes the rows below the item too. The local copy of the id stays readable as a
            // plain value, which is all the set needs.
            cached_media_tree->Delete(item);
            deleted.insert(item.GetID());
        }
    }
    report_undeleted(failed);
}

void qvl_dialogfilecache::fill_file_settings()
{
    file_settings_list->ClearAll();
    // Kept in step with the list: entry n belongs to row n, so both are cleared and filled
    // together.
    row_elements_.clear();
    file_settings_list->AppendColumn("Filename");
    file_settings_list->AppendColumn("Codec");
    qvl_use<qvl_settings> settings;
    const TiXmlElement decisions = settings->copy_element(qvl_media_file_settings::folder);
    settings->save();
    for (const TiXmlElement* entry = decisions.FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
        const char* filename = entry->Attribute("filename");
        const char* codec = entry->Attribute("internal_externalcodec");
        const long row = file_settings_list->InsertItem(file_settings_list->GetItemCount(),
                                                        qvl_text_of_bytes(filename));
        file_settings_list->SetItem(row, 1, qvl_text_of_bytes(codec));
        // The element's name is kept because a row with an empty file name offers nothing else to
        // find its entry by.
        row_elements_.push_back(wxString::FromUTF8(entry->Value()));
    }
    // Sized after the rows are in, since the width depends on the cells as well as on the heading.
    file_settings_list->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
    file_settings_list->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
}

void qvl_dialogfilecache::on_delete_file_settings(wxCommandEvent&)
{
    qvl_use<qvl_settings> settings;
    // The search starts before the first row with -1 and gives -1 when no selected row is left.
    // The list is not changed inside the loop, so row numbers still fit row_elements_.
    for (long row = file_settings_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = file_settings_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        const wxString filename = file_settings_list->GetItemText(row, 0);
        // The settings key is normally made from the file name; a row without one uses the element
        // name remembered for it.
        const wxString key = filename.empty() ? row_elements_[size_t(row)] : qvl_settings::make_key(filename);
        settings->remove(qvl_media_file_settings::folder + key);
    }
    // Reads the list anew from the settings, which also renumbers the rows and row_elements_
    // together.
    fill_file_settings();
}
