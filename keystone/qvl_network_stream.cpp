/*
 * Sends coded pictures as an RTP multicast without waiting for a client. The constructor builds
 * the session's factory and media in prepare(), sets the media playing in play() and, once both
 * worked, writes the session description in describe(). Data is pulled: appsrc asks through
 * need_data, and push_picture takes one coded picture from the source and pushes it, stamped, into
 * the pipeline. The pipeline's thread uses the object between a take-over and a hand-over, so the
 * constructor hands it over before the pipeline exists and the destructor takes it back after the
 * media is unprepared.
 */
#include "keystone/qvl_network_stream.h"

#include "core/qvl_thread_handover.h"
#include "keystone/qvl_grabber_stream_source.h"
#include "keystone/qvl_rtsp_client.h"

#include <gst/app/gstappsrc.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const char* const stream_pipeline = "( appsrc name=src is-live=true format=time "
                                    "caps=video/mpeg,mpegversion=2,systemstream=false "
                                    "! rtpmpvpay name=pay0 pt=32 )";
const char* const stream_service = "9000";
const uint64_t stream_nanoseconds_per_microsecond = 1000;
// Bytes offered to the encoder at least: a tiny picture codes to more bytes
// than it has pixels (2 x 2: 65 bytes).
const int64_t smallest_picture_space = 65536;
// At most one picture waits in the pipeline: each is the latest grab.
const guint stream_queued_pictures = 1;

// The first IPv4 address of an interface that is up and not the loopback;
// the loopback address when there is none.
std::string stream_host_address()
{
    // Stays the answer when the interfaces cannot be listed or none of them fits.
    std::string found = "127.0.0.1";
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return found;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // An entry may come without an address, so the null check has to stand before the family
        // is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP) ||
            (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
        found = text;
        break;
    }
    freeifaddrs(interfaces);
    return found;
}

} // namespace

// Asks the system for a route by connecting a throwaway UDP socket to the group. A failing
// socket() or connect() leaves the system's text in reason, which is untouched on success.
bool qvl_network_stream::group_reachable(uint16_t port, std::string& reason)
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        reason = std::strerror(errno);
        return false;
    }
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(port);
    inet_pton(AF_INET, multicast_group, &group.sin_addr);
    // Connecting a datagram socket sends nothing: it only looks up the route.
    const bool routed = connect(probe, reinterpret_cast<const sockaddr*>(&group), sizeof group) == 0;
    if (!routed)
        reason = std::strerror(errno);
    // Closed only after the reason is taken, as close() may change errno.
    close(probe);
    return routed;
}

qvl_network_stream::qvl_network_stream(GstRTSPServer& server, const std::string& name, uint16_t port,
                                       Quorvelle_GrabberSource& source, int64_t largest_picture)
    : server_(server), path("/" + name), port_(port), source_(source),
      largest_picture_(std::max(largest_picture, smallest_picture_space)),
      transports(g_ptr_array_new_with_free_func(g_object_unref))
{
    address_ = "rtsp://" + stream_host_address() + ":" + stream_service + path;
    // The pipeline's thread pulls from here on.
    qvl_hand_over(this);
    // play() works on the media that prepare() made, so it runs only when prepare() succeeded. A
    // failure can leave factory, media or appsrc null with started() false, which is why the
    // destructor tests them.
    playing = prepare() && play();
    if (playing)
        describe();
}

qvl_network_stream::~qvl_network_stream()
{
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(&server_);
    // The path goes first, so that no new client finds the factory while the media is being ended.
    gst_rtsp_mount_points_remove_factory(mounts, path.c_str());
    g_object_unref(mounts);
    if (appsrc) {
        // No pull reaches the stream once it is gone.
        g_signal_handlers_disconnect_by_data(appsrc, this);
        gst_object_unref(appsrc);
    }
    if (media) {
        // Stops the transports along with the media, so the array has to live until after this
        // call.
        gst_rtsp_media_set_state(media, GST_STATE_NULL, transports);
        gst_rtsp_media_unprepare(media);
        g_object_unref(media);
    }
    // The pipeline's thread has ended: its last pull is over.
    qvl_take_over(this);
    g_ptr_array_unref(transports);
    if (factory)
        g_object_unref(factory);
}

bool qvl_network_stream::prepare()
{
    factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, stream_pipeline);
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_UDP_MCAST);
    GstRTSPAddressPool* pool = gst_rtsp_address_pool_new();
    // The range holds one address and one port pair, so the pool can give the media nothing but
    // this stream's own: for port 8890 that is 8890 for RTP and 8891 for RTCP.
    gst_rtsp_address_pool_add_range(pool, multicast_group, multicast_group, port_, port_ + 1, multicast_ttl);
    gst_rtsp_media_factory_set_address_pool(factory, pool);
    g_object_unref(pool);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(&server_);
    // The mount points take over the reference they are given; the extra one keeps factory valid
    // until the destructor's own unref.
    gst_rtsp_mount_points_add_factory(mounts, path.c_str(), GST_RTSP_MEDIA_FACTORY(g_object_ref(factory)));
    g_object_unref(mounts);

    GstRTSPUrl* url = nullptr;
    if (gst_rtsp_url_parse(address_.c_str(), &url) != GST_RTSP_OK)
        return false;
    media = gst_rtsp_media_factory_construct(factory, url);
    gst_rtsp_url_free(url);
    if (!media)
        return false;
    GstElement* bin = gst_rtsp_media_get_element(media);
    // The name is the one given in stream_pipeline. The reference returned is held until the
    // destructor.
    appsrc = gst_bin_get_by_name(GST_BIN(bin), "src");
    gst_object_unref(bin);
    if (!appsrc)
        return false;
    gst_app_src_set_max_buffers(GST_APP_SRC(appsrc), stream_queued_pictures);
    // Connected before the media is prepared, so that the first request for data already finds its
    // handler.
    g_signal_connect(appsrc, "need-data", G_CALLBACK(need_data), this);

    GstRTSPThreadPool* threads = gst_rtsp_server_get_thread_pool(&server_);
    GstRTSPThread* thread = gst_rtsp_thread_pool_get_thread(threads, GST_RTSP_THREAD_TYPE_MEDIA, nullptr);
    g_object_unref(threads);
    return thread && gst_rtsp_media_prepare(media, thread);
}

// The stream's multicast destination, taken as if a receiver had asked for
// it, so that the pipeline sends before any receiver connects.
bool qvl_network_stream::play()
{
    GstRTSPStream* stream = gst_rtsp_media_get_stream(media, 0);
    if (!stream)
        return false;
    GstRTSPAddress* reserved = gst_rtsp_stream_reserve_address(stream, multicast_group, port_, 2, multicast_ttl);
    if (!reserved)
        return false;
    // The address handed back is the caller's to free; what counts here is that the reservation
    // succeeded.
    gst_rtsp_address_free(reserved);
    GstRTSPTransport* transport = nullptr;
    gst_rtsp_transport_new(&transport);
    transport->trans = GST_RTSP_TRANS_RTP;
    transport->profile = GST_RTSP_PROFILE_AVP;
    transport->lower_transport = GST_RTSP_LOWER_TRANS_UDP_MCAST;
    transport->destination = g_strdup(multicast_group);
    transport->port.min = port_;
    transport->port.max = port_ + 1;
    transport->ttl = multicast_ttl;
    if (!gst_rtsp_stream_allocate_udp_sockets(stream, G_SOCKET_FAMILY_IPV4, transport, FALSE) ||
        !gst_rtsp_stream_complete_stream(stream, transport) ||
        !gst_rtsp_stream_add_multicast_client_address(stream, multicast_group, port_, port_ + 1,
                                                      G_SOCKET_FAMILY_IPV4)) {
        // No stream transport has taken it over yet, so it is freed by hand.
        gst_rtsp_transport_free(transport);
        return false;
    }
    // The new object owns transport from here on, and the array owns the object through its free
    // function.
    g_ptr_array_add(transports, gst_rtsp_stream_transport_new(stream, transport));
    return gst_rtsp_media_set_state(media, GST_STATE_PLAYING, transports);
}

void qvl_network_stream::describe()
{
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    const std::string host = stream_host_address();
    gst_sdp_message_set_version(message, "0");
    gst_sdp_message_set_origin(message, "-", "1", "1", "IN", "IP4", host.c_str());
    gst_sdp_message_add_time(message, "0", "0", nullptr);
    gst_sdp_message_add_attribute(message, "type", "broadcast");
    gst_sdp_message_add_attribute(message, "control", "*");
    GstSDPInfo info{FALSE, host.c_str()};
    // When this fails, sdp_ stays empty while the stream itself still counts as started.
    if (gst_rtsp_media_setup_sdp(media, message, &info)) {
        qvl_rtsp_describe_session(message);
        // A receiver of the file alone learns the port from it.
        for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i)
            gst_sdp_media_set_port_info(const_cast<GstSDPMedia*>(gst_sdp_message_get_media(message, i)), port_, 1);
        gchar* text = gst_sdp_message_as_text(message);
        sdp_ = text;
        g_free(text);
    }
    gst_sdp_message_free(message);
}

void qvl_network_stream::need_data(GstElement* source_element, guint, gpointer self)
{
    auto* stream = static_cast<qvl_network_stream*>(self);
    qvl_take_over(stream);
    stream->push_picture(source_element);
    qvl_hand_over(stream);
}

// One picture, stamped n x 40 ms.
void qvl_network_stream::push_picture(GstElement* source_element)
{
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(largest_picture_), nullptr);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        if (buffer)
            gst_buffer_unref(buffer);
        return;
    }
    // The source may fill the whole buffer, whose size the constructor raised to
    // smallest_picture_space or more.
    const int64_t coded = source_.pull(map.data, static_cast<int64_t>(map.size));
    gst_buffer_unmap(buffer, &map);
    // No picture came: the buffer is dropped and the count stays, so the next picture that does
    // come takes the stamp this one would have had.
    if (coded <= 0) {
        gst_buffer_unref(buffer);
        return;
    }
    // The source counts in microseconds and GStreamer in nanoseconds: 40000 becomes 40000000, so
    // the fourth picture, with pictures at 3, is stamped 120000000, which is 120 ms.
    const GstClockTime duration = source_.picture_duration() * stream_nanoseconds_per_microsecond * GST_NSECOND;
    // Cuts the buffer from the space offered down to the bytes written; otherwise the unused rest
    // would go out as part of the picture.
    gst_buffer_set_size(buffer, coded);
    GST_BUFFER_PTS(buffer) = pictures * duration;
    GST_BUFFER_DURATION(buffer) = duration;
    ++pictures;
    // The appsrc takes over the buffer, so it is not unreferenced here.
    gst_app_src_push_buffer(GST_APP_SRC(source_element), buffer);
}
