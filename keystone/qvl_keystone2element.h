#pragma once
// A surface of the keystone editor: a warped element, a soft edge or a
// grabber, with its grid of pivots. Surfaces are still to come: for now the
// type names what the keystone editor's lookups answer, and an element has
// no pivots.
#include "widgets/qvl_ptr.h"
#include "widgets/qvl_widget.h"

#include <wx/arrstr.h>

class qvl_keystone2element : public qvl_widget {
public:
    int get_type() const override { return qvl_kind_keystone2element; }

    // The pivot that the five tokens "pivot", "col", c, "row", r from
    // tokens[first] name (c and r from 1); empty when none matches.
    qvl_ptr<qvl_widget> find_pivot(const wxArrayString&, size_t) const { return qvl_ptr<qvl_widget>(); }
};
