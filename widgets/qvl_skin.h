#pragma once
// The skin: the user interface's picture atlas, "./skin/default.bmp" below the
// resources folder, loaded once into one OpenGL texture; widgets draw fixed
// rectangles of it. It also loads further pictures of the skin folder through
// the media manager. Main thread only, with the editor's OpenGL context
// current.
//
// Atlas coordinates are whole pixels with the origin at the picture's lower
// left corner (the picture's bottom row is row 0). Every coordinate is
// divided by the atlas width, for x and y alike, so the atlas is square with
// a power-of-two side (512 holds every fixed graphic).
#include "widgets/qvl_skin_picture.h"

#include <GL/glew.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class qvl_skin {
public:
    // Loads the atlas; a missing or unreadable one is reported once and
    // everything draws with texture 0.
    qvl_skin();
    qvl_skin(const qvl_skin&) = delete;
    qvl_skin& operator=(const qvl_skin&) = delete;

    // The atlas rectangle from (x_from, y_from) to (x_to, y_to) in white on
    // the unit square of the current model-view; all GL attributes are kept.
    void draw_atlas_rect(unsigned x_from, unsigned x_to, unsigned y_from, unsigned y_to);

    // The fixed graphics, one atlas rectangle each: the pad with its grip,
    // four strips and five top pieces.
    void draw_pad();
    void draw_bar_a();
    void draw_bar_b();
    void draw_bar_c();
    void draw_bar_d();
    void draw_top_a();
    void draw_top_b();
    void draw_top_c();
    void draw_top_d();
    void draw_top_e();

    // Binds the atlas and sets the texture matrix (the matrix mode stays
    // GL_TEXTURE) so that texture coordinates from -0.5 to 0.5 cover the
    // rectangle, turned by the angle in degrees about its centre.
    void bind_atlas_rect(unsigned x_from, unsigned x_to, unsigned y_from, unsigned y_to,
                         float angle);

    // The picture "./skin/<segment>/<segment>...png" below the resources
    // folder (every segment adds "/" and itself, an empty one too), opened
    // through the media manager and shared with its other users. Texture 0
    // and all sizes 0 when no medium can be made of it.
    static qvl_skin_picture load_picture(const std::vector<wxString>& segments);
    // What opens a picture file for load_picture: the media manager
    // registers it when it is made; without it there is no picture.
    using picture_loader = std::function<qvl_skin_picture(const wxString& path)>;
    static void set_picture_loader(picture_loader loader);

    GLuint texture() const { return texture_; }
    float atlas_size() const { return atlas_size_; }
    bool loaded() const { return loaded_; }

private:
    void load_atlas();
    // Atlas pixels in texture coordinates.
    float units(unsigned pixels) const { return static_cast<float>(pixels) / atlas_size_; }

    GLuint texture_ = 0;
    float atlas_size_ = 1.0f; // the atlas width once loaded
    bool loaded_ = false;
};

// The skin while the object graph holds one, else none.
extern qvl_skin* the_skin;
