/*
 * Sets up one RTSP server for the process and deals out port pairs to streams. The first
 * create_rtsp_server() reads the base port, makes the client class and the server, and starts a
 * detached thread that runs the event loop; later calls only deal out ports. The public methods
 * take rtsp_lock() before they touch the shared variables. The server's callbacks leave those
 * variables alone and work on the objects handed to them.
 */
#include "keystone/qvl_rtsp_scheduler_thread.h"

#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "keystone/qvl_rtsp_client.h"

#include <cstdio>
#include <mutex>
#include <thread>

namespace {

const char* const rtsp_service = "9000";
// Seconds after which a silent client's session is given up.
const guint rtsp_session_timeout = 65;
// Seconds between two looks for such sessions.
const guint rtsp_cleanup_interval = 2;
const int rtsp_port_step = 2;

std::mutex& rtsp_lock()
{
    static std::mutex lock;
    return lock;
}

// The server is set up once, by the first stream; the port the next stream
// gets, which may lie beyond the last port.
bool rtsp_set_up = false;
int rtsp_next_port = 0;
int rtsp_base_port = 0;
GstRTSPServer* rtsp_server = nullptr;

// Gives the new client the server's own sessions, mount points and threads. Each getter returns a
// new reference and each setter takes one of its own, hence the three unrefs.
GstRTSPClient* rtsp_create_client(GstRTSPServer* server)
{
    GstRTSPClient* client = qvl_rtsp_client_new();
    GstRTSPSessionPool* sessions = gst_rtsp_server_get_session_pool(server);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    GstRTSPThreadPool* threads = gst_rtsp_server_get_thread_pool(server);
    gst_rtsp_client_set_session_pool(client, sessions);
    gst_rtsp_client_set_mount_points(client, mounts);
    gst_rtsp_client_set_thread_pool(client, threads);
    g_object_unref(sessions);
    g_object_unref(mounts);
    g_object_unref(threads);
    return client;
}

void rtsp_new_session(GstRTSPClient*, GstRTSPSession* session, gpointer)
{
    gst_rtsp_session_set_timeout(session, rtsp_session_timeout);
}

void rtsp_client_connected(GstRTSPServer*, GstRTSPClient* client, gpointer)
{
    g_signal_connect(client, "new-session", G_CALLBACK(rtsp_new_session), nullptr);
}

gboolean rtsp_cleanup_sessions(gpointer server)
{
    GstRTSPSessionPool* sessions = gst_rtsp_server_get_session_pool(GST_RTSP_SERVER(server));
    // Drops the sessions whose timeout has passed; without this regular call they would stay in
    // the pool.
    gst_rtsp_session_pool_cleanup(sessions);
    g_object_unref(sessions);
    return G_SOURCE_CONTINUE;
}

} // namespace

c_rtsp_scheduler_thread::stream_ports c_rtsp_scheduler_thread::create_rtsp_server()
{
    std::lock_guard<std::mutex> hold(rtsp_lock());
    stream_ports ports;
    if (!rtsp_set_up) {
        // Set before the work is done, so a server that could not be made is not tried again.
        rtsp_set_up = true;
        {
            qvl_use<qvl_settings> settings;
            rtsp_base_port = settings->get(qvl_ranges::rtp_base_port);
        }
        rtsp_next_port = rtsp_base_port;
        gst_init(nullptr, nullptr);
        qvl_rtsp_client_make_class();
        // A context of its own keeps the server's sources apart from any loop that runs the
        // default context.
        GMainContext* context = g_main_context_new();
        rtsp_server = make_server(context);
        std::thread(run, context).detach();
    }
    // Past the last port the counter stands still and rtp stays 0, the sign that no pair is left.
    if (rtsp_next_port <= qvl_ranges::rtp_base_port.most) {
        ports.rtp = static_cast<uint16_t>(rtsp_next_port);
        rtsp_next_port += rtsp_port_step;
    }
    return ports;
}

int c_rtsp_scheduler_thread::base_port()
{
    std::lock_guard<std::mutex> hold(rtsp_lock());
    return rtsp_base_port;
}

int c_rtsp_scheduler_thread::stream_number(uint16_t port)
{
    std::lock_guard<std::mutex> hold(rtsp_lock());
    // With base port 8888, port 8892 gives (8892 - 8888) / 2 + 1 = 3.
    return (port - rtsp_base_port) / rtsp_port_step + 1;
}

GstRTSPServer* c_rtsp_scheduler_thread::server()
{
    std::lock_guard<std::mutex> hold(rtsp_lock());
    return rtsp_server;
}

GstRTSPServer* c_rtsp_scheduler_thread::make_server(GMainContext* context)
{
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_service(server, rtsp_service);
    GstRTSPServerClass* type = GST_RTSP_SERVER_GET_CLASS(server);
    // Replaces the function in the library's class structure itself, so it has to be in place
    // before the first connection is accepted.
    type->create_client = rtsp_create_client;
    GError* error = nullptr;
    GSource* source = gst_rtsp_server_create_source(server, nullptr, &error);
    if (!source) {
        std::fprintf(stderr, "Failed to create RTSP server: %s\n", error ? error->message : "unknown reason");
        std::fflush(stderr);
        g_clear_error(&error);
        g_object_unref(server);
        return nullptr;
    }
    g_signal_connect(server, "client-connected", G_CALLBACK(rtsp_client_connected), nullptr);
    // Attaching takes a reference of its own, so this one can be released at once and the context
    // keeps the source alive.
    g_source_attach(source, context);
    g_source_unref(source);
    GSource* cleanup = g_timeout_source_new_seconds(rtsp_cleanup_interval);
    g_source_set_callback(cleanup, rtsp_cleanup_sessions, server, nullptr);
    g_source_attach(cleanup, context);
    g_source_unref(cleanup);
    return server;
}

// The server's event loop, for the rest of the process (also without a
// server: the streams' set-up does not depend on it).
void c_rtsp_scheduler_thread::run(GMainContext* context)
{
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    g_main_loop_run(loop);
}
