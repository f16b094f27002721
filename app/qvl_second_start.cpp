/*
 * Decides at start-up whether this process goes on. A holder of 0 means it does, and it starts to
 * listen for documents; otherwise it hands over its own document, prints the outcome and ends.
 */
#include "app/qvl_second_start.h"

#include "core/qvl_document_handover.h"
#include "core/qvl_instance_lock.h"
#include "core/qvl_resources.h"

#include <wx/filename.h>

#include <unistd.h>

#include <cstdio>

void qvl_second_start::end_unless_first(const wxString& document)
{
    const pid_t holder = qvl_instance_lock::holder();
    if (holder == 0) {
        qvl_document_handover::listen();
        return;
    }
    // The running program may have another working folder, so a relative name would mislead it. An
    // empty document stays empty, since MakeAbsolute would turn it into a folder's path.
    wxFileName name(document);
    name.MakeAbsolute();
    const wxString absolute = document.empty() ? wxString() : name.GetFullPath();
    const wxString handed = qvl_document_handover::hand_over(absolute);
    std::fprintf(stderr, "%s\n", report(holder, absolute, handed).utf8_string().c_str());
    std::fflush(stderr);
    // _exit runs no exit handlers or static destructors and flushes no streams, hence the fflush
    // before it.
    _exit(second_start_status);
}

wxString qvl_second_start::report(pid_t other, const wxString& document, const wxString& handed)
{
    const wxString process =
        other > 0 ? wxString::Format("process %d", static_cast<int>(other)) : wxString("a process of another namespace");
    wxString text = wxString::Format("Quorvelle runs on these user folders already (%s; settings in %s, data in %s): "
                                     "this start ends and leaves them as they are.",
                                     process, settings_folder(), user_data_folder());
    if (document.empty())
        return text;
    if (handed.empty())
        return text + " It handed " + document + " over to the running program, which opens it.";
    return text + " It could not hand " + document + " over, as " + handed + ": open it in the running program.";
}
