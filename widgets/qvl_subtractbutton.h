#pragma once
// A small button that shows a minus sign, for removing an entry.
#include "widgets/qvl_button.h"

class qvl_subtractbutton : public qvl_button {
public:
    // The face, then a near-white minus sign.
    void draw() override;
};
