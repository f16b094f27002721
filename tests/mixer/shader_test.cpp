/*
 * Checks the GLSL text that a track generates from its layers and the report logged when that text
 * fails to compile. Each test builds a mixer, puts layers of a solid clip on track 0 and mixes,
 * since mixing is what regenerates the shader after a layer change. The results are compared as
 * exact strings, so a change of whitespace or statement order in the generator fails here even if
 * the picture stays the same.
 */
#include "tests/mixer/qvl_mixer_test.h"

#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_recorded_log.h"

#include <string>

using namespace qvl_test_colours;

namespace {


class shader_test : public qvl_mixer_test {
protected:
    // Mixes before reading, because the source still describes the earlier layers until a mix has
    // rebuilt it.
    std::string fragment_after_mix()
    {
        update_clips();
        track(0).mix();
        return track(0).fragment_source().utf8_string();
    }
};

// With no layers there are no uniforms and no blend statements: c starts as opaque black and is
// written out unchanged.
const char* const empty_track_source = "\n"
                                       "void main()\n"
                                       "{\n"
                                       "\tvec4 c = vec4(0.0,0.0,0.0,1.0);\n"
                                       "\tgl_FragColor = c;\n"
                                       "}\n"
                                       "\n";

} // namespace

TEST_F(shader_test, layers_in_slots_0_and_3_declare_their_uniforms_and_blend_bottom_first)
{
    build_mixer();
    // Slot 3 is filled before slot 0 on purpose: the expected source still blends L0 first, so the
    // order comes from the slot and not from the order of adding.
    track(0).add_layer(solid_clip(grey), 3)->select_blend_mode(1);
    track(0).add_layer(solid_clip(grey), 0);
    EXPECT_EQ(fragment_after_mix(),
              "\n"
              "uniform sampler2D L0;\n"
              "uniform float opacityL0;\n"
              "uniform sampler2D L3;\n"
              "uniform float opacityL3;\n"
              "void main()\n"
              "{\n"
              "\tvec4 c = vec4(0.0,0.0,0.0,1.0);\n"
              "\tc = vec4(mix(c.rgb, texture2D(L0,gl_TexCoord[0].xy).rgb, opacityL0 * "
              "texture2D(L0,gl_TexCoord[0].xy).a), 1.0);\n"
              "\tc = vec4(c.rgb + texture2D(L3,gl_TexCoord[3].xy).rgb * (opacityL3 * "
              "texture2D(L3,gl_TexCoord[3].xy).a), 1.0);\n"
              "\tgl_FragColor = c;\n"
              "}\n"
              "\n");
    // The vertex source is static and independent of the layers: it passes on all eight texture
    // coordinates although only 0 and 3 are sampled here.
    EXPECT_EQ(qvl_track::vertex_source().utf8_string(),
              "void main(void){\n"
              "gl_Position= gl_ModelViewProjectionMatrix * gl_Vertex;\n"
              "gl_FrontColor = gl_Color;\n"
              "gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\n"
              "gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;\n"
              "gl_TexCoord[2] = gl_TextureMatrix[2] * gl_MultiTexCoord2;\n"
              "gl_TexCoord[3] = gl_TextureMatrix[3] * gl_MultiTexCoord3;\n"
              "gl_TexCoord[4] = gl_TextureMatrix[4] * gl_MultiTexCoord4;\n"
              "gl_TexCoord[5] = gl_TextureMatrix[5] * gl_MultiTexCoord5;\n"
              "gl_TexCoord[6] = gl_TextureMatrix[6] * gl_MultiTexCoord6;\n"
              "gl_TexCoord[7] = gl_TextureMatrix[7] * gl_MultiTexCoord7;\n"
              "} //vertexshader end\n");
}

TEST_F(shader_test, a_track_without_layers_has_only_the_frame_of_the_shader)
{
    build_mixer();
    EXPECT_EQ(fragment_after_mix(), empty_track_source);
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(grey), 2);
    // Proves that the layer changed the source; without this, the last check would also pass if
    // the shader were never rebuilt.
    EXPECT_NE(fragment_after_mix(), empty_track_source);
    track(0).detach_layer(layer);
    EXPECT_EQ(fragment_after_mix(), empty_track_source); // rebuilt after the change
}

TEST_F(shader_test, a_blend_mode_past_the_table_uses_the_last_formula)
{
    build_mixer();
    EXPECT_EQ(manager->blend_names().back(), "Darken");
    // Index 99 yields the min() formula, that of the last entry, Darken, with slot 0 filled into
    // the sampler, coordinate and opacity names.
    EXPECT_EQ(qvl_track::blend_statement(99, 0, "", "", "c").utf8_string(),
              "c = vec4(mix(c.rgb, min(c.rgb, texture2D(L0,gl_TexCoord[0].xy).rgb), opacityL0 * "
              "texture2D(L0,gl_TexCoord[0].xy).a), 1.0);");
    // The Mode list keeps a selection past its items at the last one.
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(grey), 0);
    layer->select_blend_mode(99);
    EXPECT_EQ(layer->blend_mode(), 0);
}

TEST_F(shader_test, a_broken_formula_is_reported_once_with_its_line_from_the_driver_log)
{
    // The first line is not taken as a formula, so blend mode 0 is the broken one. BUFCOL becomes
    // c and LAYCOL the texture lookup of the layer.
    build_mixer("header line\nBUFCOL = LAYCOL * undefined_factor;//Broken\n");
    track(0).add_layer(solid_clip(grey), 0);
    qvl_recorded_log log;
    update_clips();
    track(0).mix();
    // Must stop the test on failure, as the next line reads the first entry.
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string report = log.lines[0].utf8_string();
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(report.rfind("Shader Load Error:\n\n", 0), 0u) << report;
    EXPECT_NE(report.find("in shader qvl_track::compile.fxpack"), std::string::npos) << report;
    EXPECT_NE(report.find("(7)\t\t\tc = texture2D(L0,gl_TexCoord[0].xy) * undefined_factor;\n"), std::string::npos)
        << report;
    track(0).mix(); // no rebuild: no second report
    EXPECT_EQ(log.lines.size(), 1u);
}
