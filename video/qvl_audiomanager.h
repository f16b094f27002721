#pragma once
// The audio manager, the program's time source: while no audio output stream
// is open its time is a stopwatch.
#include "app/qvl_singleton.h"

#include <wx/stopwatch.h>

class qvl_audiomanager : public qvl_singleton<qvl_audiomanager> {
public:
    // Milliseconds of the time source, minus the manager's time offset.
    double get_time_ms();
    // The channels of the open output stream; 0 while none is open, and no
    // stream opens yet.
    int channel_count() const { return 0; }

private:
    friend class qvl_singleton<qvl_audiomanager>;
    qvl_audiomanager();
    ~qvl_audiomanager() = default;

    wxStopWatch stopwatch_;
    double time_offset_ = 0.0;
};
