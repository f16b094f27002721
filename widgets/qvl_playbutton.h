#pragma once
// A small play button that toggles its playing state on every release and
// then shows a stop square, unless its owner keeps the play triangle.
#include "widgets/qvl_button.h"

class qvl_playbutton : public qvl_button {
public:
    // A release toggles the playing state before the button's handling, so
    // the link target already sees the new state.
    void on_mouse(qvl_mouseevent& event) override;
    // The face, then in near-black a stop square while playing (unless the
    // play icon is kept), else a play triangle.
    void draw() override;

    void set_playing(bool value) { playing = value; }
    bool is_playing() const { return playing; }
    // Keeps the play triangle while playing.
    void set_aux_flag(bool value) { keep_play_icon = value; }

private:
    bool playing = false;
    bool keep_play_icon = false;
};
