#pragma once
// A small button that shows two play triangles, for skipping to the next entry.
#include "widgets/qvl_button.h"

class qvl_skiptonextbutton : public qvl_button {
public:
    // The face, then two near-black triangles side by side.
    void draw() override;
};
