#pragma once
// "Network Grabber Settings": the stream grabber dialog with the network
// grabber's first values (256 x 256 pixels, a quarter of the output at
// (0.1, 0.1)).
#include "keystone/qvl_dialog_streamgrabber.h"

class qvl_dialog_ipgrabber : public qvl_dialog_streamgrabber {
public:
    explicit qvl_dialog_ipgrabber(wxWindow* parent);
};
