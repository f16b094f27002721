#pragma once
// The output stage: owns the composite texture of all tracks and the
// keystoned output texture that the output window shows. Both are
// power-of-two textures whose used part is the render size.
#include <GL/glew.h>
#include <wx/string.h>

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

    // The folder screenshots go to (with a trailing separator); empty until
    // the operator chose one.
    const wxString& screenshot_folder() const { return screenshot_folder_; }
    void set_screenshot_folder(const wxString& folder) { screenshot_folder_ = folder; }
    // Asks for a screenshot in the next output pass; an empty name lets the
    // output stage name the file.
    void request_screenshot(const wxString& file_name);
    bool screenshot_requested() const { return screenshot_requested_; }

private:
    wxString screenshot_folder_;
    wxString screenshot_name_;
    bool screenshot_requested_ = false;
    GLuint composite_ = 0;
    GLuint output_ = 0;
};
