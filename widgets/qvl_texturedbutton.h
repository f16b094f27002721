#pragma once
// A button whose owner supplies an OpenGL texture when it draws it: the
// plain draw shows nothing; draw_texture and draw_bound_texture fill the box
// in the owner's colour, outline it, and show the texture 0.1 units inside.
#include "widgets/qvl_button.h"

#include <GL/glew.h>

class qvl_texturedbutton : public qvl_button {
public:
    void draw() override {}

    // Texture coordinates run from 0 to u across and 0 to v up.
    void draw_texture(GLuint texture, float u, float v);
    // The same with the texture the caller has bound.
    void draw_bound_texture(float u, float v);
};
