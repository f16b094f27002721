/*
 * Builds the three correction maps from per-projector tile pictures. The wizard's two pages supply
 * a folder, a tile size and a numbered grid; for each map the tiles the grid names are loaded,
 * checked and pasted into one 32-bit picture, which is saved as a PNG file. A failure travels
 * upward as a false or null result with its text in problem. Only the loop over the maps reports
 * it, so one unusable map does not keep the others from being written.
 */
#include "keystone/qvl_domeprojectionwizard.h"

#include "core/qvl_log.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_resources.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_domecorrection.h"
#include "keystone/qvl_keystone2DomeProFolderPage.h"
#include "keystone/qvl_keystone2DomeProProjectorlayoutWizardPage.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>

#include <array>

namespace {

const int map_bits = 32;
const int map_bytes_per_pixel = 4;
// The correction pass reads each map as one texture.
const long largest_map_side = 16384;
// FreeImage_Paste blends for factors from 0 to 255; a larger one copies the pixels, as blending
// with the zeroed map would change the tile's values.
const int full_paste = 256;

struct dome_map_source {
    const char* prefix;
    const char* name;
};

const std::array<dome_map_source, 3> dome_maps{{{"warpmap_", qvl_domecorrection::warp_map_name},
                                                {"blending_", qvl_domecorrection::blend_map_name},
                                                {"blackLevelAdjust_", qvl_domecorrection::black_map_name}}};

// The tile of the index: the ".png" file, else the ".bmp" one.
wxString tile_path(const wxString& folder_prefix, long index)
{
    // With neither file there the ".bmp" path is returned, so a missing tile is reported under
    // that name.
    const wxString png = folder_prefix + wxString::Format("%ld.png", index);
    return wxFileExists(png) ? png : folder_prefix + wxString::Format("%ld.bmp", index);
}

// The picture of the tile file; none with the reason.
qvl_freeimage_bitmap load_tile(const wxString& path, wxString& reason)
{
    qvl_picture_reader reader(path);
    qvl_freeimage_bitmap tile = reader.decode();
    if (!tile) {
        reason = reader.refusal();
        return nullptr;
    }
    if (FreeImage_GetBPP(tile.get()) != map_bits) {
        reason = wxString::Format(_("it has %u bits per pixel, not 32 (RGBA)"), FreeImage_GetBPP(tile.get()));
        return nullptr;
    }
    return tile;
}

// The cell's tile pasted at (x, y); false with problem.
bool paste_cell(FIBITMAP* map, const wxString& folder_prefix, const wxString& cell, int x, int y, wxString& problem)
{
    long number = 0;
    // ToLong wants the whole text to be a number, so "2a" is refused just like "0" or "-1".
    if (!cell.ToLong(&number) || number < 1) {
        problem = wxString::Format(_("the layout cell \"%s\" holds no projector number"), cell);
        return false;
    }
    // Projectors count from 1 in the grid but from 0 in the file names: cell "3" takes
    // "warpmap_2.png".
    const wxString path = tile_path(folder_prefix, number - 1);
    wxString reason;
    const qvl_freeimage_bitmap tile = load_tile(path, reason);
    // FreeImage_Paste counts y from the top, although FreeImage stores rows from the bottom, so
    // grid row 0 lands at the top. It fails when the tile reaches past the map's edge.
    if (tile && !FreeImage_Paste(map, tile.get(), x, y, full_paste))
        reason = _("it does not fit into the map at its place");
    if (!reason.empty()) {
        problem = wxString::Format(_("the tile %s cannot be used: %s"), path, reason);
        return false;
    }
    return true;
}

void compose_and_save(const wxString& folder, const qvl_dome_layout& layout)
{
    wxProgressDialog progress(_("Dome projection correction"), _("Composing the maps"),
                              static_cast<int>(dome_maps.size()), nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    for (size_t i = 0; i < dome_maps.size(); ++i) {
        const dome_map_source& map = dome_maps[i];
        progress.Update(static_cast<int>(i), wxString::Format(_("Composing %s"), map.name));
        wxString problem;
        const qvl_freeimage_bitmap picture =
            compose_dome_map(folder + wxFILE_SEP_PATH + map.prefix, layout, problem);
        // Saving is skipped when composing failed, so problem still holds the composing reason.
        if (!picture || !save_dome_map(map.name, picture.get(), problem))
            QVL_ERROR(wxString::Format(_("The dome projection map %s was not written: %s"), map.name, problem));
    }
    progress.Update(static_cast<int>(dome_maps.size()));
}

} // namespace

qvl_freeimage_bitmap compose_dome_map(const wxString& folder_prefix, const qvl_dome_layout& layout,
                                      wxString& problem)
{
    const long width = static_cast<long>(layout.columns) * layout.tile_width;
    const long height = static_cast<long>(layout.rows) * layout.tile_height;
    // Two columns of 1920 give 3840 and pass; nine give 17280 and are refused. A default layout is
    // 0 x 0 and ends here, before its null grid is used.
    if (width < 1 || height < 1 || width > largest_map_side || height > largest_map_side) {
        problem = wxString::Format(_("a map of %ld x %ld pixels cannot be made (1 to %ld pixels a side)"), width,
                                   height, largest_map_side);
        return nullptr;
    }
    qvl_freeimage_bitmap map(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), map_bits));
    if (!map) {
        problem = _("there is not enough memory for the map");
        return nullptr;
    }
    for (int c = 0; c < layout.columns; ++c) {
        for (int r = 0; r < layout.rows; ++r) {
            // The grid takes the row first, while x comes from the column: with tiles 1024 wide,
            // row 0, column 1 is pasted at (1024, 0).
            const wxString cell = layout.cells->GetCellValue(r, c);
            if (!cell.empty() &&
                !paste_cell(map.get(), folder_prefix, cell, c * layout.tile_width, r * layout.tile_height, problem))
                return nullptr;
        }
    }
    return map;
}

bool save_dome_map(const wxString& name, FIBITMAP* picture, wxString& problem)
{
    const wxString folder = qvl_domecorrection::map_folder();
    if (!make_private_folder(folder)) {
        problem = wxString::Format(_("the folder %s cannot be made"), folder);
        return false;
    }
    // The picture has to be 32 bits per pixel: its rows are then width * 4 bytes and carry no
    // padding.
    return save_picture(FIF_PNG, static_cast<int>(FreeImage_GetWidth(picture)),
                        static_cast<int>(FreeImage_GetHeight(picture)), FreeImage_GetBits(picture), folder + name,
                        map_bytes_per_pixel, problem);
}

bool run_dome_projection_wizard()
{
    const wxString picture_path = resource_path("skin/recast/ConfSmall.bmp");
    const wxBitmap picture = wxFileExists(picture_path) ? wxBitmap(picture_path, wxBITMAP_TYPE_BMP) : wxBitmap();
    auto* wizard = new wxWizard(nullptr, wxID_ANY, "DomePro Auto Projection Correction Wizard", picture,
                                wxDefaultPosition, wxDEFAULT_DIALOG_STYLE);
    auto* folder_page = new qvl_keystone2DomeProFolderPage(wizard, "Select a folder for domeprojection files\n");
    auto* layout_page = new qvl_keystone2DomeProProjectorlayoutWizardPage(wizard);
    wxWizardPageSimple::Chain(folder_page, layout_page);
    // The page area is sized from this page and those chained to it, so the chain is made first.
    wizard->GetPageAreaSizer()->Add(folder_page);
    if (wizard->RunWizard(folder_page)) {
        wxBusyCursor busy;
        // The layout only borrows the grid, which belongs to a page of the wizard, so composing
        // has to end before Destroy().
        compose_and_save(folder_page->folder(), {layout_page->grid(), layout_page->layout_columns(),
                                                 layout_page->layout_rows(), folder_page->tile_width(),
                                                 folder_page->tile_height()});
    }
    wizard->Destroy();
    return true;
}
