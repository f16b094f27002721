#pragma once
// The output stage: owns the composite texture of all tracks and the
// keystoned output texture that the output window shows. Both are
// power-of-two textures whose used part is the render size.
#include <GL/glew.h>

class qvl_render {
public:
    // Needs the main OpenGL context current.
    qvl_render();
    ~qvl_render();
    qvl_render(const qvl_render&) = delete;
    qvl_render& operator=(const qvl_render&) = delete;

    // Binds the composite (true) or the keystoned output texture (false) on
    // the current texture unit.
    void bind_output_texture(bool composite) const;
    GLuint output_texture(bool composite) const { return composite ? composite_ : output_; }

private:
    GLuint composite_ = 0;
    GLuint output_ = 0;
};
