#pragma once
// Collects the files of one folder (never its sub-folders) whose lower-cased
// full path matches a wildcard pattern ("?" one character, "*" any run),
// showing its progress in the load progress window every few hundred files.
#include <wx/arrstr.h>
#include <wx/dir.h>

class qvl_traverser : public wxDirTraverser {
public:
    // Files between two progress updates.
    static constexpr int progress_stride = 400;

    // The pattern is matched in lower case; matches are appended to target.
    qvl_traverser(wxArrayString* target, const wxString& pattern);

    wxDirTraverseResult OnFile(const wxString& file_name) override;
    wxDirTraverseResult OnDir(const wxString& folder) override;

    // Progress of the traversal running now, shared by every traverser.
    static int counter;
    static float step;
    static float fraction;

private:
    wxArrayString* target;
    wxString pattern;
};
