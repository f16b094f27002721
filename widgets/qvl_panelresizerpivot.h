#pragma once
// The corner grip of a panel: a single pivot drawn as an invisible 12 x 12
// pixel hit area with a dark red triangle, whose drags reach its link target
// (the panel) with state -1.
#include "widgets/qvl_pivot.h"

class qvl_panelresizerpivot : public qvl_pivot {
public:
    qvl_panelresizerpivot() : qvl_pivot(true) {}

    void on_mouse(qvl_mouseevent& event) override;
    void draw() override;
};
