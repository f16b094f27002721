#pragma once
// One walk of the cache folder into the file cache dialog's tree: every
// folder becomes a child of the root item, every chunk file a child of the
// folder announced last. Links are neither listed nor walked into, and only
// regular files are listed.
#include <wx/dir.h>
#include <wx/treectrl.h>

class wxDirTraverserQVX : public wxDirTraverser {
public:
    explicit wxDirTraverserQVX(wxTreeCtrl* tree);
    ~wxDirTraverserQVX() override = default;

    wxDirTraverseResult OnFile(const wxString& filename) override;
    wxDirTraverseResult OnDir(const wxString& dirname) override;

private:
    wxTreeCtrl* tree_;
    wxTreeItemId current_folder_;
};
