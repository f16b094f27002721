/*
 * Compiles and links a fragment shader and turns a failed link into a readable report. The report
 * takes the shader's info log, extracts the line numbers from it, reads the source back from
 * OpenGL and quotes those lines. Since the source comes from the shader object, callers need not
 * keep their text.
 */
#include "core/qvl_glprogram.h"

#include "core/qvl_log.h"

#include <wx/tokenzr.h>

#include <set>
#include <string>
#include <vector>

namespace {

const GLsizei info_log_limit = 1024;
const GLsizei source_limit = 1048576;

// The whole text as a base-10 integer.
bool read_integer(const wxString& text, long& number)
{
    return !text.empty() && text.ToLong(&number, 10);
}

// The source line (from 1) that one log line names, or 0: the third field
// ("ERROR: 0:n: ...") or, in the other form, the second before its "("
// ("0:n(column): error: ...").
long named_line(const wxString& line)
{
    // The '\0' turns off wxSplit's escape character, so backslashes in the log stay as they are.
    // "ERROR: 0:12: x" splits into "ERROR", " 0", "12" and " x", which gives 12 from the third
    // field.
    const wxArrayString fields = wxSplit(line, ':', '\0');
    long number = 0;
    if (fields.size() > 2 && read_integer(fields[2], number))
        return number;
    long file = 0;
    // "0:12(5): error: x" has "12(5)" as its second field, and the part before the bracket gives
    // 12.
    if (fields.size() > 2 && read_integer(fields[0], file) && read_integer(fields[1].BeforeFirst('('), number))
        return number;
    return 0;
}

std::set<long> named_lines(const wxString& log)
{
    // The set sorts the numbers and drops repeats, so a line with several errors is quoted once.
    std::set<long> lines;
    wxStringTokenizer tokens(log, "\n", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        const long number = named_line(tokens.GetNextToken());
        if (number > 0)
            lines.insert(number);
    }
    return lines;
}

wxString shader_source(GLuint shader)
{
    // Longer sources are cut off at the limit, less the terminating zero.
    std::vector<char> source(source_limit, '\0');
    GLsizei length = 0;
    glGetShaderSource(shader, source_limit, &length, source.data());
    return wxString::FromUTF8(source.data(), static_cast<size_t>(length));
}

wxString quoted_lines(GLuint shader, const std::set<long>& numbers)
{
    const wxString source = shader_source(shader);
    if (source.empty())
        return wxString();
    const wxArrayString lines = wxSplit(source, '\n', '\0');
    wxString quoted;
    for (long number : numbers) {
        if (number <= static_cast<long>(lines.size()))
            quoted << "(" << number << ")\t\t" << lines[static_cast<size_t>(number - 1)] << "\n";
    }
    return quoted;
}

} // namespace

GLuint make_gl_program_with_fragment_shader(const char* source)
{
    const GLuint program = glCreateProgram();
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    // The null length array tells OpenGL that the source ends at its terminating zero.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glLinkProgram(program);
    // Compilation needs no check of its own, because a shader that failed to compile also makes
    // the link fail.
    report_shader_compile_error("make_gl_program_with_fragment_shader:", program, shader);
    return program;
}

void report_shader_compile_error(const wxString& name, GLuint program, GLuint shader)
{
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return;
    char info[info_log_limit] = {};
    GLsizei length = 0;
    glGetShaderInfoLog(shader, info_log_limit, &length, info);
    const wxString log = wxString::FromUTF8(info, static_cast<size_t>(length));
    wxString report;
    report << "Shader Load Error:\n\n" << log << "\n\nin shader " << name << ".fxpack\n\n---------------------\n\n";
    // Upper case makes the test match both "ERROR:" and "error:".
    if (log.Upper().Contains("ERROR"))
        report << quoted_lines(shader, named_lines(log));
    QVL_ERROR(report);
}
