#pragma once
// A small button that shows a plus sign, for adding an entry.
#include "widgets/qvl_button.h"

class qvl_addbutton : public qvl_button {
public:
    // The face, then a near-white plus sign.
    void draw() override;
};
