#pragma once
// The pixel format of both canvases: double-buffered RGBA with at least 8 bits
// a channel, one auxiliary buffer and a 24-bit depth buffer.
#include <GL/glew.h> // before any other OpenGL header
#include <wx/glcanvas.h>

// The attribute list for the display; drops the auxiliary buffer when the
// display offers no such format.
wxGLAttributes qvl_canvas_attributes();

// A compatibility-profile context (the toolkit draws with the fixed pipeline).
wxGLContextAttrs qvl_context_attributes();
