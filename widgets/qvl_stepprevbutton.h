#pragma once
// A small button that shows a bar and a triangle, for stepping backwards.
#include "widgets/qvl_button.h"

class qvl_stepprevbutton : public qvl_button {
public:
    // The face, then a near-black bar and a triangle pointing left after it.
    void draw() override;
};
