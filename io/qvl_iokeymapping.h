#pragma once
// Everything a device binds to one key pair: its mapping lines in load
// order, the map facets that show the key, the facets' preview cache and the
// last value an event of the key brought.
#include "io/qvl_iofacetpreview.h"
#include "io/qvl_iomapline.h"

#include <set>
#include <vector>

class qvl_mapfacet;

struct qvl_iokeymapping {
    std::vector<qvl_iomapline> lines;
    std::set<qvl_mapfacet*> facets; // not owned
    std::vector<qvl_iofacetpreview> previews;
    float last_value = 0;
    int key_a = qvl_no_key;
    int key_b = qvl_no_key;
};
