// The mask as a picture file: export in the format of the file name's
// extension, import from any picture the image library reads.
#include "keystone/qvl_bitmask.h"

#include "core/qvl_log.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_setting_ranges.h"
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

// What a mask picture may hold: the mask at the render's largest size.
int64_t largest_picture_pixels()
{
    return int64_t(qvl_ranges::render_width.most) * qvl_ranges::render_height.most;
}

wxString largest_picture_text()
{
    return wxString::Format("%d x %d", qvl_ranges::render_width.most, qvl_ranges::render_height.most);
}

// Why the mask of that size cannot be exported as a picture its import
// takes back; empty when it can.
wxString export_fault(int width, int height)
{
    if (int64_t(width) * height <= largest_picture_pixels())
        return wxString();
    return wxString::Format(_("the mask has %d x %d pixels, more than a mask picture may have (%lld, the render's "
                              "largest size %s), so that it could not be imported again: resize the mask to the "
                              "output before exporting it"),
                            width, height, static_cast<long long>(largest_picture_pixels()), largest_picture_text());
}

} // namespace

bool qvl_bitmask::save_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.fn_str());
    wxString problem = format == FIF_UNKNOWN ? unknown_format_reason() : export_fault(width, height);
    if (!problem.empty() ||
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
    reader.take_pixels_up_to(largest_picture_pixels(), largest_picture_text());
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
