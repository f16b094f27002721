#pragma once
// A second start on the user's folders (qvl_instance_lock) hands the
// document it was given to the program that runs on them and ends. The
// running program takes it through a datagram socket in the settings folder
// (".handover.socket", for the user alone) from processes of the user only,
// as the absolute path of the document, at most longest_name bytes; the
// frame step opens it as a show file asked for from outside, in the place of
// its document (a set, a packed show, a keystone layout, ... or a show-file
// list), without the load folders' bound of remote commands: it is the
// user's own start document. Main thread only.
#include <wx/string.h>

#include <cstddef>

class qvl_document_handover {
public:
    // The longest path of a document handed over, in bytes (the system's).
    static constexpr size_t longest_name = 4096;
    // Documents taken in one frame step at most; the others wait in the
    // socket, whose queue the system bounds.
    static constexpr int most_a_step = 4;

    // The running program, once the folders are its own: takes documents
    // from now on; what keeps it from it goes to the log.
    static void listen();
    // A second start: hands the document (its absolute path; empty for none)
    // to the running program, which names the start in its log. Empty when
    // the program took it, else why not, in the user's words.
    static wxString hand_over(const wxString& document);
    // The frame step: the documents handed over since wait for the frame
    // step as loads of their documents (qvl_pending_loads); each start that
    // handed one over, or none, is named in the log.
    static void take_documents();
};
