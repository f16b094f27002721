#pragma once
// The documents a show is made of, each loaded into its one place (the set,
// the keystone layout, ...), known by their files' extensions; and the kind
// of a load of each (qvl_pending_loads), so that requests of one document
// take one another's place while those of different documents all run.
#include <wx/string.h>

#include <string>

enum class qvl_show_document {
    set,
    packed_show,
    preload_bank,
    keystone_layout,
    playlist,
    show_file_list,
    dmx_mappings,
    midi_mappings,
    keyboard_mappings,
    timer_mappings,
    tuio_mappings,
};

// The document that the file's extension names (".qvs" a set, ".qvl" a
// packed show, ".qvlpreload", ".qvlkeystone2", ".qvlplaylist",
// ".qvlshowfile", ".dmxmappings", ... ".tuiomappings"); a show-file list for
// any other.
qvl_show_document qvl_document_of_extension(const wxString& file_name);

// What the file opens as when it is opened as a show file (File > Load,
// the start document, a show file asked for from outside): a set, a packed
// show, a preload bank, a keystone layout or a playlist by its extension,
// anything else a show-file list.
qvl_show_document qvl_show_file_document(const wxString& file_name);

// The kind of a load (qvl_pending_loads) of the document into its place.
std::string qvl_load_kind(qvl_show_document document);
