#pragma once
// The textured button that shows the live preview of a layer of the active
// track; the layer manager draws the texture into it.
#include "widgets/qvl_texturedbutton.h"

class qvl_layerpreviewbutton : public qvl_texturedbutton {
public:
    int get_type() const override { return qvl_kind_layerpreviewbutton; }
};
