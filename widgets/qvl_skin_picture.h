#pragma once
// A picture of the skin folder as the skin hands it out: its texture, its
// size and the part of its power-of-two texture that it covers. No picture:
// texture 0 and every size 0.
#include <GL/glew.h>

struct qvl_skin_picture {
    GLuint texture = 0;
    double width = 0.0;
    double height = 0.0;
    // Width and height divided by the smallest powers of two not below them.
    double u = 0.0;
    double v = 0.0;
};
