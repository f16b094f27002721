/*
 * Builds effect packs in memory for tests. Pictures are encoded through a temporary PNG file, and
 * the zip is written to a memory stream, so the results are plain byte strings that can be stored
 * as files or map entries.
 */
#include "tests/support/qvl_effect_packs.h"

#include "core/qvl_utils.h"
#include "tests/support/qvl_test_files.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/utils.h>
#include <wx/zipstrm.h>

#include <vector>

const char* const final_effect_source =
    "uniform sampler2D qvl_tex_plus_0_qvl;\n"
    "uniform sampler2D qvl_pic_p_png_qvl;\n"
    "uniform float qvl_vertslider_Gain_0_2_0x5_qvl;\n"
    "uniform vec4 qvl_colorcontrol_Tint_1_0x5_0_1_qvl;\n"
    "void main(void)\n{\n"
    "    vec4 c = texture2D(qvl_tex_plus_0_qvl, gl_TexCoord[0].xy);\n"
    "    vec4 p = texture2D(qvl_pic_p_png_qvl, gl_TexCoord[1].xy);\n"
    "    gl_FragColor = vec4(min(c.rgb * qvl_vertslider_Gain_0_2_0x5_qvl * qvl_colorcontrol_Tint_1_0x5_0_1_qvl.rgb"
    " + 0.25 * p.rgb, 1.0), 1.0);\n}\n";

// The inner scope ends the zip stream before the memory is read: closing it writes the archive's
// central directory, and bytes copied earlier would be no complete archive.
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

// With an odd width the right half gets the extra column: width 5 gives 2 left and 3 right.
std::string two_colour_png(int width, int height, qvl_rgba left, qvl_rgba right)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const qvl_rgba& c = x < width / 2 ? left : right;
            // Red and blue change places for save_png, so orange {200, 100, 40, 255} is passed as
            // 40, 100, 200, 255.
            pixels.insert(pixels.end(), {c[2], c[1], c[0], c[3]});
        }
    }
    const wxString file = wxFileName::CreateTempFileName("qvl_png");
    EXPECT_TRUE(save_png(width, height, pixels.data(), file, 4));
    const std::string bytes = qvl_read_file(file.utf8_string());
    wxRemoveFile(file);
    return bytes;
}

std::string effect_pack_bytes(const std::string& stem, const std::string& source,
                              const std::map<std::string, std::string>& pictures)
{
    std::map<std::string, std::string> entries;
    entries["effects/" + stem + ".qvf"] = source;
    for (const auto& [name, bytes] : pictures)
        entries["textures/" + name] = bytes;
    return zip_bytes(entries);
}
