#pragma once
// One animation state of a keystone pivot: its offset from its element and
// its colour.
struct keystone_pivot_animateable {
    double transX = 0;
    double transY = 0;
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};
