#pragma once
// "Cache and File Settings": where the media keep their frame cache (no
// cache, a folder beside each clip, one absolute folder), the chunk files of
// the absolute folder to look at and delete, and the per-file decisions that
// the media stored in the settings, to look at and delete. A folder chosen
// and everything deleted take effect at once; the opener stores the mode and
// the folder typed, which the dialog refuses where it is typed when it is no
// folder the cache can use.
#include <wx/dialog.h>

#include <vector>

class wxButton;
class wxListCtrl;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxStaticBox;
class wxTextCtrl;
class wxTreeCtrl;

class qvl_dialogfilecache : public wxDialog {
public:
    enum control_id {
        id_cache_mode = 20018,
        id_cache_folder = 20019,
        id_choose_folder = 20020,
        id_cached_media = 20021,
        id_delete_cached = 6999,
        id_delete_file_settings = 7001,
    };

    qvl_dialogfilecache(wxWindow* parent, wxWindowID id, const wxString& caption,
                        const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxNotebook* notebook;
    wxPanel* file_settings_page;
    wxPanel* cache_management_page;
    wxStaticBox* file_settings_box;
    wxStaticBox* cached_media_box;
    wxPanel* cache_path_page;
    wxRadioBox* cache_mode_radiobox;
    wxTextCtrl* cache_folder_text;
    wxButton* choose_folder_button;
    wxTreeCtrl* cached_media_tree;
    wxButton* delete_cache_button;
    wxListCtrl* file_settings_list;
    wxButton* delete_settings_button;

    // Enables the folder field, the "..." button and the tree by the selected
    // mode and shows the folder of that mode.
    void on_cache_mode(wxCommandEvent& event);
    void on_choose_folder(wxCommandEvent& event);
    // Deletes the chunk files of the selected items and their items.
    void on_delete_cached(wxCommandEvent& event);
    // Removes the decisions of the selected rows from the settings.
    void on_delete_file_settings(wxCommandEvent& event);

    // Fills the list with the stored per-file decisions, after writing the
    // settings to their file.
    void fill_file_settings();
    // Stores the folder typed for the absolute cache, when it is another.
    void store_typed_folder();

private:
    void create_controls();
    void set_properties();
    void do_layout();
    void fill_cached_media();
    // Whether the absolute cache is chosen and its field holds another folder
    // than the stored one.
    bool typed_folder_is_new() const;

    // The element name of each row of the list, in row order.
    std::vector<wxString> row_elements_;

    wxDECLARE_EVENT_TABLE();
};
