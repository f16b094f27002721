/*
 * Both tests build a program from fragment shader source and look at what was logged meanwhile:
 * nothing for a good source, one report for a broken one. The good program also draws, and a pixel
 * read back proves that its shader ran. Even the broken source yields a program name other than 0,
 * so both tests delete theirs.
 */
#include "tests/support/qvl_gl_test.h"

#include "core/qvl_glprogram.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"

#include <string>

using namespace qvl_test_colours;

namespace {


// Line 3 assigns a float to a vec4: Mesa reports "0:3(...): error: ...".
const char* const broken_source = "void main()\n"
                                  "{\n"
                                  "\tgl_FragColor = 1.0 + undefined_name;\n"
                                  "}\n";

} // namespace

TEST_F(qvl_gl_test, a_fragment_program_that_links_draws_and_reports_nothing)
{
    qvl_temp_resources resources;
    qvl_recorded_log log;
    const GLuint program = make_gl_program_with_fragment_shader("void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    EXPECT_TRUE(log.lines.empty());
    qvl_offscreen_target target(4, 4);
    target.bind();
    glUseProgram(program);
    glRectf(-1, -1, 1, 1);
    glUseProgram(0);
    EXPECT_EQ(target.pixel(2, 2), green);
    glDeleteProgram(program);
}

TEST_F(qvl_gl_test, a_broken_fragment_program_is_reported_once_with_its_failing_line)
{
    qvl_temp_resources resources;
    qvl_recorded_log log;
    const GLuint program = make_gl_program_with_fragment_shader(broken_source);
    EXPECT_NE(program, 0u);
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string report = log.lines[0].utf8_string();
    // rfind with start position 0 can match only at the very beginning, so the report has to open
    // with this heading.
    EXPECT_EQ(report.rfind("Shader Load Error:\n\n", 0), 0u) << report;
    EXPECT_NE(report.find("\n\nin shader make_gl_program_with_fragment_shader:.fxpack\n\n---------------------\n\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("(3)\t\t\tgl_FragColor = 1.0 + undefined_name;\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("(1)\t\t"), std::string::npos) << report;
    glDeleteProgram(program);
}
