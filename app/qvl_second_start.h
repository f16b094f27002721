#pragma once
// One program per user folders (qvl_instance_lock): the first start takes
// them and the documents that later starts hand over
// (qvl_document_handover); a later start hands its document to the program
// that runs on them and ends with second_start_status, before it writes
// anything there (settings, last set, leftovers of ended programs), with a
// line on the standard error that names that program.
#include <wx/string.h>

#include <sys/types.h>

class qvl_second_start {
public:
    static constexpr int second_start_status = 3;

    // At start-up, before anything is written into the user's folders; ends
    // the process unless this is the program that runs on them.
    static void end_unless_first(const wxString& document);

private:
    // What the second start says: that the other process (-1 when its id
    // cannot be told) runs, and what became of the document (its absolute
    // path, empty for none) it handed over, when handed is empty, or why not.
    static wxString report(pid_t other, const wxString& document, const wxString& handed);
};
