/*
 * Keeps a table of textures by frame number on top of the plain stream's transfer. submit_written
 * hands over a frame and marks its number pending; get_frame_texture, seeing that, runs upload,
 * where the base class calls frame_taken and then get_texture_id to fill a fresh texture, and
 * store_taken files it. Released textures wait in release_list_ until the next upload. ring_mutex_
 * is recursive because get_frame_texture holds it while upload and get_texture_id lock it again.
 */
#include "video/qvl_ringstreamtexture.h"

#include "core/qvl_globals.h"
#include "core/qvl_texturepool.h"

#include <algorithm>
#include <cstdlib>

qvl_ringstreamtexture::~qvl_ringstreamtexture()
{
    std::lock_guard<std::recursive_mutex> lock(ring_mutex_);
    for (auto& [frame, held] : frames_)
        release_texture(held.texture);
    frames_.clear();
    for (entry& doomed : release_list_)
        release_texture(doomed.texture);
    release_list_.clear();
    // shown_texture_ needs no release: it only repeats the texture of a table entry.
    release_texture(taken_texture_);
}

bool qvl_ringstreamtexture::submit_written(const frame_writer& write, int64_t length, int64_t frame_number)
{
    if (keep_count_ > 1) {
        // The lock ends with this block. transfer_from_fallback calls frame_taken, which takes
        // this mutex, while it holds the fallback mutex that the base submit also takes; keeping
        // the lock longer could deadlock.
        std::unique_lock<std::mutex> lock(pending_mutex_);
        if (!pending_taken_.wait_for(lock, pending_wait, [this] { return pending_frame_ == no_frame; }))
            return false;
    }
    if (!qvl_streamtexture::submit_written(write, length, frame_number))
        return false;
    if (keep_count_ > 1)
        pending_frame_ = frame_number;
    return true;
}

GLuint qvl_ringstreamtexture::upload()
{
    {
        std::lock_guard<std::recursive_mutex> lock(ring_mutex_);
        while (!release_list_.empty()) {
            release_texture(release_list_.back().texture);
            release_list_.pop_back();
        }
    }
    return qvl_streamtexture::upload();
}

GLuint qvl_ringstreamtexture::get_texture_id()
{
    if (keep_count_ == 1)
        return own_texture();
    std::lock_guard<std::recursive_mutex> lock(ring_mutex_);
    if (taken_frame_ == no_frame)
        return 0;
    if (taken_texture_ == 0)
        taken_texture_ = acquire_texture(width(), height(), texture_tag_kept, texture_kind_plain, gl_format());
    return taken_texture_;
}

// The pending frame's pixels now travel into its texture; the producer may
// fill the other buffer meanwhile.
void qvl_ringstreamtexture::frame_taken()
{
    if (keep_count_ == 1)
        return;
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        taken_frame_ = pending_frame_;
        pending_frame_ = no_frame;
    }
    pending_taken_.notify_all();
}

GLuint qvl_ringstreamtexture::get_frame_texture(int64_t frame_number, int frame_offset)
{
    trim_textures(std::abs(frame_offset) + 1);
    if (keep_count_ == 1)
        return upload();
    std::lock_guard<std::recursive_mutex> lock(ring_mutex_);
    // When the transfer cannot start yet, the number stays pending and the next request tries
    // again.
    if (pending_frame_ != no_frame) {
        upload();
        if (upload_transferred())
            store_taken();
    }
    const auto found = frames_.find(frame_number);
    if (found != frames_.end() && found->second.texture != 0)
        shown_texture_ = found->second.texture;
    return shown_texture_ != 0 ? shown_texture_ : black_texture;
}

// The taken frame's texture now holds its pixels: it joins the frame table
// (replacing an older texture of the same frame number).
void qvl_ringstreamtexture::store_taken()
{
    if (taken_frame_ == no_frame)
        return;
    const auto old = frames_.find(taken_frame_);
    if (old != frames_.end())
        release_entry(old->second);
    frames_[taken_frame_] = {taken_texture_, taken_frame_, global_clock};
    // The table owns the texture now; 0 makes the next transfer acquire another.
    taken_texture_ = 0;
    taken_frame_ = no_frame;
}

void qvl_ringstreamtexture::release_entry(const entry& doomed)
{
    // Otherwise a frame missing from the table could still be answered with a texture already
    // given back.
    if (shown_texture_ == doomed.texture)
        shown_texture_ = 0;
    release_list_.push_back(doomed);
}

void qvl_ringstreamtexture::trim_textures(int count)
{
    // The count only grows: offsets of -2 and then 0 ask for 3 and 1, and it stays 3.
    if (keep_count_ < count)
        keep_count_ = count;
    std::lock_guard<std::recursive_mutex> lock(ring_mutex_);
    // One entry goes per call: with a count of 3 and 5 frames held, 4 remain.
    if (frames_.size() < 2 || keep_count_ >= static_cast<int>(frames_.size()))
        return;
    const auto earliest = std::min_element(frames_.begin(), frames_.end(), [](const auto& a, const auto& b) {
        return a.second.stamp < b.second.stamp;
    });
    release_entry(earliest->second);
    frames_.erase(earliest);
}

size_t qvl_ringstreamtexture::held_frames()
{
    std::lock_guard<std::recursive_mutex> lock(ring_mutex_);
    return frames_.size();
}
