#pragma once
// The RTSP server's client connection: a connection of the streaming
// library whose session descriptions carry this program's session name,
// information and bandwidth.
#include <gst/rtsp-server/rtsp-server.h>

// Makes the client connection class, which lives for the rest of the
// process. The server's threads use it afterwards: called before they
// start, it is made before they first look at it.
void qvl_rtsp_client_make_class();
// A new client connection object.
GstRTSPClient* qvl_rtsp_client_new();
// Writes the program's lines into a session description of the library:
// "Session streamed by Quorvelle", "Quorvelle" and the bandwidth in kbit/s.
void qvl_rtsp_describe_session(GstSDPMessage* sdp);
