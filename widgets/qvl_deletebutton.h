#pragma once
// A small button that shows a cross, for deleting what it sits on.
#include "widgets/qvl_button.h"

class qvl_deletebutton : public qvl_button {
public:
    // The face, then a near-white cross of smoothed lines.
    void draw() override;
};
