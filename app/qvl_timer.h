#pragma once
// The frame timer: re-arms itself at every tick with the paced interval, reads
// the clock, repaints the main canvas and posts the frame event.
#include "core/qvl_frame_pacer.h"

#include <wx/timer.h>

class qvl_timer : public wxTimer {
public:
    void Notify() override;

private:
    qvl_frame_pacer pacer_;
};
