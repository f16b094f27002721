#pragma once
// The interval arithmetic of the frame timer: 1000 / framerate milliseconds,
// the fractional millisecond carried over, and measured lag corrected within
// 0.9 to 1.1 times the nominal interval.

class qvl_frame_pacer {
public:
    // The next timer interval in whole milliseconds for the framerate and the
    // measured interval between the last two frames (0: not measured); at
    // least 1.
    int next_interval(int framerate, double last_frame_interval);

    double carry() const { return carry_; }
    double balance() const { return balance_; }

private:
    double carry_ = 0.0;
    double balance_ = 0.0;
};

// A framerate setting of 0 or below counts as 1.
int usable_framerate(int framerate);
