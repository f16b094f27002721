/*
 * Turns a medium of the media manager into a skin picture: its size, its texture, and the share of
 * a power-of-two texture that the picture covers. The caller's thread is held until the medium
 * reports its decoded size.
 */
#include "media/qvl_skin_picture_loader.h"

#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_mediamanager.h"

#include <wx/utils.h>

namespace {

const int decode_wait_steps = 10000;
const unsigned long decode_wait_step_ms = 10;

void wait_until_decoded(const qvl_cached_media& medium)
{
    // After the last step the wait ends without an error, and the caller goes on with whatever
    // size the medium reports.
    for (int step = 0; step < decode_wait_steps && medium.picture_width() == 1; ++step)
        wxMilliSleep(decode_wait_step_ms);
}

// The size divided by the smallest power of two not below it; 0 when there
// is no such power in 32 bits (and for 0).
double covered_fraction(uint32_t size)
{
    // A width of 300 goes into a texture of 512, which gives about 0.586.
    const uint32_t texture_size = next_pow2(size);
    return texture_size == 0 ? 0.0 : static_cast<double>(size) / texture_size;
}

} // namespace

qvl_skin_picture skin_picture_of(qvl_cached_media& medium)
{
    // The wait must come before the size is read, as u and v are worked out from it.
    wait_until_decoded(medium);
    const uint32_t picture_width = medium.picture_width();
    const uint32_t picture_height = medium.picture_height();
    qvl_skin_picture picture;
    picture.width = picture_width;
    picture.height = picture_height;
    picture.u = covered_fraction(picture_width);
    picture.v = covered_fraction(picture_height);
    medium.get_texture(picture.texture, {}, 0);
    return picture;
}

qvl_skin_picture load_skin_picture(const wxString& path)
{
    qvl_cached_media* medium = the_media_manager ? the_media_manager->open_media(path, true, false) : nullptr;
    return medium ? skin_picture_of(*medium) : qvl_skin_picture();
}
