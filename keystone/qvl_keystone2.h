#pragma once
// The keystone editor of the editor's keystone tab. Its surfaces, pivots and
// file format are still to come: until then it is an empty panel without a
// file of its own, so it loads no keystone file and a packed show neither
// writes nor reads one.
#include "widgets/qvl_widget.h"

class qvl_keystone2 : public qvl_widget {
public:
    int get_type() const override { return qvl_kind_keystone2; }
};
