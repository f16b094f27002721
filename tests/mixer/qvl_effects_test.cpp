#include "tests/mixer/qvl_effects_test.h"

#include "app/qvl_utils.h"
#include "mixer/qvl_effectsmanager.h"

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <fstream>
#include <sstream>

const char* const pass_through_source = "uniform sampler2D qvl_tex_plus_0_qvl;\n"
                                        "void main(void)\n{\n"
                                        "    gl_FragColor = texture2D(qvl_tex_plus_0_qvl, gl_TexCoord[0].xy);\n}\n";

std::string zip_bytes(const std::map<std::string, std::string>& entries)
{
    wxMemoryOutputStream memory;
    {
        wxZipOutputStream zip(memory);
        for (const auto& [name, bytes] : entries) {
            zip.PutNextEntry(wxString::FromUTF8(name));
            zip.Write(bytes.data(), bytes.size());
        }
        zip.Close();
    }
    std::string bytes(memory.GetSize(), '\0');
    memory.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

std::string two_colour_png(int width, int height, qvl_rgba left, qvl_rgba right)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const qvl_rgba& c = x < width / 2 ? left : right;
            pixels.insert(pixels.end(), {c[2], c[1], c[0], c[3]});
        }
    }
    const wxString file = wxFileName::CreateTempFileName("qvl_png");
    EXPECT_TRUE(save_png(width, height, pixels.data(), file, 4));
    std::ifstream in(file.utf8_string(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    wxRemoveFile(file);
    return bytes.str();
}

void qvl_effects_test::SetUp()
{
    qvl_mixer_test::SetUp();
    build_mixer();
}

void qvl_effects_test::TearDown()
{
    effects.reset();
    qvl_mixer_test::TearDown();
}

void qvl_effects_test::write_pack(const std::string& file, const std::string& source,
                                  const std::map<std::string, std::string>& pictures)
{
    std::map<std::string, std::string> entries;
    entries["effects/" + file.substr(0, file.rfind('.')) + ".qvf"] = source;
    for (const auto& [name, bytes] : pictures)
        entries["textures/" + name] = bytes;
    resources->write("effects/" + file, zip_bytes(entries));
}

std::string qvl_effects_test::pack_path(const std::string& file) const
{
    return resources->folder() + "/effects/" + file;
}

void qvl_effects_test::scan()
{
    effects.reset();
    effects = std::make_unique<qvl_effectsmanager>();
}

size_t qvl_effects_test::logged(const std::vector<std::string>& lines, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos;
    return count;
}

std::vector<wxString> qvl_effects_test::names() const
{
    const wxArrayString& list = effects->effect_names();
    return std::vector<wxString>(list.begin(), list.end());
}
