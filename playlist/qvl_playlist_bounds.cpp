/*
 * Words the refusals for playlists and files beyond the limits; an empty string means no fault,
 * and a value equal to its limit still passes.
 */
#include "playlist/qvl_playlist_bounds.h"

#include <wx/intl.h>

wxString qvl_playlist_bounds::cells_fault(int64_t cells)
{
    if (cells <= max_cells)
        return wxString();
    // The casts are needed because int64_t is not long long on every platform, while %lld expects
    // just that.
    return wxString::Format(_("a playlist holds at most %lld cells, and it would hold %lld"),
                            static_cast<long long>(max_cells), static_cast<long long>(cells));
}

wxString qvl_playlist_bounds::written_fault(size_t bytes, int64_t nodes)
{
    // Bytes come first, so a file beyond both limits is refused for its size.
    if (bytes > max_bytes)
        return wxString::Format(_("the playlist's file would take %zu bytes, more than a playlist file may take (%zu MB): "
                                  "shorten the texts of its cells"),
                                bytes, max_bytes >> 20);
    if (nodes > max_nodes)
        return wxString::Format(_("the playlist's file would hold %lld elements and attributes, more than a playlist file "
                                  "may hold (%lld)"),
                                static_cast<long long>(nodes), static_cast<long long>(max_nodes));
    return wxString();
}
