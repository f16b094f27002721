#pragma once
// A small button that shows two bars and a triangle, for going back to the first entry.
#include "widgets/qvl_button.h"

class qvl_stepfirstbutton : public qvl_button {
public:
    // The face, then two near-black bars and a triangle pointing left after them.
    void draw() override;
};
