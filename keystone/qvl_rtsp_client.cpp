/*
 * Subclasses the library's RTSP client so that the session descriptions it makes pass through
 * qvl_rtsp_describe_session, which other code can also call on a description of its own.
 */
#include "keystone/qvl_rtsp_client.h"

#include <string>

namespace {

const char* const rtsp_session_name = "Session streamed by Quorvelle";
const char* const rtsp_session_information = "Quorvelle";
// The stream's bit rate, 20971520 bit/s, in kbit/s as the bandwidth line takes it.
const int rtsp_session_kbits = (20971520 + 999) / 1000;

struct QvlRtspClient {
    GstRTSPClient parent;
};

struct QvlRtspClientClass {
    GstRTSPClientClass parent_class;
};

GType qvl_rtsp_client_get_type();

// Defines qvl_rtsp_client_get_type() and the parent class pointer through which the override
// reaches the library's own create_sdp.
G_DEFINE_TYPE(QvlRtspClient, qvl_rtsp_client, GST_TYPE_RTSP_CLIENT)

GstSDPMessage* qvl_rtsp_client_create_sdp(GstRTSPClient* client, GstRTSPMedia* media)
{
    // The parent builds the description; a null from it is passed on untouched.
    GstSDPMessage* sdp = GST_RTSP_CLIENT_CLASS(qvl_rtsp_client_parent_class)->create_sdp(client, media);
    if (sdp)
        qvl_rtsp_describe_session(sdp);
    return sdp;
}

void qvl_rtsp_client_class_init(QvlRtspClientClass* type)
{
    GST_RTSP_CLIENT_CLASS(type)->create_sdp = qvl_rtsp_client_create_sdp;
}

void qvl_rtsp_client_init(QvlRtspClient*) {}

} // namespace

void qvl_rtsp_client_make_class()
{
    g_type_class_ref(qvl_rtsp_client_get_type());
}

GstRTSPClient* qvl_rtsp_client_new()
{
    return GST_RTSP_CLIENT(g_object_new(qvl_rtsp_client_get_type(), nullptr));
}

void qvl_rtsp_describe_session(GstSDPMessage* sdp)
{
    gst_sdp_message_set_session_name(sdp, rtsp_session_name);
    gst_sdp_message_set_information(sdp, rtsp_session_information);
    // The bandwidth lines already there go first, so that exactly one remains: 20971520 bit/s,
    // rounded up to 20972 kbit/s.
    while (gst_sdp_message_bandwidths_len(sdp) > 0)
        gst_sdp_message_remove_bandwidth(sdp, 0);
    gst_sdp_message_add_bandwidth(sdp, "AS", rtsp_session_kbits);
}
