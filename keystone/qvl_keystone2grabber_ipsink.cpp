/*
 * Streams a region of the output from a thread of its own while the main thread keeps drawing. The
 * main thread stores the wanted grab size and signals; the stream thread waits for it, sets up
 * encoder, source and network stream, then publishes the source, its name and its session
 * description. From then on each frame step hands its pixels to the source, until the destructor
 * sets stop and joins the thread. The size, the published values and the flags are shared under
 * one lock, and messages and the label travel back through the main thread's event queue.
 */
#include "keystone/qvl_keystone2grabber_ipsink.h"

#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_dialog_ipgrabber.h"
#include "keystone/qvl_ffmpeg_encoder.h"
#include "keystone/qvl_grabber_stream_source.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone_file_reading.h"
#include "keystone/qvl_network_stream.h"
#include "keystone/qvl_rtsp_scheduler_thread.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>
#include <wx/filedlg.h>
#include <wx/intl.h>

#include <stdexcept>

namespace {

const char* const ipsink_element_name = "Keystone2Grabber_IPSink";
// The encoder of a stream: MPEG-2 pictures at 20971520 bit/s (the sound
// stream is never fed).
const char* const ipsink_container = "avi";
const char* const ipsink_video_encoder = "mpeg2video";
const char* const ipsink_audio_encoder = "mp2";
// At 25 pictures a second this leaves 20971520 / 25 / 8, about 104857 bytes, for a picture on
// average.
const int32_t ipsink_video_bit_rate = 20971520;
const int32_t ipsink_audio_bit_rate = 128000;
const int32_t ipsink_sample_rate = 48000;
const int32_t ipsink_channels = 2;
} // namespace

qvl_keystone2grabber_ipsink::qvl_keystone2grabber_ipsink(const qvl_keystone2& layout)
    : qvl_keystone2grabber(type_grabber_ip), layout(layout)
{
    set_element_name(_("Net Grabber"));
    framebuffer_grabber().four_byte_mode = true;
    // Started last: the thread uses the lock, the condition and the event handler, which must
    // exist before it runs.
    thread = std::thread(&qvl_keystone2grabber_ipsink::stream_thread, this);
}

qvl_keystone2grabber_ipsink::~qvl_keystone2grabber_ipsink()
{
    {
        // Set under the lock, so the thread cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    changed.notify_all();
    thread.join();
}

// ---- Stream thread ----

void qvl_keystone2grabber_ipsink::stream_thread()
{
    const c_rtsp_scheduler_thread::stream_ports ports = c_rtsp_scheduler_thread::create_rtsp_server();
    run_stream(ports.rtp);
    std::lock_guard<std::mutex> hold(lock);
    ended = true;
}

// Sleeps until both sides are above 0 or the grabber goes; false means it goes, even if a size is
// set by then. The size is copied out under the lock, and later changes do not reach the encoder
// that is built from it.
bool qvl_keystone2grabber_ipsink::wait_for_size(int32_t& width, int32_t& height)
{
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return stop || (wanted_width > 0 && wanted_height > 0); });
    width = wanted_width;
    height = wanted_height;
    return !stop;
}

void qvl_keystone2grabber_ipsink::run_stream(uint16_t port)
{
    // The setup goes step by step and then sleeps until stop. A step that fails returns at once,
    // and the locals made so far are destroyed in reverse order; the encoder, the source and the
    // stream live on this thread's stack for as long as the stream runs.
    if (port == 0) {
        report_on_main_thread([this] {
            return wxString::Format(_("Network Grabber \"%s\": its stream cannot start, no pair of an RTP and an "
                                      "RTCP port below 65536 is left after base_port %d under /io/rtp. Set a lower "
                                      "base_port and restart Quorvelle."),
                                    get_element_name(), c_rtsp_scheduler_thread::base_port());
        });
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (!wait_for_size(width, height))
        return;
    GstRTSPServer* server = c_rtsp_scheduler_thread::server();
    if (!server)
        return;
    std::string unreachable;
    if (!qvl_network_stream::group_reachable(port, unreachable)) {
        report_on_main_thread([this, unreachable] {
            return wxString::Format(_("Network Grabber \"%s\": its stream cannot start, this computer has no "
                                      "network route to the multicast group %s (%s). Connect it to the network "
                                      "the receivers are on, then load the keystone file again."),
                                    get_element_name(), qvl_network_stream::multicast_group,
                                    wxString::FromUTF8(unreachable));
        });
        return;
    }
    // Made before the source and the stream, so it is destroyed after them: the source is built on
    // this encoder.
    FFMPEGEncoder encoder(ipsink_container, ipsink_video_encoder, ipsink_audio_encoder, width, height,
                          ipsink_video_bit_rate, ipsink_audio_bit_rate, ipsink_sample_rate, ipsink_channels);
    if (!encoder.valid()) {
        const std::string reason = encoder.failure();
        report_on_main_thread([this, width, height, reason] {
            return wxString::Format(_("Network Grabber \"%s\": its stream of %d x %d pixels cannot start, the "
                                      "MPEG-2 encoder refuses it (%s). Delete the grabber and create one with a "
                                      "smaller grab size."),
                                    get_element_name(), width, height, wxString::FromUTF8(reason).Trim());
        });
        return;
    }
    Quorvelle_GrabberSource stream_source(encoder, lock);
    const std::string stream_name = "qvlstream_" + std::to_string(c_rtsp_scheduler_thread::stream_number(port));
    std::unique_ptr<qvl_network_stream> stream;
    if (stream_source.set_size(width, height))
        stream = std::make_unique<qvl_network_stream>(*server, stream_name, port, stream_source,
                                                      encoder.picture_buffer_size());
    if (!stream || !stream->started()) {
        report_on_main_thread([this, stream_name] {
            return wxString::Format(_("Network Grabber \"%s\": its stream %s could not be set up on the RTSP "
                                      "server. Save the keystone file and restart Quorvelle."),
                                    get_element_name(), wxString::FromUTF8(stream_name));
        });
        return;
    }
    const wxString address = wxString::FromUTF8(stream->address());
    main_thread_events.CallAfter([this, address] { set_label(address); });
    // All three are set under one hold of the lock, and only after the stream has started, so a
    // frame step that finds a source finds a running stream.
    std::unique_lock<std::mutex> hold(lock);
    name = stream_name;
    sdp = stream->sdp();
    source = &stream_source;
    changed.wait(hold, [this] { return stop; });
    // The source is a local of this function. Clearing the pointer under the lock means a frame
    // step has either finished its hand-over or finds null, and none can reach the source once it
    // is destroyed.
    source = nullptr;
    // The stream's pulls take the lock: it is free while the stream ends.
    hold.unlock();
}

// The grabber's name and the translations are the main thread's. A stream
// reports while the show plays: into the log, never into a box over it.
void qvl_keystone2grabber_ipsink::report_on_main_thread(const std::function<wxString()>& text)
{
    // The text is copied into the queued call and built only when the main thread runs it, with
    // the name and language of that moment.
    main_thread_events.CallAfter([text] {
        const qvl_log_only_errors while_playing;
        QVL_ERROR(text());
    });
}

std::string qvl_keystone2grabber_ipsink::session_name() const
{
    std::lock_guard<std::mutex> hold(lock);
    return name;
}

std::string qvl_keystone2grabber_ipsink::sdp_text() const
{
    std::lock_guard<std::mutex> hold(lock);
    return sdp;
}

bool qvl_keystone2grabber_ipsink::stream_ended() const
{
    std::lock_guard<std::mutex> hold(lock);
    return ended;
}

// ---- Frame step ----

void qvl_keystone2grabber_ipsink::before_draw_and_render()
{
    grab_keystoned_output();
    std::lock_guard<std::mutex> hold(lock);
    if (source)
        source->hand_over(framebuffer_grabber().width(), framebuffer_grabber().height(),
                          [this](uint8_t* buffer) { read_pixels(buffer); });
}

// ---- Settings ----

void qvl_keystone2grabber_ipsink::set_grab_size(int32_t width, int32_t height)
{
    const wxString refusal = width > 0 && height > 0 ? layout_refusal(width, height) : wxString();
    if (!refusal.empty()) {
        QVL_ERROR(qvl_keystone_file_reading::report(refusal));
        width = 0;
        height = 0;
    }
    qvl_keystone2grabber::set_grab_size(width, height);
    {
        std::lock_guard<std::mutex> hold(lock);
        // Read back from the grabber instead of the arguments, so the thread gets the size that
        // was really taken.
        wanted_width = framebuffer_grabber().width();
        wanted_height = framebuffer_grabber().height();
    }
    // Wakes a thread that waits for its size. A stream already running wakes too, but its
    // condition asks only for stop, so it sleeps on.
    changed.notify_all();
}

// Adds up what the other network grabbers take and compares the rest with the new size; this
// grabber is left out, or setting its size again would count it twice. Example: beside one grab of
// 1280 x 720 (921600 pixels), 2073600 - 921600 = 1152000 pixels are left, so 1280 x 900 just fits
// and 1280 x 901 is refused.
wxString qvl_keystone2grabber_ipsink::layout_refusal(int32_t width, int32_t height) const
{
    int streams = 0;
    int64_t pixels = 0;
    for (const qvl_ptr<qvl_keystone2element>& element : layout.sharing_elements()) {
        const auto* other = dynamic_cast<const qvl_keystone2grabber_ipsink*>(element.get());
        int32_t other_width = 0;
        int32_t other_height = 0;
        if (other && other != this)
            other->get_grab_size(other_width, other_height);
        if (other_width <= 0 || other_height <= 0)
            continue;
        ++streams;
        pixels += int64_t(other_width) * other_height;
    }
    // The others alone are counted, so sixteen of them fill the layout and this one would be the
    // seventeenth, however small its grab.
    if (streams >= most_layout_streams)
        return wxString::Format(_("Network Grabber \"%s\": the layout's other network grabbers send %d streams, the "
                                  "most one layout sends; it streams nothing until one of them goes."),
                                get_element_name(), streams);
    // Multiplied in 64 bits: 65536 x 65536 would overflow 32 bits and could pass as small.
    if (int64_t(width) * height <= most_layout_pixels - pixels)
        return wxString();
    return wxString::Format(_("Network Grabber \"%s\": a grab of %d x %d pixels does not fit into the %lld pixels "
                              "that the network grabbers of one layout stream together beside the %lld pixels of "
                              "the others; it streams nothing until a grab of at most %lld pixels is set or the "
                              "others grab less."),
                            get_element_name(), width, height, static_cast<long long>(most_layout_pixels),
                            static_cast<long long>(pixels), static_cast<long long>(most_layout_pixels - pixels));
}

void qvl_keystone2grabber_ipsink::define_grab_size()
{
    qvl_dialog_ipgrabber dialog(the_main_window());
    // The dialog's size goes through set_grab_size, so the layout's limits hold and the waiting
    // thread is woken.
    dialog.edit(*this, [this](int32_t width, int32_t height) { set_grab_size(width, height); });
}

// ---- SDP file ----

void qvl_keystone2grabber_ipsink::save_sdp_file()
{
    // The name is set together with the session description, so an empty name also means there is
    // nothing to write.
    const std::string session = session_name();
    if (session.empty()) {
        report_not_started();
        return;
    }
    wxFileDialog dialog(the_main_window(), _("Save Session SDP File"), wxString(),
                        wxString::FromUTF8(session) + ".sdp", "*.sdp", wxFD_SAVE);
    if (dialog.ShowModal() == wxID_OK)
        write_sdp_file(dialog.GetPath());
}

bool qvl_keystone2grabber_ipsink::write_sdp_file(const wxString& path)
{
    const std::string text = sdp_text();
    if (text.empty()) {
        report_not_started();
        return false;
    }
    wxString problem;
    if (replace_file(path, text, problem))
        return true;
    QVL_ERROR(wxString::Format(_("Network Grabber \"%s\": the session description could not be saved as "
                                 "\"%s\" (%s). Choose another folder."),
                               get_element_name(), path, problem));
    return false;
}

void qvl_keystone2grabber_ipsink::report_not_started() const
{
    QVL_ERROR(wxString::Format(_("Network Grabber \"%s\": its stream has not started yet, so there is no session "
                                 "description to save. Give the grabber a grab size with \"Open settings dialog\" "
                                 "and try again."),
                               get_element_name()));
}

// ---- Editor ----

void qvl_keystone2grabber_ipsink::on_mouse(qvl_mouseevent& event)
{
    qvl_keystone2grabber::on_mouse(event);
    if (event.state != qvl_mouse::press)
        return;
    select_alone(this);
    if (qvl_keystone2* keystone = qvl_keystone2::of_editor())
        keystone->show_network_grabber_panel();
}

void qvl_keystone2grabber_ipsink::on_linked_value(const qvl_linkmessage& message)
{
    qvl_keystone2grabber::on_linked_value(message);
    if (static_cast<int>(message.state) != qvl_mouse::release)
        return;
    if (message.link_id == link_save_sdp)
        save_sdp_file();
    else if (message.link_id == link_settings)
        define_grab_size();
}

// ---- XML ----

void qvl_keystone2grabber_ipsink::save_xml(TiXmlElement& parent)
{
    save_sized_element(parent, ipsink_element_name);
}

void qvl_keystone2grabber_ipsink::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    // A size from a file passes the same limits as one from the dialog, and setting it is what
    // lets the stream start.
    load_sized_element(element, load_offset, [this](int width, int height) {
        set_grab_size(width, height);
    });
}
