#include "media/qvl_check_media_cache.h"

#include "core/qvl_messagebox.h"
#include "core/qvl_preloadloadprogress.h"
#include "core/qvl_resources.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_mediamanager.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/thread.h>

#include <vector>

namespace {

// The progress display moves on every this many frames.
const int64_t progress_frames = 400;
const int quality_very_fast = 0;
const int quality_lossless = 3;
// Lossless media above this many pixels are questioned.
const uint64_t lossless_warning_pixels = 1024 * 1024;
// DXT compresses blocks of this many pixels a side.
const uint32_t dxt_block = 4;

qvl_compression_question& registered_question()
{
    static qvl_compression_question question;
    return question;
}

// The first frames of the chunks whose files are missing, ascending.
std::vector<int64_t> missing_chunks(qvl_cached_media& medium)
{
    const int64_t frames = medium.frame_count;
    std::vector<int64_t> missing;
    double fraction = 0;
    for (int64_t first = 0; first < frames; first += chunk_frames) {
        const wxString chunk = chunk_file_name(medium.cache_folder, medium, first);
        if (!wxFileExists(chunk))
            missing.push_back(first);
        if (first % progress_frames == 0) {
            fraction += double(progress_frames) / double(frames);
            qvl_preloadloadprogress::set_fraction2(fraction);
            qvl_preloadloadprogress::set_text2(_("Check Cache: ") + wxFileName(chunk).GetFullName());
        }
    }
    return missing;
}

int ask(const wxString& message, const wxString& caption, long style)
{
    qvl_messagebox box(the_main_window(), message, caption, style);
    return box.ShowModal();
}

// Whether DXT compression can take pictures of the size.
bool dxt_takes_size(uint32_t width, uint32_t height)
{
    return width % dxt_block == 0 && height % dxt_block == 0;
}

// Whether the answer's quality suits the medium, asking about large lossless
// media (a No switches to "Very Fast").
bool quality_accepted(qvl_compression_answer& answer, uint32_t width, uint32_t height)
{
    if (answer.quality == quality_lossless && uint64_t(width) * height > lossless_warning_pixels) {
        const int reply = ask(_("Large media but 'lossless' chosen - \nyou may experience performance "
                                "problems\nStill want to use lossless?"),
                              _("Lossless?"), wxYES_NO);
        if (reply == wxID_CANCEL)
            return false;
        if (reply == wxID_NO)
            answer.quality = quality_very_fast;
    }
    if (answer.quality != quality_lossless && !dxt_takes_size(width, height)) {
        ask(_("Compressed media must be multiple of four in width and height.\nUse 'Lossless' or rescale media."),
            _("Wrong media size"), wxOK);
        return false;
    }
    return true;
}

void queue_chunks(qvl_cached_media& medium, const std::vector<int64_t>& missing)
{
    if (!the_media_manager || !the_media_manager->compressor)
        return;
    for (int64_t first : missing)
        the_media_manager->compressor->enqueue_chunk(&medium, first);
}

// The program's own pictures (the demo's sequence) are never asked about:
// their cache is made with the stored quality, losslessly where DXT cannot
// take their size, on the first run as on any later one.
void queue_shipped_medium(qvl_cached_media& medium, const std::vector<int64_t>& missing, int quality)
{
    medium.set_raw(quality == quality_lossless || !dxt_takes_size(medium.width, medium.height));
    queue_chunks(medium, missing);
}

} // namespace

void set_compression_question(qvl_compression_question question)
{
    registered_question() = std::move(question);
}

bool check_media_cache(qvl_cached_media& medium)
{
    const std::vector<int64_t> missing = missing_chunks(medium);
    medium.set_cache_complete(missing.empty());
    if (missing.empty() || !wxIsMainThread() || !registered_question())
        return true;
    qvl_use<qvl_settings> settings;
    if (is_shipped_path(medium.file_name)) {
        queue_shipped_medium(medium, missing, settings->get(qvl_ranges::compression_quality));
        return true;
    }
    if (settings->get(qvl_ranges::run_count) == 0)
        return true;
    const uint32_t width = medium.width;
    const uint32_t height = medium.height;
    qvl_compression_answer answer =
        registered_question()(wxFileName(medium.file_name).GetFullName(), width, height,
                              settings->get(qvl_ranges::compression_quality),
                              settings->get(qvl_ranges::compression_fps));
    if (!answer.import || !quality_accepted(answer, width, height))
        return false;
    settings->set_int("/compression/", "quality", answer.quality);
    settings->set_int("/compression/", "framespersecond", answer.fps_index);
    medium.set_raw(answer.quality == quality_lossless);
    queue_chunks(medium, missing);
    return true;
}
