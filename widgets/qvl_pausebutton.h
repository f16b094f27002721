#pragma once
// A small pause button that toggles its paused state on every release and
// on every value of exactly 1, and shows its bars in dark red while paused.
#include "widgets/qvl_button.h"

class qvl_pausebutton : public qvl_button {
public:
    // The button's handling first, so the link target sees the state before
    // the toggle; then a release toggles the paused state.
    void on_mouse(qvl_mouseevent& event) override;
    // Stores and forwards the value as a button does; a stored value of
    // exactly 1 then toggles the paused state.
    void set_value(float value) override;
    // The face, then two bars: dark red while paused, else near-black.
    void draw() override;

    void set_paused(bool value) { paused = value; }
    bool is_paused() const { return paused; }

private:
    bool paused = false;
};
