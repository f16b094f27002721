#pragma once
// An invisible widget that exists only to receive values: owners add it as a
// labelled child and link it to themselves, so that receiver addresses,
// routes, input mappings and OSC reach the owner through its label. It draws
// nothing and records no screen rectangle, so it is never a mouse target.
#include "widgets/qvl_widget.h"

class qvl_commandreceiver : public qvl_widget {
public:
    int get_type() const override;
    void draw() override;
};
