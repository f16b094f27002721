#pragma once
// "UVRA Grabber Settings": the stream grabber dialog with the UVRA
// grabber's box label and first values (100 x 18 pixels, the whole output).
#include "keystone/qvl_dialog_streamgrabber.h"

class qvl_dialog_uvragrabber : public qvl_dialog_streamgrabber {
public:
    explicit qvl_dialog_uvragrabber(wxWindow* parent);
};
