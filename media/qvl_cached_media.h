#pragma once
// The base of every medium: the media manager makes one per opened file and
// shares it between all clips that play it. It holds the file and its cache
// folder, the frame format, one frame buffer per frame and the consuming
// clips. Every mutex here is recursive. The format and the flags are atomic:
// a picture's decoder and the cache threads write them while the main thread
// plays the medium.
#include "widgets/qvl_ptr.h"

#include <GL/glew.h>
#include <wx/datetime.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class qvl_cachedframe;
class qvl_clip;
class TiXmlElement;
struct qvl_oscmessage;

// Medium kind codes of get_kind.
enum qvl_media_kind {
    media_kind_refused_avi = 0,
    media_kind_refused_mov = 1,
    media_kind_picture_folder = 2,
    media_kind_last_file_cached = 3, // kinds up to this one use the file cache
    media_kind_picture = 4,
    media_kind_swf = 5,
    media_kind_live = 6,
    media_kind_video = 7,
    media_kind_jitter = 8,
    media_kind_text = 9,
    media_kind_video_bridge = 10,
    media_kind_unrecognised = 11
};

class qvl_cached_media {
public:
    qvl_cached_media();
    virtual ~qvl_cached_media();
    qvl_cached_media(const qvl_cached_media&) = delete;
    qvl_cached_media& operator=(const qvl_cached_media&) = delete;

    virtual void save_xml(TiXmlElement* media_element);
    virtual void load_xml(TiXmlElement* media_element);
    virtual bool handle_osc(const qvl_oscmessage& message, const wxString& message_id);
    virtual int get_kind() const = 0;
    // Opens the file (or device) of the name; false with error_text set when
    // it cannot.
    virtual bool open(const wxString& name) = 0;
    // Fills the frame buffer of the frame; priority is a hint of the caller.
    virtual void load_frame(uint32_t frame, int priority);
    // Writes the OpenGL texture of the frame into texture (callers start with
    // the black texture); the consumer may be none.
    virtual void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) = 0;
    // The same for a consumer that reads frame_offset frames away from its
    // current frame (an effect's frame sampler); media that keep several
    // frames keep at least |frame_offset| + 1 of them. By default the plain
    // request.
    virtual void get_texture_at_offset(GLuint& texture, qvl_clip* consumer, uint32_t frame, int frame_offset);
    virtual void on_consumer_count(size_t count);
    virtual void set_consumer(bool add, const qvl_ptr<qvl_clip>& consumer);
    virtual void per_frame();
    virtual void set_speed(qvl_clip* consumer, float speed);
    virtual void seek(qvl_clip* consumer, uint32_t frame);
    virtual bool consumer_ready(qvl_clip* consumer);
    virtual bool is_dxt5() const { return dxt5; }
    virtual void set_raw(bool value) { raw = value; }
    virtual bool is_raw() const { return raw; }
    virtual bool supports_slow_motion() const;
    virtual bool is_yuv() const;
    virtual wxString default_effect() const;
    virtual wxString slow_motion_effect() const;
    // The frame buffer of frame min(index, frame_count - 1); none before the
    // format is set. Any thread.
    qvl_cachedframe* get_frame_buffer(uint32_t index);
    // Mouse state code of the widget toolkit, x and y from 0 to 1 over the picture.
    virtual void edit(int state, float x, float y);
    virtual void release_consumer(qvl_clip* consumer);
    virtual void preload();
    virtual bool reloads_on_access() const;
    virtual wxString get_display_name() const;
    virtual bool awaiting_first_frame() const;
    virtual void set_cache_complete(bool complete) { cache_complete = complete; }
    virtual bool has_audio() const;
    // The most frames a clip may have (over four and a half hours at 60
    // frames a second): each holds a place in the frame cache from the start.
    static constexpr uint32_t most_frames = 1000000;
    // Why a clip of that many frames is refused.
    static wxString too_many_frames_text(double frames);
    // Sets the frame format; false with error_text set for 0 frames or more
    // than most_frames. The first format makes the frame buffers, one per
    // frame.
    virtual bool set_format(uint32_t w, uint32_t h, uint32_t n, bool dxt5_frames, bool raw_frames,
                            float ms);

    // Stores the file and makes its cache folder.
    void set_file(const wxString& name);
    // The frame of the clock position x, wrapped into 0 .. frame_count - 1.
    uint32_t wrap_frame_index(float x) const;
    uint32_t rgba_frame_size() const;
    uint32_t rgb_frame_size() const;
    size_t consumer_count() const;
    void set_cache_watcher(bool add, const qvl_ptr<qvl_clip>& clip);
    // Resets the sliders of every watching clip; an empty one throws "Null pointer".
    void reset_cache_watchers();

    // Frame size in pixels, read by other threads; a still picture reports
    // 1 x 1 until it is decoded.
    uint32_t picture_width() const { return width; }
    uint32_t picture_height() const { return height; }

    wxString error_text;
    // Set by an open() that refused and told the log itself (a picture
    // refused by the bound on the memory of all still pictures).
    bool refusal_told = false;
    std::atomic<bool> opening{false};
    wxDateTime modified_time;
    int32_t kind = media_kind_unrecognised;
    // Guarded by format_mutex.
    std::vector<std::unique_ptr<qvl_cachedframe>> frame_buffers;
    mutable wxMutex format_mutex{wxMUTEX_RECURSIVE};
    bool internal = false;
    std::atomic<bool> dxt5{false};
    std::atomic<bool> raw{false};
    wxString file_name;
    wxString cache_folder;
    std::atomic<bool> cache_complete{false};
    std::atomic<uint32_t> width{0};
    std::atomic<uint32_t> height{0};
    std::atomic<uint32_t> frame_count{0};
    std::atomic<float> ms_per_frame{0};
    std::atomic<float> extent_u{0};
    std::atomic<float> extent_v{0};
    std::atomic<uint32_t> texture_width{0};
    std::atomic<uint32_t> texture_height{0};
    std::atomic<uint32_t> dxt_size{0};
    std::set<qvl_ptr<qvl_clip>> cache_watchers;
    std::set<qvl_ptr<qvl_clip>> consumers;
    mutable wxMutex consumer_mutex{wxMUTEX_RECURSIVE};
};

// The folder of the file cache of a file of the kind, ending in a separator.
// Picture sequences keep it beside their pictures, as the relative mode does;
// files shipped with the program are only read, so the relative mode puts
// theirs at the same place below the absolute cache folder.
wxString cache_folder_for(const wxString& file_name, int kind);

// Whether the file has its cache folder as a picture sequence, or a shipped
// file has one beside it (which marks shipped pictures as a sequence).
bool has_sequence_cache_folder(const wxString& file_name);
