#pragma once
// A choice drawn as a disclosure triangle, with which owners fold a
// sub-panel in and out: pointing down when on, right when off. Owners draw it
// with its box at the origin of a translated and scaled frame.
#include "widgets/qvl_choice.h"

class qvl_openpanelchoice : public qvl_choice {
public:
    void draw() override;
};
