#pragma once
// Base of every document that the user loads from or saves to a file of its
// own through a file dialog. Remembers the current file across runs (under
// "/filesaving/lastfile/" + the settings name) and the untitled mark; derived
// classes write and read their own format in save_file and load_file.
//
// Main thread only; the checker it gives runs on any thread.
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>

class qvl_filesaveable {
public:
    // The wildcard is "*." followed by the extension, e.g. "*.qvs".
    qvl_filesaveable(const wxString& settings_name, const wxString& wildcard, const wxString& title);
    virtual ~qvl_filesaveable();
    qvl_filesaveable(const qvl_filesaveable&) = delete;
    qvl_filesaveable& operator=(const qvl_filesaveable&) = delete;

    // Reads and checks the file at the path as load_file does, changing
    // nothing and touching none of the program's objects, so that any
    // thread may run it: false with the reason, in the user's words, when
    // load_file would refuse the file.
    using file_check = std::function<bool(const wxString& path, wxString& problem)>;

    virtual bool save_file(const wxFileName& file_name) = 0;
    virtual bool load_file(const wxFileName& file_name) = 0;
    // The document's check of its files. A packed show checks all its
    // documents before any of them loads, on the thread that reads it when
    // it is asked for from outside; a document that is no member of one
    // checks nothing and takes every file.
    virtual file_check checker() const;
    // The checker's verdict on the file.
    bool check_file(const wxFileName& file_name, wxString& problem) const;

    // The file dialog (open or save); on OK the chosen path, with the
    // extension appended when it has another one, becomes the current file.
    bool choose_file(bool open, bool overwrite_prompt);
    // The same open dialog for a file that is read into this document but
    // does not become its file: the chosen path; the current file stays.
    bool choose_file_to_read(wxString& path);
    bool load_with_dialog();
    // Loads the file at the path, or asks for one when it does not exist.
    bool load_from(const wxString& path);
    // Asks for a file when untitled, when the current file is missing or
    // when it is one of the shipped files, which are never written.
    bool save(bool overwrite_prompt);
    // Asks for a file and saves there. After a save the document is titled
    // with that file; after a failed one it keeps the file it had.
    bool save_as();
    // Saves to the path (extension appended, in the caller's text too)
    // without changing the current file.
    bool save_to(wxString& path);

    const wxFileName& current_file() const { return current_file_; }
    const wxString& wildcard() const { return wildcard_; }
    bool is_untitled() const { return untitled_; }

    // Where the file dialog of the settings name opens on a display of the size.
    static wxPoint dialog_position(const wxString& settings_name, const wxSize& display);

    // The path with the extension of the wildcard appended unless it is
    // already the path's last extension.
    static wxString with_extension(const wxString& path, const wxString& wildcard);

protected:
    // A load of the file that ran on its own (in frame steps) made it the
    // document's file, as load_from does.
    void take_file(const wxFileName& file);
    // Whether the document begins to load the file at the path on its own,
    // in frame steps: load_from then ends at once, and the load's end takes
    // the file (take_file) or names the refusal in the log.
    virtual bool began_load_in_steps(const wxString& /*path*/) { return false; }
    // After the document saved its own file (save, save_as), never after a
    // copy written by save_to: the set has the window title name the file.
    virtual void own_file_saved() {}

private:
    bool ask_for_path(bool open, bool overwrite_prompt, wxString& path);
    bool load_current();
    // Writes the current file and clears the untitled mark.
    bool save_current();
    // Asks for a file (to open or to save) and takes the step (load_current
    // or save_current) with it as the current file; when the step fails the
    // document keeps the file it had.
    bool with_chosen_file(bool open, bool overwrite_prompt, bool (qvl_filesaveable::*step)());

    wxString title_;
    wxString wildcard_;
    wxString settings_name_;
    wxFileName current_file_;
    bool untitled_ = true;
};
