#pragma once
// One running network stream: a session "/<name>" of the shared RTSP server
// whose pipeline takes coded MPEG-2 pictures from the source, 25 a second,
// and sends them as RTP (payload type 32) to the multicast group
// 239.255.42.42 on the stream's port and RTCP on the port above, TTL 7. It
// sends from the start, also without any RTSP client, so that receivers of
// a saved session description see it too.
//
// Made and ended on the stream's thread; the pulls run on the pipeline's
// own thread.
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdint>
#include <string>

class Quorvelle_GrabberSource;

class qvl_network_stream {
public:
    static constexpr const char* multicast_group = "239.255.42.42";
    static constexpr int multicast_ttl = 7;

    // Starts the session on the server; started() tells whether it runs.
    qvl_network_stream(GstRTSPServer& server, const std::string& name, uint16_t port, Quorvelle_GrabberSource& source,
                       int64_t largest_picture);
    ~qvl_network_stream();
    qvl_network_stream(const qvl_network_stream&) = delete;
    qvl_network_stream& operator=(const qvl_network_stream&) = delete;

    // Whether this machine has a route to the multicast group; else the
    // system's reason. Without one the stream must not start: the
    // pipeline's sockets could not join the group.
    static bool group_reachable(uint16_t port, std::string& reason);

    bool started() const { return playing; }
    // "rtsp://<address of this machine>:9000/<name>".
    const std::string& address() const { return address_; }
    // The session description as a receiver needs it, UTF-8.
    const std::string& sdp() const { return sdp_; }

private:
    static void need_data(GstElement* source_element, guint length, gpointer self);
    void push_picture(GstElement* source_element);
    bool prepare();
    bool play();
    void describe();

    GstRTSPServer& server_;
    std::string path;
    uint16_t port_;
    Quorvelle_GrabberSource& source_;
    int64_t largest_picture_;
    GstRTSPMediaFactory* factory = nullptr;
    GstRTSPMedia* media = nullptr;
    GstElement* appsrc = nullptr;
    GPtrArray* transports = nullptr;
    uint64_t pictures = 0;
    bool playing = false;
    std::string address_;
    std::string sdp_;
};
