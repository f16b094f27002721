#pragma once
// What a playlist holds at most, in one place: the operations that grow a
// playlist refuse to pass it, a save refuses to write a file beyond it and a
// load refuses such a file before anything of it loads.
//
// A load makes each cell, a widget, on the main thread (7 to 20 microseconds
// on a loaded machine, after the parser made a node of each of its 33
// elements and attributes): a file of the most cells, each with every
// attribute a save writes, loads in about half a second. A row fires the
// cells of all its columns at once, each of which may make a clip and a
// layer: a page's columns bound what one row holds.
#include "core/qvl_xml_text.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class qvl_playlist_bounds {
public:
    static constexpr int max_pages = 100;
    static constexpr int64_t max_cells = 25000;
    static constexpr int max_columns = 100;
    // The attributes a save writes for every cell (qvl_playlistitem::write),
    // and the cell's element with them.
    static constexpr int64_t cell_attributes = 32;
    static constexpr int64_t cell_nodes = 1 + cell_attributes;
    // The columns and rows of all pages together: a page's are at most its
    // cells and one.
    static constexpr int64_t max_lines = max_cells + max_pages;
    // The elements and attributes of the largest playlist a save writes,
    // which its reader takes: an element with one attribute each for the
    // root (its version), each page (its comment column's width), each
    // column (its width) and each row's comment (its text), and every cell.
    static constexpr int64_t element_with_attribute = 2;
    static constexpr int64_t max_nodes = element_with_attribute * (1 + max_pages + max_lines) + cell_nodes * max_cells;
    // The bytes of a playlist file, as of every document read on the main
    // thread: the largest playlist, with the texts the program gives its
    // cells, takes about 17 MB; only long texts typed or read into its cells
    // take it further.
    static constexpr size_t max_bytes = largest_xml_file;

    // Why a playlist of that many cells cannot be; empty when it can.
    static wxString cells_fault(int64_t cells);
    // Why a file a save writes, of that many bytes and of that many elements
    // and attributes, could not be read back; empty when it could.
    static wxString written_fault(size_t bytes, int64_t nodes);
};
