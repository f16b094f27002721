/*
 * Holds what cached media have in common: where a medium's cached frames lie on disk, its format
 * and frame buffers, and the clips that use it. The folder functions combine the cache settings
 * with the file's name, and set_file stores their result and makes the folder. set_format checks
 * the frame count and makes one buffer per frame, which get_frame_buffer hands out. The frame
 * buffers and the set of consumers each have their own mutex. Many of the other methods are plain
 * defaults that do nothing or give a fixed answer.
 */
#include "media/qvl_cached_media.h"

#include "core/qvl_log.h"
#include "core/qvl_resources.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_system.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_clip.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

enum cache_mode { cache_off = 0, cache_relative = 1, cache_absolute = 2 };

wxString with_separator(const wxString& folder)
{
    return folder + wxFileName::GetPathSeparator();
}

// Whether the setting names a folder at all: an absolute path the system
// can hold.
bool names_a_folder(const wxString& folder)
{
    // PATH_MAX counts bytes and includes the terminating null, so the UTF-8 length is measured,
    // not the number of characters, and it must stay below the limit.
    return wxFileName(folder).IsAbsolute() && folder.utf8_string().size() < PATH_MAX;
}

// Where the operator chooses the cache folder, for the log's lines.
const char* const where_to_choose = "Settings > Filecache - Management, page \"Cache Path\"";

// Makes the folder unless it exists; whether it does. The caller's line
// says what the library's own would.
bool made_quietly(const wxString& folder)
{
    const wxLogNull quiet;
    return make_private_folder(folder);
}

// The configured absolute cache folder. One that cannot be made (its drive
// gone, a file in its place, no right to make it) is replaced by the default
// for this medium, told in the log, and asks nothing: a clip that OSC, a
// playlist or the show loads reaches here in the frame step. A setting that
// names no folder (a damaged settings file) is replaced by the default with
// a line in the log.
wxString absolute_cache_base()
{
    const wxString default_folder = default_cache_folder();
    qvl_use<qvl_settings> settings;
    wxString folder = settings->get_string("/filecache/", "abspath", default_folder);
    if (!names_a_folder(folder)) {
        if (!folder.empty())
            QVL_INFO(wxString::Format(_("Settings: abspath under /filecache/ holds no absolute folder of fewer "
                                        "than %d bytes; its default %s is used."),
                                      PATH_MAX, default_folder));
        folder = default_folder;
        // The default is written back, so the next call finds a usable setting and does not log
        // the same line again.
        settings->set_string("/filecache/", "abspath", folder);
    }
    if (made_quietly(folder))
        return folder;
    // When the setting is the default itself, a second attempt would only repeat the one that just
    // failed.
    if (folder != default_folder && made_quietly(default_folder)) {
        QVL_ERROR(wxString::Format(_("The cache folder %s cannot be made; the frames are cached in %s instead. "
                                     "Mount its drive or make its parent folder writable, or choose another one "
                                     "in %s."),
                                   folder, default_folder, where_to_choose));
        // The setting itself is left as it is, so a later call tries the chosen folder again and
        // uses it once it can be made.
        return default_folder;
    }
    QVL_ERROR(wxString::Format(_("The cache folder %s cannot be made, and frames are not cached. Mount "
                                 "its drive or make its parent folder writable, or choose another one in %s."),
                               folder, where_to_choose));
    return folder;
}

// The cache folder of the medium below the base folder.
wxString medium_folder(const wxString& base, const wxFileName& file, int kind)
{
    // The extension joins the name without its dot, which keeps a.mov and a.avi apart: below /c/
    // they get /c/amov/ and /c/aavi/. Kinds after media_kind_picture_folder use the base folder
    // itself.
    return kind <= media_kind_picture_folder ? with_separator(base + file.GetName() + file.GetExt()) : base;
}

// The cache folder beside the file, as the relative mode places it.
wxString folder_beside(const wxFileName& file, int kind)
{
    // With relpath at "cache", the clip /v/a.mov gets /v/cache/amov/.
    const wxString relative = qvl_use<qvl_settings>()->get_string("/filecache/", "relpath", "cache");
    return medium_folder(with_separator(file.GetPathWithSep() + relative), file, kind);
}

} // namespace

wxString cache_folder_for(const wxString& file_name, int kind)
{
    int mode = qvl_use<qvl_settings>()->get(qvl_ranges::cache_mode);
    // A picture folder ignores the configured mode, so its cache is placed by the relative rule
    // even when the setting says off or absolute.
    if (kind == media_kind_picture_folder)
        mode = cache_relative;
    const wxFileName file(file_name);
    if (mode == cache_relative) {
        // A file for which path_in_resources gives a path has its cache below the absolute cache
        // folder, at that same path, instead of beside the file.
        const wxString shipped = path_in_resources(file_name);
        if (!shipped.empty())
            return folder_beside(wxFileName(absolute_cache_base() + shipped), kind);
        return folder_beside(file, kind);
    }
    // Off still yields a folder, the same one as the absolute mode.
    if (mode == cache_off || mode == cache_absolute)
        return medium_folder(absolute_cache_base(), file, kind);
    return medium_folder(wxString(), file, kind);
}

bool has_sequence_cache_folder(const wxString& file_name)
{
    // The two places differ only for a file that path_in_resources knows: the first lies below the
    // absolute cache folder, the second beside the file.
    return wxDirExists(cache_folder_for(file_name, media_kind_picture_folder)) ||
           wxDirExists(folder_beside(wxFileName(file_name), media_kind_picture_folder));
}

qvl_cached_media::qvl_cached_media() = default;

qvl_cached_media::~qvl_cached_media()
{
    // The clips are told to forget the medium while its frame buffers still exist; the buffers are
    // emptied and deleted afterwards.
    for (const qvl_ptr<qvl_clip>& clip : consumers) {
        if (clip)
            clip->forget_media(this);
    }
    while (!frame_buffers.empty()) {
        frame_buffers.back()->set_data(nullptr, 0, 0);
        frame_buffers.pop_back();
    }
}

void qvl_cached_media::save_xml(TiXmlElement*) {}
void qvl_cached_media::load_xml(TiXmlElement*) {}
bool qvl_cached_media::handle_osc(const qvl_oscmessage&, const wxString&)
{
    return false;
}
void qvl_cached_media::load_frame(uint32_t, int) {}

// The last argument is ignored here: the clip gets the texture of the frame itself.
void qvl_cached_media::get_texture_at_offset(GLuint& texture, qvl_clip* consumer, uint32_t frame, int)
{
    get_texture(texture, consumer, frame);
}

void qvl_cached_media::on_consumer_count(size_t) {}
void qvl_cached_media::per_frame() {}
void qvl_cached_media::set_speed(qvl_clip*, float) {}
void qvl_cached_media::seek(qvl_clip*, uint32_t) {}
bool qvl_cached_media::consumer_ready(qvl_clip*)
{
    return true;
}
bool qvl_cached_media::supports_slow_motion() const
{
    return false;
}
bool qvl_cached_media::is_yuv() const
{
    return false;
}
wxString qvl_cached_media::default_effect() const
{
    return "0-No-Effect";
}
wxString qvl_cached_media::slow_motion_effect() const
{
    return "sys_SlowMotion";
}
void qvl_cached_media::edit(int, float, float) {}
void qvl_cached_media::release_consumer(qvl_clip*) {}
void qvl_cached_media::preload() {}
bool qvl_cached_media::reloads_on_access() const
{
    return false;
}
wxString qvl_cached_media::get_display_name() const
{
    return wxFileName(file_name).GetFullName();
}
bool qvl_cached_media::awaiting_first_frame() const
{
    return false;
}
bool qvl_cached_media::has_audio() const
{
    return false;
}

void qvl_cached_media::set_consumer(bool add, const qvl_ptr<qvl_clip>& consumer)
{
    wxMutexLocker lock(consumer_mutex);
    if (add)
        consumers.insert(consumer);
    else
        consumers.erase(consumer);
    // Called with consumer_mutex still held, so the count fits the set; an override's code
    // therefore runs under that lock.
    on_consumer_count(consumers.size());
}

wxString qvl_cached_media::too_many_frames_text(double frames)
{
    return wxString::Format("it states %.0f frames, more than a clip may have (%u): cut it into shorter clips", frames,
                            most_frames);
}

bool qvl_cached_media::set_format(uint32_t w, uint32_t h, uint32_t n, bool dxt5_frames,
                                  bool raw_frames, float ms)
{
    // Both refusals come before any format member is changed, so a failed call leaves the earlier
    // format in place and only sets error_text.
    if (n == 0) {
        error_text = "Cannot open media. Media has zero length\n";
        return false;
    }
    if (n > most_frames) {
        error_text = too_many_frames_text(n);
        return false;
    }
    {
        wxMutexLocker lock(format_mutex);
        height = h;
        width = w;
        // Buffers are made on the first successful call only. A repeated call keeps them, and with
        // them the pointers that get_frame_buffer has handed out.
        if (frame_buffers.empty()) {
            frame_buffers.reserve(n);
            for (uint32_t i = 0; i < n; ++i)
                frame_buffers.push_back(std::make_unique<qvl_cachedframe>(this, int32_t(i)));
        }
    }
    frame_count = n;
    ms_per_frame = ms;
    dxt5 = dxt5_frames;
    raw = raw_frames;
    // The picture fills only part of a texture with power-of-two sides, and the extents say how
    // much. A frame of 1920 x 1080 lies in a texture of 2048 x 2048, with extents of 0.9375 and
    // about 0.527.
    texture_width = next_pow2(w);
    texture_height = next_pow2(h);
    extent_u = float(w) / float(next_pow2(w));
    extent_v = float(h) / float(next_pow2(h));
    dxt_size = dxt_image_size(int(w), int(h), 0,
                              dxt5_frames ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                          : GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    // A single frame has no rate to warn about. The warning is given file_name, so set_file has to
    // come first for it to name the right file.
    if (n > 1)
        warn_media_framerate(file_name, ms);
    return true;
}

// The kind must be set before this call, because it decides both whether the modification time is
// read and how the cache folder is formed.
void qvl_cached_media::set_file(const wxString& name)
{
    file_name = name;
    if (kind <= media_kind_picture_folder && wxFileExists(name))
        modified_time = wxFileName(name).GetModificationTime();
    cache_folder = cache_folder_for(name, kind);
    make_private_folder(cache_folder);
}

qvl_cachedframe* qvl_cached_media::get_frame_buffer(uint32_t index)
{
    wxMutexLocker lock(format_mutex);
    if (frame_buffers.empty())
        return nullptr;
    // An index past the end gives the last frame: with 10 buffers, index 12 gives buffer 9.
    return frame_buffers[std::min<size_t>(index, frame_buffers.size() - 1)].get();
}

uint32_t qvl_cached_media::wrap_frame_index(float x) const
{
    const int64_t n = frame_count;
    // With no frames the remainder would divide by zero, and converting NaN or infinity to an
    // integer is undefined; both cases give 0.
    if (n == 0 || !std::isfinite(x))
        return 0;
    // Rounding down and signed arithmetic let playback wrap backwards as well. With 10 frames,
    // 12.7 gives 2, while -0.5 becomes -1 and then frame 9.
    const int64_t index = int64_t(std::floor(x)) % n;
    return uint32_t(index < 0 ? index + n : index);
}

uint32_t qvl_cached_media::rgba_frame_size() const
{
    // The lock keeps set_format from changing one side between the two reads. A 1920 x 1080 frame
    // takes 8294400 bytes.
    wxMutexLocker lock(format_mutex);
    return width * height * 4;
}

uint32_t qvl_cached_media::rgb_frame_size() const
{
    wxMutexLocker lock(format_mutex);
    return width * height * 3;
}

size_t qvl_cached_media::consumer_count() const
{
    wxMutexLocker lock(consumer_mutex);
    return consumers.size();
}

// Watchers are kept apart from the consumers: adding one neither changes consumer_count nor calls
// on_consumer_count.
void qvl_cached_media::set_cache_watcher(bool add, const qvl_ptr<qvl_clip>& clip)
{
    if (add)
        cache_watchers.insert(clip);
    else
        cache_watchers.erase(clip);
}

void qvl_cached_media::reset_cache_watchers()
{
    // The set is walked while reset() runs, so a clip must not take itself out of cache_watchers
    // from there.
    for (const qvl_ptr<qvl_clip>& clip : cache_watchers)
        clip->reset();
}
