// The playlist file reader on a document of any content, in either form:
// the input's last two bytes choose a replacing load (column below 0) or a
// merge at a column and row; the playlist then writes itself out and reads
// that back.
#include "fuzz/qvl_fuzz_xml.h"
#include "playlist/qvl_playlist.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Columns -1 (replace) to 6, rows 0 to 31.
const int column_choices = 8;
const int row_choices = 32;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int column = size > 0 ? data[size - 1] % column_choices - 1 : -1;
    const int row = size > 1 ? data[size - 2] % row_choices : 0;
    qvl_fuzz_load_xml(data, size, [column, row](const TiXmlDocument& document, qvl_widgetregistry&) {
        auto* playlist = new qvl_playlist;
        wxString problem;
        playlist->load_xml(document, column, row, problem);
        TiXmlDocument saved;
        saved.Parse(playlist->document_text().c_str());
        playlist->load_xml(saved, -1, -1, problem);
        delete playlist;
    });
    return 0;
}
