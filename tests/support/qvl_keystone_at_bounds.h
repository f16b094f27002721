#pragma once
// A keystone layout at its bounds, grown in the editor as the operator grows
// it (the functions its pages and dialogs call, their dialogs answered),
// each step tried once more at its bound: DMX grabbers and surfaces up to
// the surfaces' count, their pivots up to the pivots' count, grades up to
// the mesh cells', every pivot in the animation set with both of its
// states, long names, and then the grabbers' fixtures, a universe each, as
// far as the layout takes them (its file's elements and attributes are
// bound too). Runs in the program (qvl_run_app) on the editor's layout.
#include <functional>
#include <string>

class qvl_keystone2;
class qvl_keystone2grabber_dmx;

// Called with whether what the step expects holds, and what went wrong when
// it does not.
using qvl_growth_check = std::function<void(bool holds, const std::string& note)>;

// A DMX grabber made as the editor's "Create" makes it (its transfer type
// "DMX"), its fixture defined in "Define Fixture" as one pixel of its
// colours; none when Create made none.
qvl_keystone2grabber_dmx* qvl_add_dmx_grabber(qvl_keystone2& keystone);

// Grows the layout; returns what it holds ("256 surfaces, ...").
std::string qvl_grow_keystone_to_bounds(qvl_keystone2& keystone, const qvl_growth_check& check);
