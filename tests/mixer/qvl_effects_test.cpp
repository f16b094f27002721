/*
 * Prepares effect packs on top of the mixer fixture and has an effects manager scan them. SetUp
 * builds the mixer but scans nothing, so a test first writes its packs and then calls scan().
 */
#include "tests/mixer/qvl_effects_test.h"

#include "core/qvl_utils.h"
#include "media/qvl_effectsmanager.h"



const char* const pass_through_source = "uniform sampler2D qvl_tex_plus_0_qvl;\n"
                                        "void main(void)\n{\n"
                                        "    gl_FragColor = texture2D(qvl_tex_plus_0_qvl, gl_TexCoord[0].xy);\n}\n";

void qvl_effects_test::SetUp()
{
    qvl_mixer_test::SetUp();
    build_mixer();
}

void qvl_effects_test::TearDown()
{
    // The effects manager goes first, while the registry, the media manager and the resources
    // folder of the base fixture still exist.
    effects.reset();
    qvl_mixer_test::TearDown();
}

void qvl_effects_test::write_pack(const std::string& file, const std::string& source,
                                  const std::map<std::string, std::string>& pictures)
{
    // The stem is the name up to its last dot: "x.fxpack" gives "x".
    resources->write_user_data("effects/" + file, effect_pack_bytes(file.substr(0, file.rfind('.')), source, pictures));
}

std::string qvl_effects_test::pack_path(const std::string& file) const
{
    return resources->data_folder() + "/effects/" + file;
}

void qvl_effects_test::scan()
{
    // Resetting first destroys the old manager before the new one is constructed; the assignment
    // alone would let both exist for a moment.
    effects.reset();
    effects = std::make_unique<qvl_effectsmanager>();
}

size_t qvl_effects_test::logged(const std::vector<std::string>& lines, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos;
    // A line counts once, however often it contains the text.
    return count;
}

std::vector<wxString> qvl_effects_test::names() const
{
    const wxArrayString& list = effects->effect_names();
    return std::vector<wxString>(list.begin(), list.end());
}
