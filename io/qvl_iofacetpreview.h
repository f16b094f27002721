#pragma once
// A picture that a map facet shows for one receiver of its key: a GL texture
// and the used fraction of it in each direction.
struct qvl_iofacetpreview {
    unsigned int texture = 0;
    double width = 1;
    double height = 1;
};
