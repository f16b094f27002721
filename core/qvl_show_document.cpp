/*
 * Sorts files into show documents by extension and names the kind of load for each, all from one
 * table. A file name is first turned into a document by its extension; whether that document may
 * open as a show file, and its load kind, are then looked up by the document.
 */
#include "core/qvl_show_document.h"

#include <wx/filename.h>

#include <algorithm>
#include <iterator>

namespace {

struct document_facts {
    qvl_show_document document;
    const char* extension;
    const char* load_kind;
    // Opened as a show file, it opens as itself (else as a show-file list).
    bool opens_alone;
};

// Every document needs a row, since facts_of dereferences its search result without a test for the
// end. Extensions stand without the dot, as GetExt gives them, and the comparison heeds case. Load
// kinds must differ, or loads of two documents would take one another's place.
const document_facts documents[] = {
    {qvl_show_document::set, "qvs", "set", true},
    {qvl_show_document::packed_show, "qvl", "packed show", true},
    {qvl_show_document::preload_bank, "qvlpreload", "preload bank", true},
    {qvl_show_document::keystone_layout, "qvlkeystone2", "keystone layout", true},
    {qvl_show_document::playlist, "qvlplaylist", "playlist", true},
    {qvl_show_document::show_file_list, "qvlshowfile", "show-file list", true},
    {qvl_show_document::dmx_mappings, "dmxmappings", "DMX mappings", false},
    {qvl_show_document::midi_mappings, "midimappings", "MIDI mappings", false},
    {qvl_show_document::keyboard_mappings, "keyboardmappings", "keyboard mappings", false},
    {qvl_show_document::timer_mappings, "timermappings", "timer mappings", false},
    {qvl_show_document::tuio_mappings, "tuiomappings", "TUIO mappings", false},
};

const document_facts& facts_of(qvl_show_document document)
{
    return *std::find_if(std::begin(documents), std::end(documents),
                         [document](const document_facts& facts) { return facts.document == document; });
}

} // namespace

qvl_show_document qvl_document_of_extension(const wxString& file_name)
{
    const wxString extension = wxFileName(file_name).GetExt();
    const auto named = std::find_if(std::begin(documents), std::end(documents),
                                    [&extension](const document_facts& facts) { return extension == facts.extension; });
    return named != std::end(documents) ? named->document : qvl_show_document::show_file_list;
}

qvl_show_document qvl_show_file_document(const wxString& file_name)
{
    const qvl_show_document document = qvl_document_of_extension(file_name);
    // "desk.dmxmappings" is known as DMX mappings but does not open alone, so here it becomes a
    // show-file list; "desk.qvs" stays a set.
    return facts_of(document).opens_alone ? document : qvl_show_document::show_file_list;
}

std::string qvl_load_kind(qvl_show_document document)
{
    return facts_of(document).load_kind;
}
