#pragma once
// Building GLSL programs and reporting the ones that fail to link.
#include <GL/glew.h>

#include <wx/string.h>

// A program of the one fragment shader, linked; a failure is reported
// (report_shader_compile_error) and the program returned all the same. The
// shader object stays attached.
GLuint make_gl_program_with_fragment_shader(const char* source);

// Nothing when the program linked. Otherwise one error report: "Shader Load
// Error:", the shader's info log, the name, and every source line that the
// log names as "(n)\t\t" + line. Both log forms are read: "ERROR: 0:n: ..."
// and "0:n(column): error: ...".
void report_shader_compile_error(const wxString& name, GLuint program, GLuint shader);
