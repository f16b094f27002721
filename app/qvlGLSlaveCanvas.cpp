/*
 * Paints the output window when a paint event arrives: clears it to black, draws the output
 * stage's texture over it and swaps the buffers. The canvas has a context of its own, so its
 * OpenGL state is separate, while textures come from the shared context and need no copy. Nothing
 * here asks for the next repaint. Key events are passed on to the main canvas.
 */
#include "app/qvlGLSlaveCanvas.h"

#include "app/qvlApp.h"
#include "app/qvlSlaveframe.h"
#include "app/qvl_objectgraph.h"
#include "core/qvl_glattributes.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_system.h"
#include "mixer/qvl_render.h"
#include "video/qvl_audiomanager.h"

#include <GL/glew.h>
#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(qvlGLSlaveCanvas, wxGLCanvas)
    EVT_ERASE_BACKGROUND(qvlGLSlaveCanvas::on_erase_background)
    EVT_KEY_DOWN(qvlGLSlaveCanvas::on_key_down)
    EVT_KEY_UP(qvlGLSlaveCanvas::on_key_up)
    EVT_PAINT(qvlGLSlaveCanvas::on_paint)
wxEND_EVENT_TABLE()

qvlGLSlaveCanvas::qvlGLSlaveCanvas(wxWindow* parent, const wxGLAttributes& attributes,
                                   wxGLContext* shared)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                 "slaveCanvas")
{
    const wxGLContextAttrs context_attributes = qvl_context_attributes();
    context_ = std::make_unique<wxGLContext>(this, shared, &context_attributes);
}

void qvlGLSlaveCanvas::on_paint(wxPaintEvent&)
{
    // A paint handler has to create this even when nothing is drawn, or the system may keep
    // sending paint events for the same region.
    wxPaintDC dc(this);
    if (!SetCurrent(*context_))
        return;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushAttrib(GL_VIEWPORT_BIT);
    glDisable(GL_DEPTH_TEST);
    // Up to a frame counter of 101 the window shows only the cleared black.
    if (frame_counter >= 102)
        draw_output_texture();
    update_vsync([] {
        qvl_use<qvl_audiomanager> time;
        return time->get_time_ms();
    });
    SwapBuffers();
    glPopAttrib();
    // The pushed viewport group does not hold the depth test, so it is switched back on by hand.
    glEnable(GL_DEPTH_TEST);
}

// The used part of the output stage's keystoned texture, stretched over the
// whole window.
void qvlGLSlaveCanvas::draw_output_texture()
{
    // The fallback of 1 shows the whole texture; with u = 0.75 the window's right edge shows the
    // texture at three quarters of its width.
    double u = 1;
    double v = 1;
    if (qvlApp* app = the_app())
        app->render_texcoord_max(u, v);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const wxSize size = GetClientSize();
    glViewport(0, 0, size.x, size.y);
    // Multiplies the current matrix, hence the identity before it; the corners 0 and 1 then span a
    // window of any size.
    glOrtho(0, 1, 0, 1, -1, 1);
    glEnable(GL_TEXTURE_2D);
    if (graph_render)
        graph_render->bind_output_texture(false);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_set_color({1, 1, 1, 1});
    glBegin(GL_POLYGON);
    glTexCoord2d(0, 0);
    glVertex2d(0, 0);
    glTexCoord2d(0, v);
    glVertex2d(0, 1);
    glTexCoord2d(u, v);
    glVertex2d(1, 1);
    glTexCoord2d(u, 0);
    glVertex2d(1, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    // A pop acts on the stack of the current mode, so each matrix needs its mode set first.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Left empty so that the background is not erased before each paint, which would flicker.
void qvlGLSlaveCanvas::on_erase_background(wxEraseEvent&)
{
}

void qvlGLSlaveCanvas::on_key_down(wxKeyEvent& event)
{
    qvl_forward_key_down(event);
}

void qvlGLSlaveCanvas::on_key_up(wxKeyEvent& event)
{
    qvl_forward_key_up(event);
}
