#pragma once
// A picture of the skin folder as the skin hands it out: its texture, its
// size and the part of its power-of-two texture that it covers.
#include <GL/glew.h>

class qvl_cached_media;

class qvl_skin_picture {
public:
    // No picture: texture 0 and every size 0.
    qvl_skin_picture() = default;

    // The picture of a medium. While the medium still reports a width of 1
    // (its picture not decoded yet) this waits in steps of 10 ms, 100 s at
    // most, then takes the size and asks the medium for its texture.
    explicit qvl_skin_picture(qvl_cached_media& medium);

    GLuint texture = 0;
    double width = 0.0;
    double height = 0.0;
    // Width and height divided by the smallest powers of two not below them.
    double u = 0.0;
    double v = 0.0;
};
