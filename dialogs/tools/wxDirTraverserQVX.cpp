/*
 * Fills a tree control during a directory walk: OnDir adds an item and remembers it, and OnFile
 * appends below that item.
 */
#include "dialogs/tools/wxDirTraverserQVX.h"

#include <wx/filename.h>

wxDirTraverserQVX::wxDirTraverserQVX(wxTreeCtrl* tree) : tree_(tree) {}

wxDirTraverseResult wxDirTraverserQVX::OnFile(const wxString& filename)
{
    // Until OnDir has accepted a folder the item is invalid, and files are skipped.
    if (current_folder_.IsOk() && wxFileName::Exists(filename, wxFILE_EXISTS_REGULAR | wxFILE_EXISTS_NO_FOLLOW))
        tree_->AppendItem(current_folder_, filename);
    return wxDIR_CONTINUE;
}

wxDirTraverseResult wxDirTraverserQVX::OnDir(const wxString& dirname)
{
    if (!wxFileName::Exists(dirname, wxFILE_EXISTS_DIR | wxFILE_EXISTS_NO_FOLLOW))
        return wxDIR_IGNORE;
    current_folder_ = tree_->AppendItem(tree_->GetRootItem(), dirname);
    tree_->EnsureVisible(current_folder_);
    return wxDIR_CONTINUE;
}
