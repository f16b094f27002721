// The mask as a picture file: export in the format of the file name's
// extension, import from any picture the image library reads.
#include "keystone/qvl_bitmask.h"

#include "core/qvl_freeimage.h"
#include "core/qvl_log.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_picturefile.h"

#include <wx/intl.h>

#include <cstring>

namespace {

const int mask_bits_per_pixel = 32;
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
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.fn_str());
    if (format == FIF_UNKNOWN) {
        report_import(path, unknown_format_reason());
        return false;
    }
    int64_t stated_width = 0;
    int64_t stated_height = 0;
    if (!stated_picture_size(path, format, stated_width, stated_height)) {
        report_import(path, wxString::Format(_("it holds no %s picture whose size can be read before its pixels "
                                               "(PNG, BMP, JPEG and TIFF pictures can be)"),
                                             FreeImage_GetFormatFromFIF(format)));
        return false;
    }
    if (refuse_picture_size(path, stated_width, stated_height))
        return false;
    const qvl_freeimage_bitmap picture = load_32_bit_picture(path);
    if (!picture || FreeImage_GetBPP(picture.get()) != mask_bits_per_pixel) {
        report_import(path, _("its picture cannot be read"));
        return false;
    }
    const int picture_width = static_cast<int>(FreeImage_GetWidth(picture.get()));
    const int picture_height = static_cast<int>(FreeImage_GetHeight(picture.get()));
    if (refuse_picture_size(path, picture_width, picture_height))
        return false;
    resize(picture_width, picture_height);
    const size_t row = static_cast<size_t>(width) * mask_bytes_per_pixel;
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + row * y, FreeImage_GetScanLine(picture.get(), y), row);
    upload();
    record_step();
    return true;
}

// Sides beyond the graphics card's largest texture, more pixels than
// largest_import_pixels, or none at all.
bool qvl_bitmask::refuse_picture_size(const wxString& path, int64_t picture_width, int64_t picture_height) const
{
    const int largest = largest_texture_side();
    if (picture_width > 0 && picture_height > 0 && picture_width <= largest && picture_height <= largest &&
        picture_width * picture_height <= largest_import_pixels)
        return false;
    report_import(path, wxString::Format(_("the picture of %lld x %lld pixels must have sides of 1 to %d pixels "
                                           "and at most %lld pixels (8192 x 4352)"),
                                         static_cast<long long>(picture_width), static_cast<long long>(picture_height),
                                         largest, static_cast<long long>(largest_import_pixels)));
    return true;
}
