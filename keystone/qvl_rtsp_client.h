#pragma once
// The RTSP server's client connection: a connection of the streaming
// library whose session descriptions carry this program's session name,
// information and bandwidth.
#include <gst/rtsp-server/rtsp-server.h>

// A new client connection object.
GstRTSPClient* qvl_rtsp_client_new();
// Writes the program's lines into a session description of the library:
// "Session streamed by Quorvelle", "Quorvelle" and the bandwidth in kbit/s.
void qvl_rtsp_describe_session(GstSDPMessage* sdp);
