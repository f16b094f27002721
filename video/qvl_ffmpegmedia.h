#pragma once
// A video file played through the video decoder: every consumer (a clip)
// gets a decoder thread pair of its own, served from spare ones made ahead
// when there are any, which follows the clip as its time master. Frames of
// planar YUV 4:2:0 sources travel packed and are turned into colour by the
// "sys_yuv420bgra" effect. Pictures larger than a texture may be are scaled
// down by the decoder. Stopped decoder threads put themselves on a
// process-wide orphan list that the media manager empties once per frame.
// Main thread only, except the orphan list.
#include "media/qvl_cached_media.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class t_decoder;
namespace fobs {
class Decoder;
}

class qvl_ffmpegmedia : public qvl_cached_media {
public:
    qvl_ffmpegmedia() = default;
    // Stops the spare threads and those of consumers still attached.
    ~qvl_ffmpegmedia() override;

    int get_kind() const override { return media_kind_video; }
    bool open(const wxString& name) override;
    // A consumer without a decoder thread is attached now and shown black.
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    void get_texture_at_offset(GLuint& texture, qvl_clip* consumer, uint32_t frame, int frame_offset) override;
    void set_consumer(bool add, const qvl_ptr<qvl_clip>& consumer) override;
    // Decoder threads whose loop ended by itself are let go; their consumers
    // stay black.
    void per_frame() override;
    void set_speed(qvl_clip* consumer, float speed) override;
    void seek(qvl_clip* consumer, uint32_t frame) override;
    bool consumer_ready(qvl_clip* consumer) override;
    // The consumer's decoder thread has run the cycle of every texture
    // request so far: the picture that cycle handed over shows at the next
    // request (tests wait for it between draws).
    bool consumer_caught_up(qvl_clip* consumer) const;
    bool supports_slow_motion() const override { return true; }
    bool is_yuv() const override { return packed_yuv_; }
    wxString default_effect() const override;
    wxString slow_motion_effect() const override;
    void release_consumer(qvl_clip* consumer) override;
    void preload() override;
    bool has_audio() const override { return true; }

    // Whether the file is played as a video medium: it opens and the stored
    // or chosen codec for it is the external one.
    static bool probe_file(const wxString& file_name);
    // The decoder thread's last act: it joins the orphan list (any thread).
    static void orphan_decoder(t_decoder* decoder);
    // Deletes every orphan that its owner let go (main thread).
    static void clear_orphaned_decoders();
    // Waits (a few seconds at most) for every decoder thread that was let
    // go to end, and deletes it (main thread, at teardown).
    static void finish_orphaned_decoders();

private:
    // A decoder on the file that scales pictures to what a texture may be.
    std::unique_ptr<fobs::Decoder> make_decoder(const wxString& name) const;
    t_decoder* create_decoder_thread(std::unique_ptr<fobs::Decoder> decoder);
    t_decoder* create_new_decoder();
    void attach_consumer(qvl_clip* consumer);
    void release_consumer_decoder(qvl_clip* consumer);
    void drain_spare_decoders(size_t keep);
    // Stops the thread; from now on only the orphan list knows it.
    static void let_go(t_decoder* decoder);

    std::vector<t_decoder*> spare_decoders_;
    std::map<qvl_clip*, t_decoder*> decoders_;
    // Consumers whose decoder thread could not be made or ended by itself.
    std::set<qvl_clip*> black_consumers_;
    bool packed_yuv_ = false;
    bool alpha_ = false;
    int largest_side_ = 0;
};
