#pragma once
// A small button that shows a triangle against a bar, for stepping forwards.
#include "widgets/qvl_button.h"

class qvl_stepnextbutton : public qvl_button {
public:
    // The face, then a near-black triangle pointing right and a bar after it.
    void draw() override;
};
