#pragma once
// The network grabber: it sends its region of the output as a live MPEG-2
// stream, 25 pictures a second, by RTP to the multicast group
// 239.255.42.42, announced by the shared RTSP server as
// "rtsp://<this machine>:9000/qvlstream_<n>" (its label once it runs) and
// described by the session description that "Make SDP file" saves.
// Element "Keystone2Grabber_IPSink".
//
// Each grabber has a stream thread: it waits until both sides of the grab
// size are above 0, then sets up the encoder, the source and the session
// and runs until the grabber goes. The stream's picture size is the grab
// size at its start. The main thread hands each grab over to the source.
#include "keystone/qvl_keystone2grabber.h"

#include <wx/event.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class Quorvelle_GrabberSource;
class qvl_keystone2;

class qvl_keystone2grabber_ipsink : public qvl_keystone2grabber {
public:
    enum control_link : int { link_save_sdp = 0, link_settings = 1 };
    // The most streams the network grabbers of one layout send, and the
    // most pixels of their pictures together (one picture of 1920 x 1080):
    // what a machine encodes 25 times a second beside its show.
    static constexpr int most_layout_streams = 16;
    static constexpr int64_t most_layout_pixels = int64_t(1920) * 1080;

    // "Net Grabber" of the layout, grab size 0 x 0; its stream thread starts
    // waiting.
    explicit qvl_keystone2grabber_ipsink(const qvl_keystone2& layout);
    // Ends the stream and waits for its thread.
    ~qvl_keystone2grabber_ipsink() override;

    // The element's handling; a press then selects the grabber alone (Shift
    // held or not) and opens the editor's "Network" page.
    void on_mouse(qvl_mouseevent& event) override;
    // Releases of the page's buttons: "Make SDP file", "Open settings dialog".
    void on_linked_value(const qvl_linkmessage& message) override;
    // Grab of the keystoned output, handed over to the running stream.
    void before_draw_and_render() override;
    // The modal "Network Grabber Settings": grab size (fixed once set) and
    // the region's place.
    void define_grab_size() override;
    // A grab beyond what the layout's network grabbers stream together
    // (most_layout_streams, most_layout_pixels) is reported, naming the
    // keystone file being read, and becomes 0 x 0: its stream does not start.
    void set_grab_size(int32_t width, int32_t height) override;
    // Asks where to save the session description and writes it.
    void save_sdp_file();
    // Writes the session description to the file; false (reported) when
    // the stream has not started or the file cannot be written.
    bool write_sdp_file(const wxString& path);

    void save_xml(TiXmlElement& parent) override;
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;

    // "qvlstream_<n>", empty until the stream runs.
    std::string session_name() const;
    // The session description, empty until the stream runs.
    std::string sdp_text() const;
    // Whether the stream thread has ended (no server, an encoder that
    // refused, or the grabber going).
    bool stream_ended() const;

private:
    void stream_thread();
    void run_stream(uint16_t port);
    bool wait_for_size(int32_t& width, int32_t& height);
    void report_on_main_thread(const std::function<wxString()>& text);
    void report_not_started() const;
    // Why a grab of the size does not fit beside the layout's other network
    // grabbers; empty when it fits.
    wxString layout_refusal(int32_t width, int32_t height) const;

    const qvl_keystone2& layout;
    mutable std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    bool ended = false;
    int32_t wanted_width = 0;
    int32_t wanted_height = 0;
    std::string name;
    std::string sdp;
    Quorvelle_GrabberSource* source = nullptr;
    wxEvtHandler main_thread_events;
    std::thread thread;
};
