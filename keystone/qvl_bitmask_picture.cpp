// The mask as a picture file: export in the format of the file name's
// extension, import from any picture the image library reads.
#include "keystone/qvl_bitmask.h"

#include "core/qvl_log.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_utils.h"

#include <wx/intl.h>

#include <cstring>

namespace {

const int mask_bytes_per_pixel = 4;

void report_import(const wxString& path, const wxString& reason)
{
    QVL_ERROR(wxString::Format(_("Cannot import %s into the keystone mask: %s"), path, reason));
}

wxString unknown_format_reason()
{
    return _("the file name's extension names no picture format");
}

} // namespace

bool qvl_bitmask::save_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.fn_str());
    wxString problem = unknown_format_reason();
    if (format == FIF_UNKNOWN ||
        !save_picture(format, width, height, pixels.data(), path, mask_bytes_per_pixel, problem)) {
        QVL_ERROR(wxString::Format(_("Cannot export the keystone mask to %s: %s"), path, problem));
        return false;
    }
    return true;
}

// The picture's size is read from its header and checked before a pixel is
// decoded: a file of a few bytes may state any size.
bool qvl_bitmask::load_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    if (FreeImage_GetFIFFromFilename(path.fn_str()) == FIF_UNKNOWN) {
        report_import(path, unknown_format_reason());
        return false;
    }
    qvl_picture_reader reader(path);
    const qvl_freeimage_bitmap picture = reader.acceptable(largest_texture_side()) ? reader.decode_32_bits() : nullptr;
    if (!picture) {
        report_import(path, reader.refusal());
        return false;
    }
    resize(static_cast<int>(FreeImage_GetWidth(picture.get())), static_cast<int>(FreeImage_GetHeight(picture.get())));
    const size_t row = static_cast<size_t>(width) * mask_bytes_per_pixel;
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + row * y, FreeImage_GetScanLine(picture.get(), y), row);
    upload();
    record_step();
    return true;
}
