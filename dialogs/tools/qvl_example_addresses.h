#pragma once
// The example receiver addresses that the boxes asking for a receiver offer
// to pick from (the event map's receiver box, the mouse-wheel target box):
// one fixed list, the same everywhere. The entries "--------" separate groups
// and can be picked like the others; every other entry is a receiver address
// of the program.
#include <wx/arrstr.h>

// The 90 entries, in their order.
wxArrayString qvl_example_addresses();
