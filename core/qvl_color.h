#pragma once
// An RGBA colour of four floats, nominally 0 to 1, as the drawing code passes
// it to OpenGL.

struct qvl_color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

inline bool operator==(const qvl_color& left, const qvl_color& right)
{
    return left.r == right.r && left.g == right.g && left.b == right.b && left.a == right.a;
}

inline bool operator!=(const qvl_color& left, const qvl_color& right)
{
    return !(left == right);
}
