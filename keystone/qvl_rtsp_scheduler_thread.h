#pragma once
// The RTSP server that all network streams of the process share: on
// service "9000", on a thread of its own that runs its event loop for the
// rest of the process. Made by the first stream that starts; when port 9000
// cannot be had the reason goes to standard error and no stream sends.
// Streams get their ports from one counter: the setting base_port under
// /io/rtp (8888) for the first, two more for each further one, never the
// same twice in a run, and never beyond 65535.
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdint>

class c_rtsp_scheduler_thread {
public:
    // The ports of a new stream: RTP on rtp, RTCP one above; rtp is 0 when
    // no pair is left below 65536. The setting base_port is the first RTP
    // port (its range leaves room for the RTCP port above it).
    struct stream_ports {
        uint16_t rtp = 0;
    };

    // A new stream's ports; makes the server on the first call. Any thread.
    static stream_ports create_rtsp_server();
    // The number of the stream on the port: 1 for the first port, 2 for the
    // next and so on.
    static int stream_number(uint16_t port);
    // The port of the first stream.
    static int base_port();
    // The server, or none when it could not be made.
    static GstRTSPServer* server();

private:
    c_rtsp_scheduler_thread() = default;
    static GstRTSPServer* make_server(GMainContext* context);
    static void run(GMainContext* context);
};
