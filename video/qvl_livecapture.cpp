/*
 * Turns a device name into a live texture for clips. open() picks one of three sources and records
 * the choice in virtual_, sharing_path_ or ring_, which the later calls test to find their path.
 * Shared frames are pulled in by load_frame() and uploaded to a texture held here, while camera
 * frames are pushed into the ring by the capture callback. Both texture getters end in
 * get_texture_at_offset(), which hands out whichever texture the source has.
 */
#include "video/qvl_livecapture.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "media/qvl_output_stage.h"
#include "platform/qvl_capture_v4l2.h"
#include "platform/qvl_framesharing.h"
#include "video/qvl_ringstreamtexture.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>

const char* const qvl_livecapture::virtual_device = "Quorvelle_01";
const char* const qvl_livecapture::sharing_prefix = "Syphon/";

namespace {

// What every live source reports as its format until it knows better.
constexpr uint32_t live_frames = 50;
constexpr float live_frame_ms = 40;
constexpr uint32_t virtual_width = 640;
constexpr uint32_t virtual_height = 480;
constexpr uint32_t sharing_width = 1280;
constexpr uint32_t sharing_height = 720;
const char* const could_not_open = "livemedia osx: could not open";

// Part i of the name split at every "/", empty parts kept; empty when missing.
wxString name_part(const wxString& name, size_t i)
{
    // "Syphon/App/Main" gives "Syphon", "App" and "Main" for parts 0, 1 and 2. Keeping empty parts
    // stops the later ones from moving up: in "Syphon//Main" the server is still part 2.
    const wxArrayString parts = wxStringTokenize(name, "/", wxTOKEN_RET_EMPTY_ALL);
    return i < parts.size() ? parts[i] : wxString();
}

} // namespace

qvl_livecapture::qvl_livecapture()
{
    kind = media_kind_live;
}

qvl_livecapture::~qvl_livecapture()
{
    // The capture goes first because its callback writes through ring_ without a check.
    capture_.reset();
    // The texture and the ring are released in the body, while this guard is alive; left to the
    // member destructors, the ring would go after the guard had ended.
    qvl_glcontext_guard context;
    release_texture(frame_texture_);
    ring_.reset();
}

bool qvl_livecapture::is_virtual_device(const wxString& name)
{
    // AfterLast() returns the whole string when there is no "/", so the bare name matches as well
    // as one with a path before it.
    return name.AfterLast('/') == virtual_device;
}

void qvl_livecapture::list_devices(wxArrayString& names)
{
    for (const std::string& camera : qvl_capture_v4l2::list_devices())
        names.Add(wxString::FromUTF8(camera));
    // Builds the same three-part form that open_sharing_source() takes apart again, so a listed
    // name can be passed to open() as it is.
    for (const qvl_frameserver_info& server : list_frame_servers())
        names.Add(sharing_prefix + wxString::FromUTF8(server.application) + "/" + wxString::FromUTF8(server.server));
}

bool qvl_livecapture::open(const wxString& name)
{
    set_file(name);
    // Tested before the sharing prefix, so a shared source whose last part is the virtual device's
    // name opens as the program's own output.
    if (is_virtual_device(name)) {
        virtual_ = true;
        return set_format(virtual_width, virtual_height, live_frames, false, false, live_frame_ms);
    }
    if (name.StartsWith(sharing_prefix))
        return open_sharing_source(name);
    return open_capture_device(name);
}

// Exactly one source of that application and server name; a source that has
// published no frame yet opens and stays black until it does.
bool qvl_livecapture::open_sharing_source(const wxString& name)
{
    const std::string application = name_part(name, 1).utf8_string();
    const std::string server = name_part(name, 2).utf8_string();
    std::vector<std::string> matches;
    for (const qvl_frameserver_info& source : list_frame_servers())
        if (source.application == application && source.server == server)
            matches.push_back(source.path);
    // No match and several matches both fail: with two sources of the same names there is no
    // telling which one was meant.
    if (matches.size() != 1)
        return false;
    sharing_path_ = matches.front();
    int width = 0;
    int height = 0;
    uint64_t sequence = 0;
    // Only tests whether a frame is there yet. The format set here is a nominal 1280 x 720;
    // load_frame() brings in the real size with the first frame it takes, since shown_sequence_ is
    // left alone here.
    if (read_shared_frame(sharing_path_, shared_pixels_, width, height, sequence))
        set_format(sharing_width, sharing_height, live_frames, false, false, live_frame_ms);
    return true;
}

bool qvl_livecapture::open_capture_device(const wxString& name)
{
    qvl_use<qvl_settings> settings;
    const wxString key = qvl_settings::make_key(name);
    settings_path_ = qvl_ranges::live_fps.path_for(key);
    settings->set_string(settings_path_, "friendly_name", name);
    int64_t fps = settings->get(qvl_ranges::live_fps, key);
    int64_t width = settings->get(qvl_ranges::live_width, key);
    int64_t height = settings->get(qvl_ranges::live_height, key);
    // The callback uses ring_, which is made only further down. That is why on_consumer_count()
    // and set_speed() call run() only when both the capture and the ring exist.
    capture_ = std::make_unique<qvl_capture_v4l2>([this](const uint8_t* argb, int64_t bytes, int64_t frame) {
        ring_->submit(argb, bytes, frame);
    });
    if (!capture_->initialize(name.utf8_string(), width, height, fps)) {
        error_text = could_not_open;
        return false;
    }
    if (!set_format(static_cast<uint32_t>(width), static_cast<uint32_t>(height), live_frames, false, false,
                    live_frame_ms))
        return false;
    // The ring is made after the device has opened, from the same width and height as the format,
    // and needs the GL context for its textures.
    qvl_glcontext_guard context;
    ring_ = std::make_unique<qvl_ringstreamtexture>();
    ring_->init(static_cast<int>(width), static_cast<int>(height), true, false);
    return true;
}

// A shared frame of another size than the texture gets a new texture.
void qvl_livecapture::take_shared_frame_size(int width, int height)
{
    // The frame size normally stays the same, so the texture is kept from frame to frame; the
    // first frame always passes, as frame_texture_ is still 0.
    if (frame_texture_ && width == frame_width_ && height == frame_height_)
        return;
    release_texture(frame_texture_);
    frame_texture_ = acquire_texture(width, height, texture_tag_kept, texture_kind_plain, GL_RGBA);
    frame_width_ = width;
    frame_height_ = height;
    set_format(static_cast<uint32_t>(width), static_cast<uint32_t>(height), live_frames, false, false,
               live_frame_ms);
}

void qvl_livecapture::load_frame(uint32_t, int)
{
    if (sharing_path_.empty())
        return;
    int width = 0;
    int height = 0;
    uint64_t sequence = 0;
    // The sequence number saves the upload, not the read: an unchanged frame is still read into
    // shared_pixels_, then dropped here.
    if (!read_shared_frame(sharing_path_, shared_pixels_, width, height, sequence) || sequence == shown_sequence_)
        return;
    shown_sequence_ = sequence;
    // Must come before the upload, because glTexSubImage2D can only fill a texture that already
    // has at least this size.
    take_shared_frame_size(width, height);
    glBindTexture(GL_TEXTURE_2D, frame_texture_);
    // BGRA rows are width * 4 bytes, thus a multiple of 4, so an alignment of 4 adds no padding
    // between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, shared_pixels_.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void qvl_livecapture::get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame)
{
    get_texture_at_offset(texture, consumer, frame, 0);
}

void qvl_livecapture::get_texture_at_offset(GLuint& texture, qvl_clip*, uint32_t, int frame_offset)
{
    // Where a source has no picture yet, texture keeps the value the caller put in. The output
    // stage's texture is only lent and is not released by this medium.
    if (virtual_) {
        const qvl_output_stage* render = qvl_output_stage::instance();
        if (render && render->virtual_output_texture())
            texture = render->virtual_output_texture();
    } else if (!sharing_path_.empty()) {
        if (frame_texture_)
            texture = frame_texture_;
    } else if (ring_) {
        texture = ring_->get_frame_texture(qvl_ringstreamtexture::no_frame, frame_offset);
    }
}

void qvl_livecapture::on_consumer_count(size_t count)
{
    if (capture_ && ring_)
        capture_->run(count > 0);
}

void qvl_livecapture::set_speed(qvl_clip*, float speed)
{
    // The speed does not scale the capture: 0.5 and 2 both just keep the camera running.
    if (capture_ && ring_)
        capture_->run(speed != 0);
}

wxString qvl_livecapture::default_effect() const
{
    return capture_ ? wxString("sys_jitter") : qvl_cached_media::default_effect();
}
