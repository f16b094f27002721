/*
 * Counts the numbered tiles in the chosen folder, then opens the first one for its stated size.
 * Each failed check returns through refuse, which shows the message and yields the false that
 * keeps the wizard here.
 */
#include "keystone/qvl_keystone2DomeProFolderPage.h"

#include "core/qvl_messagebox.h"
#include "core/qvl_picture_reader.h"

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
    // The count may run one past the limit, so 65 or more tiles end at 65 and are refused below.
    // The first missing number ends it: tiles 0, 1 and 3 count as 2.
    while (count <= most_projectors && wxFileExists(warp_tile_path(folder(), count)))
        ++count;
    if (count == 0)
        return refuse("No warpmaps found");
    if (count > most_projectors)
        return refuse(wxString::Format("More than %u warpmaps found in %s: at most %u projectors can be laid out",
                                       most_projectors, folder(), most_projectors));
    qvl_picture_reader header(warp_tile_path(folder(), 0));
    if (!header.acceptable())
        return refuse("Cannot open warpmap");
    width = static_cast<int>(header.stated_width());
    height = static_cast<int>(header.stated_height());
    return true;
}

bool qvl_keystone2DomeProFolderPage::refuse(const wxString& message)
{
    qvl_messagebox box(this, message, export_caption, wxOK);
    box.ShowModal();
    return false;
}
