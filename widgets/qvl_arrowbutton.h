#pragma once
// A small button that shows a triangle pointing up, down, right or left.
#include "widgets/qvl_button.h"

class qvl_arrowbutton : public qvl_button {
public:
    enum : int { up = 0, down = 1, right = 2, left = 3 };

    // The face, then a near-black triangle in the direction; any other
    // direction shows the face alone.
    void draw() override;

    void set_direction(int value) { direction = value; }
    int get_direction() const { return direction; }

private:
    int direction = up;
};
