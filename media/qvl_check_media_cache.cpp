#include "media/qvl_check_media_cache.h"

#include "core/qvl_preloadloadprogress.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_compressthread.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>

namespace {

// The progress display moves on every this many frames.
const int64_t progress_frames = 400;

} // namespace

bool check_media_cache(qvl_cached_media& medium)
{
    const int64_t frames = medium.frame_count;
    bool all_present = true;
    double fraction = 0;
    for (int64_t first = 0; first < frames; first += chunk_frames) {
        const wxString chunk = chunk_file_name(medium.cache_folder, medium, first);
        if (!wxFileExists(chunk))
            all_present = false;
        if (first % progress_frames == 0) {
            fraction += double(progress_frames) / double(frames);
            qvl_preloadloadprogress::set_fraction2(fraction);
            qvl_preloadloadprogress::set_text2(_("Check Cache: ") + wxFileName(chunk).GetFullName());
        }
    }
    medium.set_cache_complete(all_present);
    return true;
}
