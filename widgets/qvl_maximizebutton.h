#pragma once
// A small button that shows a window frame, for enlarging what it sits on.
#include "widgets/qvl_button.h"

class qvl_maximizebutton : public qvl_button {
public:
    // The face, then a near-white window frame with a thicker top side.
    void draw() override;
};
