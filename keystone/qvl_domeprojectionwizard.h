#pragma once
// The dome projection correction wizard: it turns the per-projector pictures
// that the calibration tool exports ("warpmap_<i>", "blending_<i>",
// "blackLevelAdjust_<i>", each ".png", else ".bmp") into the three maps of
// the correction pass, tiling them as the user lays the projectors out.
// Main thread only.
#include "core/qvl_freeimage.h"

#include <wx/string.h>

class wxGrid;

// Where the tiles of one map go: the grid the user numbered, the layout's
// columns and rows, the size of one tile.
struct qvl_dome_layout {
    const wxGrid* cells = nullptr;
    int columns = 0;
    int rows = 0;
    int tile_width = 0;
    int tile_height = 0;
};

// Runs the wizard modally; after Finish the maps are written into the
// user's "domeprojection" folder, with a progress window. True.
bool run_dome_projection_wizard();

// The map of the tiles "<folder_prefix><number - 1>.png" (or ".bmp") pasted
// unchanged at their cells, top left first; cells without a number stay 0.
// None, with problem naming the tile and the reason, when a tile is missing,
// unreadable, not 32 bits per pixel or does not fit at its place, or the map
// would be larger than a texture can be.
qvl_freeimage_bitmap compose_dome_map(const wxString& folder_prefix, const qvl_dome_layout& layout,
                                      wxString& problem);

// Writes the picture as the PNG file of the name in the user's
// "domeprojection" folder (made when missing), replacing an earlier one
// only when the new one is written whole; false with problem on failure.
bool save_dome_map(const wxString& name, FIBITMAP* picture, wxString& problem);
