/*
 * Takes effect packs from an archive on disk to pixels. A test writes a pack, has the manager scan
 * the effects folder and then calls ensure_loaded or apply, which read the shader source, sort its
 * specially named uniforms into built-ins, samplers and parameters, and compile it. Results are
 * read from the pack's lists, the recorded log or the texture that apply returns. A pack must be
 * on disk before the scan that is to find it, and log recorders start after the scan, so they
 * count what the load itself reports.
 */
#include "tests/mixer/qvl_effects_test.h"

#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "media/qvl_clip.h"
#include "media/qvl_effectsmanager.h"
#include "tests/support/qvl_failing_asserts.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"
#include "widgets/qvl_colorpicker.h"
#include "widgets/qvl_kinds.h"

#include <wx/filename.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

namespace {

// Reads qvl_maxU_qvl, so the combined source compiles just when the declaration in front of it has
// survived the removal of comments.
const std::string main_using_max_u = "void main(void) { gl_FragColor = vec4(qvl_maxU_qvl); }\n";

struct preprocessing_case {
    const char* what;
    std::string source;
    bool loads;
    size_t builtins;
    size_t params;
    const char* logged; // "" for nothing in particular
};

} // namespace

TEST(effect_comments, line_comments_keep_their_line_break_and_a_slash_star_slash_opens_a_comment)
{
    // The line break has to stay: without it B; would join the #define line and become part of the
    // macro.
    EXPECT_EQ(qvl_effectbase::strip_comments("#define A 1 // x\nB;\n"), "#define A 1 \nB;\n");
    // The star that opens the comment cannot also close it, so the slash right after it is comment
    // text and the comment runs on to the next star and slash.
    EXPECT_EQ(qvl_effectbase::strip_comments("a/*/b*/c"), "ac");
    EXPECT_EQ(qvl_effectbase::strip_comments("a/* b */c/* d"), "ac/* d");
    EXPECT_EQ(qvl_effectbase::strip_comments("a // end"), "a ");
    // Block comments go first here: the second slash starts an empty block comment, and once that
    // is cut the first slash meets the third star and opens another one around b. That goes too
    // and leaves ac. Had the line comment been cut first, just a would remain.
    EXPECT_EQ(qvl_effectbase::strip_comments("a//**/* b */c"), "ac"); // the cut joins "/" and "*"
    EXPECT_EQ(qvl_effectbase::strip_comments("a///x\n//\nb"), "a\n\nb");
}

TEST_F(qvl_effects_test, preprocessing_finds_declarations_builtins_parameters_and_reports_what_it_refuses)
{
    // In these rows the number of underscores decides how a name is read. Two, as in
    // qvl_speed_qvl, make a built-in, and an unknown one refuses the pack. A float with six is a
    // control: type, label, three numbers. A vec4 with seven is a colour: type, label, four
    // numbers. Floats with three, four, five or seven stay plain uniforms, neither counted nor
    // refused.
    const preprocessing_case cases[] = {
        {"declaration after a line comment", "// x\nuniform float qvl_maxU_qvl;\n" + main_using_max_u, true, 1, 0, ""},
        {"blank before the semicolon", "uniform float qvl_maxU_qvl ;\n" + main_using_max_u, true, 0, 0, ""},
        {"unknown built-in", "uniform float qvl_speed_qvl;\nvoid main(void) {}\n", false, 0, 0,
         "unknown uniform named speed x"},
        {"three underscores", "uniform float qvl_a_b_qvl;\nvoid main(void) {}\n", true, 0, 0, ""},
        {"four underscores", "uniform float qvl_a_b_c_qvl;\nvoid main(void) {}\n", true, 0, 0, ""},
        {"five underscores", "uniform float qvl_a_b_c_d_qvl;\nvoid main(void) {}\n", true, 0, 0, ""},
        {"seven underscores", "uniform float qvl_a_b_c_d_e_f_qvl;\nvoid main(void) {}\n", true, 0, 0, ""},
        {"slider", "uniform float qvl_vertslider_Max_0_2_0x5_qvl;\nvoid main(void) {}\n", true, 0, 1, ""},
        {"colour", "uniform vec4 qvl_colorcontrol_Tint_1_0x5_0_1_qvl;\nvoid main(void) {}\n", true, 0, 1, ""},
        {"unknown control", "uniform float qvl_knob_Max_0_2_0x5_qvl;\nvoid main(void) {}\n", false, 0, 0,
         "unknown effect widget type (token,fx name) knob,x"},
        {"bad number", "uniform float qvl_vertslider_Max_0_two_0x5_qvl;\nvoid main(void) {}\n", false, 0, 0,
         "ill formatted number (token,fx name) two,x"},
        {"version 130", "#version 130\nvoid main(void) {}\n", false, 0, 0, "effect x could not be loaded"},
        {"missing picture", "uniform sampler2D qvl_pic_q_png_qvl;\nvoid main(void) {}\n", false, 0, 0,
         "corrupt shader missing aux texture xq.png x"},
        {"define with a line comment", "#define G 1.0 // gain\nuniform float qvl_maxU_qvl;\n" + main_using_max_u,
         true, 1, 0, ""},
    };
    for (const preprocessing_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_pack("x.fxpack", c.source);
        scan();
        const qvl_recorded_log log;
        EXPECT_EQ(effects->ensure_loaded("x"), c.loads);
        // The lookup is dereferenced for refused sources too: a failed load leaves the pack known
        // to the manager, with both lists empty.
        const qvl_fxpack& pack = *effects->find("x");
        EXPECT_EQ(pack.get_uniforms().size(), c.builtins);
        EXPECT_EQ(pack.get_params().size(), c.params);
        // A refusal is reported exactly once. In the picture row q_png is read as the file q.png
        // and gets the pack's name in front, hence xq.png in the message.
        if (*c.logged) {
            EXPECT_EQ(logged(log.texts(), c.logged), 1u);
        }
        // This is the message of a failed compile. Refused sources are turned down without it, and
        // accepted ones compile.
        EXPECT_EQ(logged(log.texts(), "Shader Load Error"), 0u);
    }
}

TEST_F(qvl_effects_test, parameters_read_label_range_and_start_with_x_as_decimal_point)
{
    // A GLSL name cannot hold a dot, so 0x5 stands for 0.5. The slider runs from 0 to 2 with a
    // start of 0.5, and the colour is 1, 0.5, 0, 1.
    write_pack("x.fxpack", "uniform float qvl_vertslider_Max_0_2_0x5_qvl;\n"
                           "uniform vec4 qvl_colorcontrol_Tint_1_0x5_0_1_qvl;\n"
                           "void main(void) { gl_FragColor = qvl_colorcontrol_Tint_1_0x5_0_1_qvl * "
                           "qvl_vertslider_Max_0_2_0x5_qvl; }\n");
    scan();
    ASSERT_TRUE(effects->ensure_loaded("x"));
    const std::vector<effect_param>& params = effects->find("x")->get_params();
    ASSERT_EQ(params.size(), 2u);
    // The x is replaced in the label as well, so Max ends in a dot.
    EXPECT_EQ(params[0].label, "Ma.");
    EXPECT_EQ(params[0].kind, qvl_kind_slider);
    EXPECT_DOUBLE_EQ(params[0].values[1], 2.0);
    EXPECT_DOUBLE_EQ(params[0].values[2], 0.5);
    EXPECT_EQ(params[1].kind, qvl_kind_colorpicker);
    EXPECT_DOUBLE_EQ(params[1].values[1], 0.5);
    const qvl_ptr<qvl_clip> consumer = solid_clip({0, 0, 0, 255});
    const qvl_ptr<qvl_widget> slider = effects->param_widget("x", consumer, 0);
    ASSERT_TRUE(slider);
    // The start is a fraction of the range, not a value within it: 0 + 0.5 * (2 - 0) = 1.
    EXPECT_FLOAT_EQ(slider->get_value(), 1.0f);
    std::map<wxString, float> values;
    effects->collect_param_values("/fx/", values, "x", consumer);
    // These keys count from 1 while param_widget counts from 0, so the slider with index 0 appears
    // as /fx/1.
    EXPECT_FLOAT_EQ(values["/fx/1"], 1.0f);
    EXPECT_EQ(effects->param_count("x"), 2);
    // color_param counts colour controls alone: its index 0 is parameter 1 of the pack, and both
    // calls hand out the same widget.
    const qvl_ptr<qvl_widget> colour = effects->color_param("x", consumer, 0);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour, effects->param_widget("x", consumer, 1));
    EXPECT_FLOAT_EQ(dynamic_cast<qvl_colorpicker&>(*colour).get_color().g, 0.5f);
}

TEST_F(qvl_effects_test, samplers_are_sorted_by_their_names_into_frames_history_accumulation_and_pictures)
{
    // The offset comes from the digits in the name: minus_2 gives -2, render_minus_1 gives -1 and
    // accum_buffer_1 gives the buffer's number 1. The list keeps the order of the declarations.
    write_pack("x.fxpack", "uniform sampler2D qvl_tex_minus_2_qvl;\n"
                           "uniform sampler2D qvl_tex_render_minus_1_qvl;\n"
                           "uniform sampler2D qvl_tex_render_plus_0_qvl;\n"
                           "uniform sampler2D qvl_accum_buffer_0_a_qvl;\n"
                           "uniform sampler2D qvl_accum_buffer_1_a_qvl;\n"
                           "void main(void) {}\n");
    scan();
    ASSERT_TRUE(effects->ensure_loaded("x"));
    const qvl_fxpack& pack = *effects->find("x");
    ASSERT_EQ(pack.get_samplers().size(), 5u);
    EXPECT_EQ(pack.get_samplers()[0].offset, -2);
    EXPECT_EQ(pack.get_samplers()[1].offset, -1);
    EXPECT_EQ(pack.get_samplers()[2].offset, 0);
    EXPECT_EQ(pack.get_samplers()[4].offset, 1);
    // One attachment for the picture itself and one for each of the two accumulation buffers.
    EXPECT_EQ(pack.get_draw_buffers(),
              (std::vector<GLenum>{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2}));
    EXPECT_TRUE(effects->uses_several_samplers("x"));
}

TEST_F(qvl_effects_test, the_scan_lists_active_packs_compiles_system_packs_and_reloads_without_duplicates)
{
    // The file name chooses the treatment. A leading underscore switches a pack off, a leading
    // sys_ keeps it out of the listed names, and a pack with sys_ further on is listed but, like
    // the system pack, compiled by the scan. A .zip is taken like an .fxpack, and the scan leaves
    // plain uncompiled.
    write_pack("_blur.fxpack", pass_through_source);
    write_pack("sys_yuv.fxpack", pass_through_source);
    write_pack("my_sys_fx.fxpack", pass_through_source);
    write_pack("plain.zip", pass_through_source);
    scan();
    EXPECT_EQ(names(), (std::vector<wxString>{"my_sys_fx", "plain"}));
    EXPECT_TRUE(effects->find("sys_yuv")->is_loaded());
    EXPECT_TRUE(effects->find("my_sys_fx")->is_loaded());
    EXPECT_FALSE(effects->find("plain")->is_loaded());
    EXPECT_EQ(effects->find("blur"), nullptr);

    // Dropping the underscore switches the pack on. Two reloads follow, since one that added
    // instead of replacing would list names twice.
    ASSERT_TRUE(wxRenameFile(pack_path("_blur.fxpack"), pack_path("blur.fxpack")));
    effects->load_all();
    effects->load_all();
    EXPECT_EQ(names(), (std::vector<wxString>{"blur", "my_sys_fx", "plain"}));

    const qvl_ptr<qvl_clip> consumer = solid_clip({0, 0, 0, 255});
    const GLuint input = acquire_texture(64, 64, texture_tag_kept, texture_kind_plain, GL_RGBA);
    EXPECT_NE(effects->apply(nullptr, input, "sys_yuv", consumer, 64, 64), qvl_effectsmanager::no_value);
    const qvl_recorded_log log;
    // An unknown name is reported on each call, unlike a failed compile, which is reported once.
    EXPECT_EQ(effects->apply(nullptr, input, "nope", consumer, 64, 64), qvl_effectsmanager::no_value);
    EXPECT_EQ(effects->apply(nullptr, input, "nope", consumer, 64, 64), qvl_effectsmanager::no_value);
    EXPECT_EQ(logged(log.texts(), "effect nope does not exist"), 2u);
    // apply leaves its framebuffer bound, so it is released here.
    qvl_framebufferobject::unbind();
}

// Each pass shows what the previous pass wrote into the buffer and writes
// one eighth more. Reading and writing one texture in one draw is undefined
// (llvmpipe happens to get it right), so the texture a pass writes must
// differ from the one the pass before wrote, which it reads.
// The shipped packs are only read: they are copied into the user's effects
// folder, where switching a pack off (renaming it) keeps the shipped copy
// out, and a newer shipped pack replaces the user's copy.
TEST_F(qvl_effects_test, shipped_packs_are_copied_into_the_users_folder_and_never_written)
{
    const std::string shipped_pack = effect_pack_bytes("glow", pass_through_source, {});
    // Both packs go to the shipped folder, and the scan does the copying. One that is shipped with
    // an underscore is not copied at all.
    resources->write("effects/glow.fxpack", shipped_pack);
    resources->write("effects/_hidden.fxpack", shipped_pack);
    scan();
    EXPECT_EQ(names(), (std::vector<wxString>{"glow"}));
    EXPECT_EQ(effects->effects_folder(), wxString::FromUTF8(resources->data_folder() + "/effects/"));
    EXPECT_EQ(qvl_read_file(pack_path("glow.fxpack")), shipped_pack);
    EXPECT_FALSE(wxFileExists(pack_path("_hidden.fxpack")));

    // The scan must recognise _glow.fxpack as the user's copy of glow. If it looked just for
    // glow.fxpack, it would find none and copy the shipped pack in again.
    ASSERT_TRUE(wxRenameFile(pack_path("glow.fxpack"), pack_path("_glow.fxpack")));
    scan();
    EXPECT_TRUE(names().empty()) << "a pack the user switched off stays off";
    EXPECT_FALSE(wxFileExists(pack_path("glow.fxpack")));
    EXPECT_EQ(resources->read("effects/glow.fxpack"), shipped_pack) << "the shipped pack is left as it was";

    ASSERT_TRUE(wxRenameFile(pack_path("_glow.fxpack"), pack_path("glow.fxpack")));
    const std::string newer_pack = effect_pack_bytes("glow", std::string(pass_through_source) + "\n", {});
    // The copy is set back an hour because both files are written within moments, and equal time
    // stamps would leave it open which is newer.
    std::filesystem::last_write_time(pack_path("glow.fxpack"), std::filesystem::file_time_type::clock::now() -
                                                                   std::chrono::hours(1));
    resources->write("effects/glow.fxpack", newer_pack);
    scan();
    EXPECT_EQ(qvl_read_file(pack_path("glow.fxpack")), newer_pack) << "a newer shipped pack replaces the copy";
}

TEST_F(qvl_effects_test, an_accumulation_buffer_hands_each_pass_what_the_previous_one_wrote)
{
    // gl_FragData[0] is the picture that apply returns, and gl_FragData[1] goes into the
    // accumulation buffer. A pass therefore shows the value before its own step is added.
    write_pack("x.fxpack", "uniform sampler2D qvl_accum_buffer_0_a_qvl;\n"
                           "void main(void)\n{\n"
                           "    vec4 previous = texture2D(qvl_accum_buffer_0_a_qvl, gl_TexCoord[0].xy);\n"
                           "    gl_FragData[0] = vec4(previous.rgb, 1.0);\n"
                           "    gl_FragData[1] = vec4(previous.rgb + 0.125, 1.0);\n}\n");
    scan();
    const qvl_ptr<qvl_clip> consumer = solid_clip({0, 0, 0, 255});
    const qvl_ptr<qvl_clip> other = solid_clip({0, 0, 0, 255});
    const GLuint input = acquire_texture(128, 128, texture_tag_kept, texture_kind_plain, GL_RGBA);
    std::vector<GLint> targets;
    const auto pass = [&](const qvl_ptr<qvl_clip>& who) {
        const GLuint output = effects->apply(nullptr, input, "x", who, 128, 128);
        GLint written = 0;
        // Asks which texture this pass wrote as its buffer. The query goes to the bound
        // framebuffer, so it has to come before the unbind.
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &written);
        targets.push_back(written);
        qvl_framebufferobject::unbind();
        int width = 0;
        int height = 0;
        return static_cast<int>(texture_pixels(output, width, height)[static_cast<size_t>(60 * width + 60)][0]);
    };
    const int first = pass(consumer);
    for (int n = 1; n <= 4; ++n) {
        // A step of 0.125 is about 32 of 255, so pass n lies n * 32 above the first, with 2 left
        // for rounding.
        EXPECT_NEAR(pass(consumer) - first, n * 32, 2) << "pass " << n;
        EXPECT_NE(targets[static_cast<size_t>(n)], targets[static_cast<size_t>(n) - 1]) << "pass " << n;
    }
    // The first consumer's buffer has had five steps by now, so a shared one would read about 160
    // above first.
    EXPECT_EQ(pass(other), first) << "every consumer has buffers of its own";
}

TEST_F(qvl_effects_test, a_pack_uses_the_first_source_and_passes_its_input_through)
{
    // The second source paints white, so the pixel below tells which of the two was used.
    resources->write("effects/x.fxpack",
                     zip_bytes({{"effects/a.qvf", pass_through_source},
                                {"effects/b.qvf", "void main(void) { gl_FragColor = vec4(1.0); }\n"}}));
    scan();
    const qvl_ptr<qvl_clip> consumer = solid_clip({0, 0, 0, 255});
    GLuint texture = 0;
    solid_clip({200, 100, 50, 255}, 64, 32)->get_media()->get_texture(texture, nullptr, 0);
    const GLuint output = effects->apply(nullptr, texture, "x", consumer, 64, 32);
    qvl_framebufferobject::unbind();
    int width = 0;
    int height = 0;
    const std::vector<qvl_rgba> pixels = texture_pixels(output, width, height);
    EXPECT_EQ(width, 64);
    EXPECT_TRUE(colours_near({200, 100, 50, 255}, pixels[static_cast<size_t>(10 * width + 10)]));
}

TEST_F(qvl_effects_test, a_pack_that_does_not_compile_fails_once_and_is_tried_again_after_its_file_changed)
{
    write_pack("x.fxpack", "void main(void) { gl_FragColor = nonsense; }\n");
    scan();
    const qvl_ptr<qvl_clip> consumer = solid_clip({0, 0, 0, 255});
    const GLuint input = acquire_texture(64, 64, texture_tag_kept, texture_kind_plain, GL_RGBA);
    {
        const qvl_recorded_log log;
        // Three frames, one message: the failure is remembered, so a broken effect does not fill
        // the log at frame rate.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(effects->apply(nullptr, input, "x", consumer, 64, 64), qvl_effectsmanager::no_value);
        EXPECT_EQ(logged(log.texts(), "Shader Load Error"), 1u);
    }
    // No scan follows: apply itself notices the changed file and loads it again.
    write_pack("x.fxpack", pass_through_source);
    const qvl_recorded_log log;
    EXPECT_NE(effects->apply(nullptr, input, "x", consumer, 64, 64), qvl_effectsmanager::no_value);
    EXPECT_EQ(logged(log.texts(), "Shader Load Error"), 0u);
    qvl_framebufferobject::unbind();
}

TEST_F(qvl_effects_test, packs_with_an_empty_or_oversized_source_are_refused_and_reported)
{
    // The oversized row is a valid shader but for its length: its filler is a line comment of 1 <<
    // 20 = 1048576 characters, and the rest of the source takes it past one megabyte.
    const struct {
        const char* what;
        std::string source;
        const char* logged;
    } cases[] = {
        {"empty", "", "effect x could not be loaded"},
        {"over a megabyte", "// " + std::string(1 << 20, 'x') + "\n" + pass_through_source,
         "A shader source in an effect pack is larger than allowed"},
    };
    const qvl_failing_asserts asserts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_pack("x.fxpack", c.source);
        scan();
        const qvl_recorded_log log;
        EXPECT_FALSE(effects->ensure_loaded("x"));
        EXPECT_EQ(logged(log.texts(), c.logged), 1u);
    }
}

// A pack that cannot be read whole, wherever it is damaged, is refused and
// reported once by its path; none is used with a part of it missing.
TEST_F(qvl_effects_test, damaged_packs_are_refused_and_reported_by_name)
{
    const std::string whole = effect_pack_bytes(
        "x", final_effect_source, {{"p.png", two_colour_png(64, 32, {255, 0, 0, 255}, {0, 0, 255, 255})}});
    // A zip archive stores an entry's name uncompressed in the header in front of its data, so the
    // first match marks the picture entry. The same name in the central directory comes later.
    const size_t picture_entry = whole.find("textures/p.png");
    ASSERT_NE(picture_entry, std::string::npos);
    const auto overwritten = [&](size_t at) {
        std::string bytes = whole;
        for (size_t i = at; i < at + 16 && i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(0xA5 ^ i);
        return bytes;
    };
    // The bytes PK 1 2 are the signature of a central directory entry. Cutting there keeps the
    // entries whole but takes away the table that lists them.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no archive", "this is no zip archive at all"},
        {"cut in the source", whole.substr(0, 60)},
        {"cut in the picture", whole.substr(0, picture_entry + 100)},
        {"cut before the directory", whole.substr(0, whole.find("PK\x01\x02"))},
        {"source overwritten", overwritten(50)},
        {"picture overwritten", overwritten(picture_entry + 80)},
    };
    const std::string report = "The effect pack " + pack_path("x.fxpack") + " is damaged";
    qvl_use<qvl_settings> settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the stored error count back, so that reports of earlier rows are not carried into
        // this one.
        settings->set_int("/stability/", "allerrcount", 0);
        resources->write_user_data("effects/x.fxpack", c.bytes);
        scan();
        const qvl_recorded_log log;
        EXPECT_FALSE(effects->ensure_loaded("x"));
        EXPECT_EQ(logged(log.texts(), report), 1u) << ::testing::PrintToString(log.texts());
    }
}

TEST_F(qvl_effects_test, pack_pictures_unpack_into_a_private_folder_and_forgetting_a_consumer_keeps_the_others)
{
    write_pack("x.fxpack",
               "uniform sampler2D qvl_pic_p_png_qvl;\nuniform float qvl_vertslider_Gain_0_2_0x5_qvl;\n"
               "void main(void) { gl_FragColor = texture2D(qvl_pic_p_png_qvl, gl_TexCoord[0].xy) * "
               "qvl_vertslider_Gain_0_2_0x5_qvl; }\n",
               {{"p.png", two_colour_png(64, 32, {255, 0, 0, 255}, {0, 0, 255, 255})}});
    scan();
    ASSERT_TRUE(effects->ensure_loaded("x"));
    const wxString folder = qvl_effectbase::picture_folder();
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link in the folder's place would not pass
    // with the mode of its target. The mode expected is access for the owner alone.
    ASSERT_EQ(lstat(folder.utf8_string().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The pack's name x goes in front of p.png, which keeps pictures of the same name in two packs
    // apart.
    EXPECT_TRUE(wxFileExists(folder + "xp.png"));
    const qvl_ptr<qvl_clip> first = solid_clip({0, 0, 0, 255});
    const qvl_ptr<qvl_clip> second = solid_clip({0, 0, 0, 255});
    // Parameter widgets are held per consumer. Both consumers need one before the first is
    // forgotten; the second must then get the very same widget back, not a new one at its start
    // value.
    const qvl_ptr<qvl_widget> kept = effects->param_widget("x", second, 0);
    ASSERT_TRUE(effects->param_widget("x", first, 0));
    effects->forget_consumer(first.get());
    EXPECT_EQ(effects->param_widget("x", second, 0), kept);
}
