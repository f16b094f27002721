#pragma once
// The OSC manager: receives OSC over UDP on a thread of its own, dispatches
// every received message on the main thread once per frame step, and sends
// the program's own OSC traffic (replies, the live sign, changed values, the
// active track, forwarded input events, the machine time signal). One
// instance; instance() is none until the object graph builds it. Device
// threads read instance() when they post.
//
// Who may talk to it: "/osc/receiving/" "allowed_senders" (see
// qvl_oscsenders). With an empty list every sender is heard, but only this
// machine's loopback senders may have files opened, send packed tracks or
// simulate input events; with a list only its senders are heard at all. A
// path that a sender names must also pass qvl_remotepaths.
#include "core/qvl_clock_stopwatch.h"
#include "core/qvl_ranged_setting.h"
#include "core/qvl_text_setting.h"
#include "io/qvl_oschosts.h"
#include "io/qvl_oscqueue.h"
#include "io/qvl_oscreceived.h"
#include "io/qvl_oscsenders.h"
#include "widgets/qvl_iovalue.h"
#include "widgets/qvl_osclink.h"

#include <oscpack/ip/IpEndpointName.h>
#include <wx/string.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class UdpSocket;
class qvl_iobase;
class qvl_oscthread;
struct qvl_oscmessage;

class qvl_osc : public qvl_osclink {
public:
    // The queue holds at most this many datagrams and bytes; what arrives
    // beyond either is dropped and counted in one log line a second. A frame
    // step dispatches at most dispatch_limit messages (see qvl_oscqueue).
    static constexpr size_t queue_packet_limit = qvl_oscqueue::packet_limit;
    static constexpr size_t queue_byte_limit = qvl_oscqueue::byte_limit;
    static constexpr size_t dispatch_limit = qvl_oscqueue::dispatch_limit;
    // Dropped and refused datagrams are reported at most once in this time.
    static constexpr int64_t drop_report_interval = 1000; // ms
    // Room of the packets the manager builds; a packed track may take up to
    // the largest UDP payload.
    static constexpr size_t packet_room = 8192;
    static constexpr size_t datagram_room = 65507;
    // Published values go in bundles of about this size.
    static constexpr size_t value_bundle_size = 1400;
    static constexpr int64_t livesign_interval = 1000; // ms
    // The time tag "immediately".
    static constexpr uint64_t time_tag_now = 1;

    qvl_osc();
    ~qvl_osc() override;
    qvl_osc(const qvl_osc&) = delete;
    qvl_osc& operator=(const qvl_osc&) = delete;

    // Any thread: the cache compressor and the device threads report through it.
    static qvl_osc* instance() { return instance_.load(); }

    // ---- Receiving ----

    // Whether the receive thread was started (it may have failed since).
    bool receiving() const { return thread_ != nullptr; }
    // Copies a datagram into the queue; any thread. Senders that the
    // allowed list refuses are dropped here, with one info line each.
    void queue_packet(const char* data, size_t size, const IpEndpointName& sender);
    // The frame step: dispatches queued messages in arrival order (clock
    // requests first, at most dispatch_limit, a simulated IO command
    // counting one for each of its items), then sends the live sign, the
    // changed values and the time signal.
    void poll();
    // Handlers take the index of the first argument after a message id.
    // How many messages the one dispatched counts for in the frame step's
    // bound: the items an IO command ran, else one.
    size_t dispatch_message(const qvl_oscreceived& message, const IpEndpointName& sender);
    bool handle_midi(const qvl_oscreceived& message);
    void handle_master(const qvl_oscreceived& message, size_t first);
    // A text OSC line: queued as a message of its own, from the same sender.
    void translate_rs232(const wxString& text, const IpEndpointName& sender);


    // ---- Sending ----

    // Sends a finished packet to an IPv4 address (host order) and port. Any
    // thread.
    void sendCore(const char* packet, size_t size, int port, uint32_t address);
    // To the host's address once it is known (qvl_oschosts), never waiting
    // for a lookup; the origin names where the host comes from in the log.
    void send_to_host(const wxString& host, int port, const char* packet, size_t size, const wxString& origin);
    void send_reply(const char* packet, size_t size) override;
    void send_target(const char* packet, size_t size);
    // To the broadcast host's address as the last frame step (or the
    // construction) knew it. Any thread.
    void send_broadcast(const char* packet, size_t size);
    void send_livesign();
    void send_values();
    bool passes_send_filter(const wxString& name) const;
    wxString get_send_filter();
    void set_send_filter(const wxString& text);
    // An input event a device posted, on the posting thread under the
    // device's mutex: sent to the broadcast host as an IO command while
    // "/osc/broadcast/" "distribute_io_events" is on, unless it came from
    // another machine that way.
    void forward_io_event(const qvl_iobase& device, int key_a, int key_b, qvl_iovalue value);

    // Raised when a track changed: the active track's layers are to be sent.
    // Main thread only.
    bool track_sending() const { return track_sending_; }
    void set_track_sending(bool on) override { track_sending_ = on; }

    // ---- Machine time ----

    void broadcast_time();
    void handle_time_signal(const qvl_oscreceived& message, size_t first, const IpEndpointName& sender);
    void handle_sync(const qvl_oscreceived& message, size_t first, const wxString& message_id);
    // 1 when the sender's machine is the master towards this one (a lower
    // address), -1 when it is a slave, 0 when it is this machine.
    int compare_sender(const IpEndpointName& sender);

private:
    void start_receiving(int port, const wxString& address);
    // One message of a datagram, checked before the reader looks at it; as
    // many messages as it counts for.
    size_t dispatch_element(const char* data, size_t size, const IpEndpointName& sender);
    bool is_gated_off() const;
    size_t route_message(const qvl_oscreceived& message, size_t first, const wxString& message_id,
                         const IpEndpointName& sender);
    void dump_message(const qvl_oscreceived& message, size_t first) const;
    void dispatch_to_widget(const qvl_oscreceived& message, size_t first, const wxString& message_id,
                            const IpEndpointName& sender);
    // The items of the IO command that ran.
    size_t simulate(const wxString& text, const IpEndpointName& sender);
    // Whether the datagram came from a socket this manager sends from (an
    // input event it forwarded, back at this machine); any thread.
    bool is_own_sender(const IpEndpointName& sender);
    bool sender_may_load(const IpEndpointName& sender) const;
    bool admits_dispatched_path(const wxString& path) const override;
    void report_dropped_packets();
    // At most one line a second, naming the sender of the last refused.
    void report_refused_messages();
    void send_track();
    UdpSocket& socket_for(uint32_t address, int port);
    // To the host of "address" under the one path and the port of "port"
    // under the other, read anew for every packet.
    void send_to_configured(const qvl_text_setting& host_setting, const qvl_int_setting& port_setting, const char* packet,
                            size_t size);
    // Main thread: takes the broadcast host's address once it is known.
    void refresh_broadcast_host();

    static inline std::atomic<qvl_osc*> instance_{nullptr};

    wxString send_filter_;
    std::unique_ptr<qvl_oscthread> thread_;
    qvl_oscqueue queue_;
    // Dropped datagrams not yet in the log, and when the log last had some.
    size_t dropped_packets_ = 0;
    std::optional<qvl_clock_stopwatch> last_drop_report_;
    // Messages and bundles refused as malformed, not yet in the log, the
    // sender of the last, and when the log last had some.
    size_t refused_messages_ = 0;
    IpEndpointName last_refused_sender_;
    std::optional<qvl_clock_stopwatch> last_refusal_report_;
    qvl_oscsenders allowed_senders_;
    // Senders outside the allowed list that were reported once.
    std::mutex refused_mutex_;
    std::set<uint32_t> refused_senders_;
    // A socket the manager sends from to one address and port, and the
    // address and port it sends from, as receivers see them.
    struct sending_socket {
        std::unique_ptr<UdpSocket> socket;
        IpEndpointName local;
    };
    std::mutex socket_mutex_;
    std::map<uint32_t, std::map<int, sending_socket>> sockets_;
    std::map<uint32_t, IpEndpointName> senders_;
    // The addresses of the hosts sent to by name.
    qvl_oschosts hosts_;
    // The broadcast host's address (0 while it is not known).
    std::atomic<uint32_t> broadcast_address_{0};
    // Since the live sign was last sent, or the clock last set.
    qvl_clock_stopwatch last_livesign_;
    bool track_sending_ = false;
    std::map<wxString, float> last_sent_;
    // The sender of the message being dispatched; none outside a dispatch.
    const IpEndpointName* dispatching_sender_ = nullptr;
};
