#include "keystone/qvl_keystone2DomeProFolderPage.h"

#include "core/qvl_freeimage.h"
#include "core/qvl_messagebox.h"
#include "widgets/qvl_picturefile.h"

#include <wx/filefn.h>
#include <wx/filename.h>

namespace {

const char* const export_caption = "Export erroneous";

wxString warp_tile_path(const wxString& folder, unsigned index)
{
    return folder + wxFILE_SEP_PATH + wxString::Format("warpmap_%u.png", index);
}

} // namespace

qvl_keystone2DomeProFolderPage::qvl_keystone2DomeProFolderPage(wxWizard* parent, const wxString& prompt)
    : wxFolderPage(parent, prompt)
{
}

bool qvl_keystone2DomeProFolderPage::TransferDataFromWindow()
{
    count = 0;
    while (count <= most_projectors && wxFileExists(warp_tile_path(folder(), count)))
        ++count;
    if (count == 0)
        return refuse("No warpmaps found");
    if (count > most_projectors)
        return refuse(wxString::Format("More than %u warpmaps found in %s: at most %u projectors can be laid out",
                                       most_projectors, folder(), most_projectors));
    const wxCharBuffer first = warp_tile_path(folder(), 0).fn_str();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(first, 0);
    const qvl_freeimage_bitmap header(format == FIF_UNKNOWN ? nullptr
                                                            : FreeImage_Load(format, first, FIF_LOAD_NOPIXELS));
    if (!header)
        return refuse("Cannot open warpmap");
    width = static_cast<int>(FreeImage_GetWidth(header.get()));
    height = static_cast<int>(FreeImage_GetHeight(header.get()));
    return true;
}

bool qvl_keystone2DomeProFolderPage::refuse(const wxString& message)
{
    qvl_messagebox box(this, message, export_caption, wxOK);
    box.ShowModal();
    return false;
}
