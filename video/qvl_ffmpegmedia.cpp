/*
 * Gives each attached clip a decoder thread and serves its textures from it. open checks the
 * stream, sets the format and leaves a first thread as a spare; attach_consumer takes a spare or
 * makes a thread, and later calls find it by clip in decoders_. Disposal runs in steps: let_go
 * counts and stops a thread, the thread joins the orphan list, and clear_orphaned_decoders joins,
 * deletes and uncounts it. Clips in black_consumers_ get the black texture without a new attempt
 * at each draw.
 */
#include "video/qvl_ffmpegmedia.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_log.h"
#include "core/qvl_media_file_settings.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "media/qvl_clip.h"
#include "video/qvl_ffmpegdialog.h"
#include "video/qvl_fobs_decoder.h"
#include "video/qvl_t_decoder.h"

#include <GL/glew.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/thread.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace {

const char* const codec_key = "internal_externalcodec";
const char* const codec_external = "external";
const char* const codec_internal = "internal";
const char* const codec_unknown = "unknown";
// Pictures with this many bits per coded sample carry alpha.
constexpr int alpha_bits = 32;
// How long teardown waits for stopped decoder threads.
constexpr std::chrono::seconds teardown_wait{10};

std::mutex& orphan_mutex()
{
    // Built on first use, which C++ makes thread-safe, so it exists whichever thread comes first.
    // It guards the list in orphans().
    static std::mutex mutex;
    return mutex;
}

std::vector<t_decoder*>& orphans()
{
    static std::vector<t_decoder*> list;
    return list;
}

// Decoder threads let go by their owners and not yet deleted.
std::atomic<int> let_go_decoders{0};

std::string utf8(const wxString& text)
{
    return text.utf8_string();
}

wxString long_path(const wxString& name)
{
    wxFileName file(name);
    // Different spellings of one file, such as a relative and an absolute path, should lead to the
    // same settings entry.
    file.Normalize(wxPATH_NORM_LONG | wxPATH_NORM_ABSOLUTE);
    return file.GetFullPath();
}

// Asks the user on the main thread; true for the external codec. A ticked
// box stores the answer for the file.
bool ask_for_codec(const wxString& file_name, const wxString& path, qvl_settings& settings)
{
    qvl_ffmpegdialog dialog(nullptr, wxID_ANY, file_name);
    dialog.SetTitle(file_name);
    // Every result but wxID_OK means external, and with the box ticked that answer is stored as
    // well.
    const bool internal = dialog.ShowModal() == wxID_OK;
    if (dialog.remember_box->GetValue())
        settings.set_string(path, codec_key, internal ? codec_internal : codec_external);
    return !internal;
}

// Why a video stream of that size is not opened, and what to do.
wxString too_large_text(const fobs::Decoder& decoder)
{
    return wxString::Format("its pictures of %u x %u pixels are too large (a video may have %lld pixels, as "
                            "8192 x 4352): make a smaller copy of it",
                            decoder.get_stated_width(), decoder.get_stated_height(),
                            static_cast<long long>(fobs::Decoder::largest_picture_pixels));
}

// The longest side a texture may have.
int largest_texture_side()
{
    // The query needs a current OpenGL context, so the guard has to live until it has returned.
    qvl_glcontext_guard context;
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

} // namespace

qvl_ffmpegmedia::~qvl_ffmpegmedia()
{
    // Nothing is joined here: stopped threads may outlive this object, and clear_orphaned_decoders
    // deletes them later.
    drain_spare_decoders(0);
    for (auto& [consumer, decoder] : decoders_)
        let_go(decoder);
    decoders_.clear();
}

bool qvl_ffmpegmedia::probe_file(const wxString& file_name)
{
    const wxString path = long_path(file_name);
    {
        // A video too large to play is still a video: opening it says why.
        fobs::Decoder decoder(utf8(path));
        const fobs::ReturnCode opened = decoder.open();
        if (opened != fobs::OkCode && opened != fobs::MemoryError)
            return false;
    }
    qvl_use<qvl_settings> settings;
    const wxString settings_path = qvl_media_file_settings::entry(*settings, path);
    settings->set_string(settings_path, "filename", path);
    // A stored answer goes before the preferences: "internal" refuses the file, any other known
    // value accepts it, and only "unknown" goes on to the steps below.
    const wxString choice = settings->get_string(settings_path, codec_key, codec_unknown);
    if (choice == codec_internal)
        return false;
    if (choice != codec_unknown)
        return true;
    // Either preference is enough, whatever the type of the file, so the user is asked only when
    // both come back false.
    if (settings->get_bool("/media/avi/", "prefer_external", true) ||
        settings->get_bool("/media/quicktime/", "prefer_external", true)) {
        settings->set_string(settings_path, codec_key, codec_external);
        return true;
    }
    // A dialog can be shown only on the main thread. Elsewhere the external codec is assumed but
    // not stored, so a later call on the main thread can still ask.
    if (!wxThread::IsMain())
        return true;
    return ask_for_codec(wxFileName(file_name).GetFullName(), settings_path, *settings);
}

bool qvl_ffmpegmedia::open(const wxString& name)
{
    // Has to come before make_decoder, which hands this limit to the decoder; preload and
    // create_new_decoder reuse it later.
    largest_side_ = largest_texture_side();
    std::unique_ptr<fobs::Decoder> decoder = make_decoder(name);
    const fobs::ReturnCode opened = decoder->open();
    if (opened == fobs::MemoryError) {
        error_text = too_large_text(*decoder);
        return false;
    }
    if (opened != fobs::OkCode) {
        error_text = decoder->get_refusal().empty() ? wxString("cannot open stream")
                                                    : wxString::FromUTF8(decoder->get_refusal());
        return false;
    }
    if (!decoder->has_video()) {
        error_text = "cannot open video codec";
        return false;
    }
    // Both flags must be set before create_decoder_thread passes them on. Later threads for this
    // file get the same values.
    packed_yuv_ = decoder->get_pixel_format() == AV_PIX_FMT_YUV420P;
    alpha_ = decoder->get_bits_per_coded_sample() == alpha_bits;
    set_file(name);
    const double rate = decoder->get_frame_rate();
    const double seconds = static_cast<double>(decoder->get_duration_ms()) / 1000.0;
    // A damaged header may state days of a short stream.
    const double frames = rate * seconds;
    // The negated comparison also refuses NaN, which a plain "greater than" would let through, and
    // it stands before the cast to uint32_t, which is undefined for values out of range. For
    // example, 25 frames per second over 10000 ms give 250 frames of 40 ms each.
    if (!(frames <= most_frames)) {
        error_text = too_many_frames_text(frames);
        return false;
    }
    if (!set_format(decoder->get_width(), decoder->get_height(), static_cast<uint32_t>(frames), false, false,
                    static_cast<float>(1000.0 / rate))) {
        error_text = "setDimensions failed";
        return false;
    }
    // The decoder opened above moves into the first spare thread, so the first clip need not open
    // the file again. The local pointer is empty afterwards.
    t_decoder* spare = create_decoder_thread(std::move(decoder));
    if (!spare) {
        error_text = "cannot start a decoder thread";
        return false;
    }
    spare_decoders_.push_back(spare);
    return true;
}

t_decoder* qvl_ffmpegmedia::create_decoder_thread(std::unique_ptr<fobs::Decoder> decoder)
{
    qvl_glcontext_guard context;
    std::unique_ptr<t_decoder> thread;
    // Exceptions end here and become nullptr, which callers must check; unique_ptr deletes the
    // object if run throws. On success the caller takes over a raw pointer that has to reach
    // let_go in the end.
    try {
        thread = std::make_unique<t_decoder>(std::move(decoder), packed_yuv_, alpha_);
        thread->run();
    } catch (const std::exception& problem) {
        QVL_ERROR(wxString("cannot start a decoder thread for ") + file_name + ": " + problem.what());
        return nullptr;
    } catch (...) {
        QVL_ERROR("cannot start a decoder thread for " + file_name);
        return nullptr;
    }
    return thread.release();
}

std::unique_ptr<fobs::Decoder> qvl_ffmpegmedia::make_decoder(const wxString& name) const
{
    // The decoder is returned unopened: open() opens its own, while the other callers hand theirs
    // to a t_decoder as it is.
    auto decoder = std::make_unique<fobs::Decoder>(utf8(long_path(name)));
    decoder->set_largest_side(largest_side_);
    return decoder;
}

t_decoder* qvl_ffmpegmedia::create_new_decoder()
{
    if (spare_decoders_.empty()) {
        QVL_DEBUG("qvl_ffmpegmedia::create_new_decoder / create NEW decoder");
        return create_decoder_thread(make_decoder(file_name));
    }
    QVL_DEBUG("qvl_ffmpegmedia::create_new_decoder / serve CACHED decoder");
    t_decoder* served = spare_decoders_.back();
    spare_decoders_.pop_back();
    return served;
}

void qvl_ffmpegmedia::attach_consumer(qvl_clip* consumer)
{
    // Attaching twice keeps the running thread; a second one would overwrite the map entry and
    // leave the first with no owner to stop it.
    if (decoders_.count(consumer))
        return;
    t_decoder* decoder = create_new_decoder();
    if (!decoder) {
        black_consumers_.insert(consumer);
        return;
    }
    decoders_[consumer] = decoder;
    decoder->set_syncmaster(consumer);
}

void qvl_ffmpegmedia::release_consumer_decoder(qvl_clip* consumer)
{
    // Clearing the mark gives a clip that is attached again a fresh try. It also matters because
    // the keys are plain addresses: a new clip at the same address would otherwise stay black.
    black_consumers_.erase(consumer);
    const auto found = decoders_.find(consumer);
    if (found == decoders_.end()) {
        QVL_DEBUG("remove non-existing decoder?");
        return;
    }
    let_go(found->second);
    decoders_.erase(found);
    // Spares are trimmed only once the last clip has gone, down to the number the settings want
    // preloaded.
    if (decoders_.empty())
        drain_spare_decoders(static_cast<size_t>(qvl_use<qvl_settings>()->get(qvl_ranges::preloaded_decoders)));
}

void qvl_ffmpegmedia::drain_spare_decoders(size_t keep)
{
    QVL_DEBUG("drain_spare_decoders - ");
    while (spare_decoders_.size() > keep) {
        let_go(spare_decoders_.back());
        spare_decoders_.pop_back();
    }
}

void qvl_ffmpegmedia::let_go(t_decoder* decoder)
{
    // Call this once per decoder. Each deletion takes one off the counter, so a second call would
    // leave it above zero and make finish_orphaned_decoders wait its full time.
    ++let_go_decoders;
    decoder->stop();
}

void qvl_ffmpegmedia::get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame)
{
    get_texture_at_offset(texture, consumer, frame, 0);
}

void qvl_ffmpegmedia::get_texture_at_offset(GLuint& texture, qvl_clip* consumer, uint32_t frame, int frame_offset)
{
    const auto found = decoders_.find(consumer);
    if (found == decoders_.end()) {
        // A null consumer gets black and is not attached. For a new clip this request still
        // returns black even if the attachment succeeds; its thread serves the next one.
        if (consumer && !black_consumers_.count(consumer))
            attach_consumer(consumer);
        texture = black_texture;
        return;
    }
    texture = found->second->get_texture(frame, frame_offset);
}

void qvl_ffmpegmedia::set_consumer(bool add, const qvl_ptr<qvl_clip>& consumer)
{
    if (add)
        attach_consumer(consumer.get());
    else
        release_consumer_decoder(consumer.get());
}

void qvl_ffmpegmedia::release_consumer(qvl_clip* consumer)
{
    release_consumer_decoder(consumer);
}

void qvl_ffmpegmedia::per_frame()
{
    // The iterator advances here only for running threads; otherwise erase supplies the next
    // entry, as the erased one is no longer valid.
    for (auto entry = decoders_.begin(); entry != decoders_.end();) {
        if (!entry->second->ended()) {
            ++entry;
            continue;
        }
        // A thread that ended by itself still needs letting go, because clear_orphaned_decoders
        // passes over orphans that are not stopped.
        let_go(entry->second);
        black_consumers_.insert(entry->first);
        entry = decoders_.erase(entry);
    }
    // Running spares move to the front in their old order: running, ended, running becomes
    // running, running, ended, and the tail is let go and cut off.
    const auto ended = std::stable_partition(spare_decoders_.begin(), spare_decoders_.end(),
                                             [](const t_decoder* spare) { return !spare->ended(); });
    std::for_each(ended, spare_decoders_.end(), let_go);
    spare_decoders_.erase(ended, spare_decoders_.end());
}

void qvl_ffmpegmedia::set_speed(qvl_clip* consumer, float speed)
{
    const auto found = decoders_.find(consumer);
    if (found != decoders_.end())
        found->second->set_speed(speed);
}

void qvl_ffmpegmedia::seek(qvl_clip* consumer, uint32_t frame)
{
    const auto found = decoders_.find(consumer);
    // Turns the frame number into milliseconds: at 40 ms per frame, frame 250 becomes 10000. A
    // clip without a decoder thread ignores the seek.
    if (found != decoders_.end())
        found->second->seek(static_cast<int64_t>(static_cast<float>(frame) * ms_per_frame), true);
}

bool qvl_ffmpegmedia::consumer_ready(qvl_clip* consumer)
{
    const auto found = decoders_.find(consumer);
    // A clip shown black has no entry and answers false for as long as it stays black, so a caller
    // must not wait for it without a limit.
    return found != decoders_.end() && found->second->has_received_frame();
}

bool qvl_ffmpegmedia::consumer_caught_up(qvl_clip* consumer) const
{
    const auto found = decoders_.find(consumer);
    return found != decoders_.end() && found->second->caught_up();
}

wxString qvl_ffmpegmedia::default_effect() const
{
    return is_yuv() ? "sys_yuv420bgra" : "0-No-Effect";
}

// The slow-motion effect blends packed YUV frames; other frames take the
// general one.
wxString qvl_ffmpegmedia::slow_motion_effect() const
{
    return is_yuv() ? wxString("sys_yuv420bgra_slomo") : qvl_cached_media::slow_motion_effect();
}

void qvl_ffmpegmedia::preload()
{
    const size_t wanted = static_cast<size_t>(qvl_use<qvl_settings>()->get(qvl_ranges::preloaded_decoders));
    // Spares already there count: with 3 wanted and the one left by open, two are made. The first
    // failure ends the loop, which would otherwise try forever.
    while (spare_decoders_.size() < wanted) {
        t_decoder* spare = create_decoder_thread(make_decoder(file_name));
        if (!spare)
            return;
        spare_decoders_.push_back(spare);
    }
}

void qvl_ffmpegmedia::orphan_decoder(t_decoder* decoder)
{
    // The caller is the ending thread itself, which cannot join itself, so it only leaves its
    // pointer for the main thread.
    std::lock_guard<std::mutex> lock(orphan_mutex());
    orphans().push_back(decoder);
}

void qvl_ffmpegmedia::clear_orphaned_decoders()
{
    std::vector<t_decoder*> doomed;
    {
        // The lock covers just the sorting out. Joining happens after it is released, so other
        // ending threads can add themselves meanwhile.
        std::lock_guard<std::mutex> lock(orphan_mutex());
        std::vector<t_decoder*>& list = orphans();
        const auto kept = std::stable_partition(list.begin(), list.end(),
                                                [](const t_decoder* orphan) { return !orphan->stopped(); });
        doomed.assign(kept, list.end());
        list.erase(kept, list.end());
    }
    for (t_decoder* orphan : doomed) {
        QVL_DEBUG("clear_orphaned_decoders - ");
        // An orphan is listed before its thread has quite finished, so the join must come before
        // the delete.
        orphan->join();
        delete orphan;
        --let_go_decoders;
    }
}

void qvl_ffmpegmedia::finish_orphaned_decoders()
{
    const auto deadline = std::chrono::steady_clock::now() + teardown_wait;
    clear_orphaned_decoders();
    // The counter is tested rather than the list, since it also covers threads that were stopped
    // but have not listed themselves yet. Those still running at the deadline are left undeleted.
    while (let_go_decoders > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clear_orphaned_decoders();
    }
}
