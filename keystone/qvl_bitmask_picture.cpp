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

// The format of the file name's extension; FIF_UNKNOWN reported.
FREE_IMAGE_FORMAT format_of_name(const wxString& path)
{
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.fn_str());
    if (format == FIF_UNKNOWN)
        QVL_ERROR("unknown image format ");
    return format;
}

} // namespace

bool qvl_bitmask::save_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    const FREE_IMAGE_FORMAT format = format_of_name(path);
    if (format == FIF_UNKNOWN)
        return false;
    wxString problem;
    if (!save_picture(format, width, height, pixels.data(), path, mask_bytes_per_pixel, problem)) {
        QVL_ERROR(wxString::Format(_("Cannot export the keystone mask to %s: %s"), path, problem));
        return false;
    }
    return true;
}

bool qvl_bitmask::load_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    const FREE_IMAGE_FORMAT format = format_of_name(path);
    if (format == FIF_UNKNOWN)
        return false;
    const qvl_freeimage_bitmap header(FreeImage_Load(format, path.fn_str(), FIF_LOAD_NOPIXELS));
    if (!header) {
        QVL_ERROR("cannot open image format ");
        return false;
    }
    if (refuse_picture_size(path, static_cast<int>(FreeImage_GetWidth(header.get())),
                            static_cast<int>(FreeImage_GetHeight(header.get()))))
        return false;
    const qvl_freeimage_bitmap picture = load_32_bit_picture(path);
    if (!picture || FreeImage_GetBPP(picture.get()) != mask_bits_per_pixel) {
        QVL_ERROR("cannot open image format ");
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

// Sides beyond the graphics card's largest texture, or none at all.
bool qvl_bitmask::refuse_picture_size(const wxString& path, int picture_width, int picture_height) const
{
    const int largest = largest_texture_side();
    if (picture_width > 0 && picture_height > 0 && picture_width <= largest && picture_height <= largest)
        return false;
    QVL_ERROR(wxString::Format(_("Cannot import %s into the keystone mask: the picture of %d x %d pixels must "
                                 "have sides of 1 to %d pixels"),
                               path, picture_width, picture_height, largest));
    return true;
}
