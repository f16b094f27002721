#pragma once
// A pause of the main canvas's drawing while the main thread does a long
// operation or waits for the operator: the frame step and the paint do
// nothing while any pause is in force. Pauses nest; each one ends with its
// scope, however the scope ends.
class qvl_drawing_pause {
public:
    qvl_drawing_pause();
    ~qvl_drawing_pause();
    qvl_drawing_pause(const qvl_drawing_pause&) = delete;
    qvl_drawing_pause& operator=(const qvl_drawing_pause&) = delete;
};
