/*
 * Filters the files of a folder by wildcard while counting them for the progress window. The
 * counters are static and cleared by the constructor, so step has to be set after the traverser is
 * made.
 */
#include "media/qvl_traverser.h"

#include "core/qvl_preloadloadprogress.h"

#include <wx/filename.h>
#include <wx/intl.h>

int qvl_traverser::counter = 1;
float qvl_traverser::step = 0;
float qvl_traverser::fraction = 0;

qvl_traverser::qvl_traverser(wxArrayString* target, const wxString& pattern)
    : target(target), pattern(pattern.Lower())
{
    counter = 1;
    step = 0;
    fraction = 0;
}

wxDirTraverseResult qvl_traverser::OnFile(const wxString& file_name)
{
    // Counting starts at 1, so files 400, 800 and so on report, each adding 400 steps.
    if (counter++ % progress_stride == 0) {
        qvl_preloadloadprogress::set_text2(_("Check File: ") +
                                           file_name.AfterLast(wxFileName::GetPathSeparator()));
        fraction += progress_stride * step;
        qvl_preloadloadprogress::set_fraction2(fraction);
    }
    if (wxMatchWild(pattern, file_name.Lower(), false))
        target->Add(file_name);
    return wxDIR_CONTINUE;
}

wxDirTraverseResult qvl_traverser::OnDir(const wxString&)
{
    return wxDIR_IGNORE;
}
