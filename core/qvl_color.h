#pragma once
// An RGBA colour of four floats, nominally 0 to 1, as the drawing code passes
// it to OpenGL, and how well two colours stand apart.
#include <algorithm>
#include <cmath>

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

// The relative luminance of the colour's red, green and blue (sRGB), 0 to 1.
inline double qvl_relative_luminance(const qvl_color& c)
{
    const auto linear = [](float channel) {
        const double v = std::clamp(static_cast<double>(channel), 0.0, 1.0);
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
inline double qvl_contrast(const qvl_color& a, const qvl_color& b)
{
    const double la = qvl_relative_luminance(a);
    const double lb = qvl_relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
