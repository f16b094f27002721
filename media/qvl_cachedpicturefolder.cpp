/*
 * Finds the pictures that share a name pattern with a given file and serves them as frames.
 * Opening collects and sorts the files, takes the size from the first one and sets up the refusal
 * table before it looks for a file cache. After that, load_frame and get_texture both end in
 * decode_frame, which fills a frame's buffer when it is empty. The picture mutex guards the
 * refusal table as well as the picture library, since the two callers may run on different
 * threads.
 */
#include "media/qvl_cachedpicturefolder.h"

#include "core/qvl_log.h"
#include "core/qvl_media_file_settings.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_preloadloadprogress.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_check_media_cache.h"
#include "media/qvl_traverser.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "core/qvl_freeimage.h"

#include <algorithm>
#include <iterator>

namespace {

const float default_ms_per_frame = 40;
// Milliseconds per frame of the /compression/ framespersecond choices.
const float ms_per_frame_choices[] = {40, 33.333332f, 20, 16.666666f, 13.333333f, 10};
// Smaller series are opened as single pictures without a question, unless a cache folder exists
// for them.
const int minimum_sequence_files = 3;
const wxString read_as_sequence = "read_as_img_sequence";
const wxString read_as_picture = "read_as_pic";

// Held around every picture-library call of the sequences.
wxMutex picture_load_mutex{wxMUTEX_RECURSIVE};

size_t trailing_digits(const wxString& name)
{
    // Counts back from the end: shot0012 gives 4, a name of digits alone gives its whole length,
    // and a name ending in a letter gives 0.
    size_t n = 0;
    while (n < name.length() && name[name.length() - 1 - n] >= '0' &&
           name[name.length() - 1 - n] <= '9')
        ++n;
    return n;
}

// Asks whether the series is to be a sequence; stores and answers the choice.
bool ask_about_sequence(const wxFileName& file, size_t count, size_t digits,
                        const wxString& folder_key)
{
    const wxString name = file.GetName();
    const wxString shown = name.Left(name.length() - digits) + wxString('X', digits) + "." +
                           file.GetExt();
    const wxString text = _("Image sequence of ") + wxString::Format("%zu", count) +
                          _(" images found: ") + shown + "\n" +
                          _("Do You want to import this as a sequence?");
    qvl_messagebox box(nullptr, text, _("Image Sequence detected"),
                       wxYES_NO | wxICON_QUESTION);
    const bool yes = box.ShowModal() == wxID_YES;
    // The answer is stored under the folder's key, so it also holds for other series in the same
    // folder.
    qvl_use<qvl_settings>()->set_string(folder_key, "internal_externalcodec",
                                        yes ? read_as_sequence : read_as_picture);
    return yes;
}

// The reader's picture as 32-bit pixels of the size; none, with the reason,
// when it cannot be read.
qvl_freeimage_bitmap load_picture(qvl_picture_reader& reader, uint32_t w, uint32_t h, wxString& reason)
{
    qvl_freeimage_bitmap converted = reader.decode_32_bits();
    reason = reader.refusal();
    if (!converted || (FreeImage_GetWidth(converted.get()) == w && FreeImage_GetHeight(converted.get()) == h))
        return converted;
    // A picture of another size is stretched without keeping its proportions. decode_frame copies
    // w * h * 4 bytes whatever the file held, and would read past the end of a smaller bitmap.
    qvl_freeimage_bitmap scaled(FreeImage_Rescale(converted.get(), int(w), int(h), FILTER_BILINEAR));
    if (!scaled)
        reason = _("its picture cannot be scaled to the sequence's size");
    return scaled;
}

} // namespace

qvl_cachedpicturefolder::qvl_cachedpicturefolder()
{
    kind = media_kind_picture_folder;
}

int qvl_cachedpicturefolder::collect_sequence_files(const wxString& file_name, wxArrayString& files)
{
    const wxFileName file(file_name);
    const wxString name = file.GetName();
    const size_t digits = trailing_digits(name);
    if (digits == 0)
        return 0;
    const wxString folder = file.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    const wxString pattern =
        folder + name.Left(name.length() - digits) + wxString('?', digits) + "." + file.GetExt();
    qvl_traverser traverser(&files, pattern);
    // The folder's own files, as the traverser looks at them: its sub
    // folders (the whole disk below a clip at the top) stay out.
    wxArrayString all_files;
    const size_t counted = wxDir::GetAllFiles(folder, &all_files, "", wxDIR_FILES | wxDIR_HIDDEN);
    // The share of the progress per file, 0.005 for 200 files. The test keeps an empty listing
    // from dividing by zero.
    qvl_traverser::step = counted ? 1.0f / float(counted) : 0;
    wxDir dir(folder);
    if (dir.IsOpened())
        dir.Traverse(traverser, "", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    return int(digits);
}

bool qvl_cachedpicturefolder::is_image_sequence(const wxString& file_name)
{
    qvl_use<qvl_settings> settings;
    if (!settings->get_bool("/media/imagesequences/", "open", true))
        return false;
    if (has_sequence_cache_folder(file_name))
        return true;
    const wxFileName file(file_name);
    if (file.GetName().empty() || !file.GetName()[0].IsAscii())
        return false;
    wxArrayString series;
    const int digits = collect_sequence_files(file_name, series);
    if (series.size() < minimum_sequence_files)
        return false;
    const wxString folder_key = qvl_media_file_settings::entry(*settings, file.GetPath(wxPATH_GET_VOLUME));
    settings->set_string(folder_key, "filename", file.GetPath(wxPATH_GET_VOLUME));
    // The default matches neither stored answer, so a folder without one goes on to the question
    // below.
    const wxString answer =
        settings->get_string(folder_key, "internal_externalcodec", "unknown");
    if (answer == read_as_sequence)
        return true;
    if (answer == read_as_picture)
        return false;
    // Nobody to ask (a worker, a load asked for over OSC, kiosk mode): the
    // series plays as a sequence, and the question waits for the operator.
    if (!wxThread::IsMain() || operator_is_away())
        return true;
    return ask_about_sequence(file, series.size(), size_t(digits), folder_key);
}

void qvl_cachedpicturefolder::read_modification_times()
{
    // The list must not be empty here; open returns before this call when it is.
    const float progress_step = 1.0f / float(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const wxFileName file(files[i]);
        if (i % qvl_traverser::progress_stride == 0) {
            qvl_traverser::fraction += qvl_traverser::progress_stride * progress_step;
            qvl_preloadloadprogress::set_fraction2(qvl_traverser::fraction);
            qvl_preloadloadprogress::set_text2(_("Check File Time: ") + file.GetFullName());
        }
        const wxDateTime time = file.GetModificationTime();
        // Both times must be valid before they can be compared. A modified_time that is invalid at
        // the start therefore stays invalid.
        if (time.IsValid() && modified_time.IsValid() && time > modified_time)
            modified_time = time;
    }
}

void qvl_cachedpicturefolder::frame_time_from_settings()
{
    // The settings' range of frame rates is that of the choices.
    const int choice = qvl_use<qvl_settings>()->get(qvl_ranges::compression_fps);
    // Choice 1 gives 33.3 ms, which is 30 frames a second. The clamp turns a choice of 9 into 5,
    // the last entry.
    ms_per_frame = ms_per_frame_choices[std::clamp(choice, 0, int(std::size(ms_per_frame_choices)) - 1)];
}

bool qvl_cachedpicturefolder::open(const wxString& name)
{
    set_file(name);
    collect_sequence_files(name, files);
    if (files.empty()) {
        error_text = "Fileslist is empty for: " + wxFileName(name).GetFullPath();
        return false;
    }
    read_modification_times();
    // With a fixed number of digits, plain text order is also number order: shot0009 comes before
    // shot0010. This order decides which file belongs to which frame.
    std::sort(files.begin(), files.end(),
              [](const wxString& a, const wxString& b) { return a.compare(b) < 0; });
    // The first picture's header gives the sequence's size: decoding its
    // pixels here took the main thread a third of a second for a picture at
    // the bound, for each sequence a load opens.
    uint32_t w = 0, h = 0;
    bool transparent = false;
    {
        wxMutexLocker lock(picture_load_mutex);
        // Declared after the lock, so the reader is destroyed while the mutex is still held.
        qvl_picture_reader first(files[0]);
        if (!first.acceptable()) {
            error_text = first.refusal();
            return false;
        }
        w = uint32_t(first.stated_width());
        h = uint32_t(first.stated_height());
        transparent = first.stated_transparency();
    }
    // One entry per file, because decode_frame indexes the table by frame number.
    refused.assign(files.size(), refused_nowhere);
    if (!set_format(w, h, uint32_t(files.size()), transparent, false, default_ms_per_frame)) {
        error_text = "setDimensions failed";
        return false;
    }
    if (!check_media_cache(*this))
        QVL_INFO(wxFileName(name).GetFullPath() +
                 _(": not imported into the frame cache; it plays from its pictures"));
    if (!cache_complete)
        frame_time_from_settings();
    return true;
}

void qvl_cachedpicturefolder::load_frame(uint32_t frame, int)
{
    // Asks at the highest level, so a picture turned down in the frame step alone is tried here.
    decode_frame(frame, refused_everywhere);
}

void qvl_cachedpicturefolder::get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame)
{
    // The buffer is filled before the base class is asked for the texture. A picture too large for
    // the frame step leaves it empty.
    decode_frame(frame, refused_in_frame_step);
    qvl_pooledmedia::get_texture(texture, consumer, frame);
}

void qvl_cachedpicturefolder::decode_frame(uint32_t frame, refusal where)
{
    qvl_cachedframe* buffer = get_frame_buffer(frame);
    if (!buffer || buffer->get_length() > 0 || cache_complete || frame >= files.size())
        return;
    qvl_freeimage_bitmap picture;
    wxString reason;
    {
        wxMutexLocker lock(picture_load_mutex);
        // The refusals are ordered. A picture refused in the frame step (1) is skipped when
        // get_texture asks with 1, but tried when load_frame asks with 2; one refused everywhere
        // (2) is skipped for both.
        if (refused[frame] >= where)
            return;
        qvl_picture_reader reader(files[frame]);
        const bool too_large_here =
            where == refused_in_frame_step && reader.acceptable() && !reader.acceptable_in_frame_step();
        if (too_large_here)
            reason = reader.refusal();
        else
            picture = load_picture(reader, width, height, reason);
        if (!picture)
            refused[frame] = too_large_here ? refused_in_frame_step : refused_everywhere;
    }
    if (!picture) {
        QVL_ERROR("not opening " + files[frame] + " -- " + reason);
        return;
    }
    // Rows of 32-bit pixels need no padding, so the bitmap is one block of width * height * 4
    // bytes, 8,294,400 for 1920 x 1080. set_data copies it, which lets the bitmap go afterwards.
    if (FreeImage_HasPixels(picture.get()))
        buffer->set_data(FreeImage_GetBits(picture.get()), int32_t(width * height * 4), GL_BGRA);
    // Freeing the bitmap is a library call too. Left to the destructor, it would run after this
    // lock is released.
    wxMutexLocker lock(picture_load_mutex);
    picture.reset();
}
