#pragma once
// A small button that shows a low line, for shrinking what it sits on.
#include "widgets/qvl_button.h"

class qvl_minimizebutton : public qvl_button {
public:
    // The face, then a near-white line near its bottom edge.
    void draw() override;
};
