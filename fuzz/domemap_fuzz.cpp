// The dome projection correction on picture files of any content: the
// first byte chooses the extension, the rest is a calibration tile that the
// wizard pastes into a map of one tile, and a map that the correction pass
// reads. Tiles and maps that cannot be used are refused.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "keystone/qvl_domecorrection.h"
#include "keystone/qvl_domeprojectionwizard.h"

#include <GL/glew.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const tile_extensions[] = {"png", "bmp"};

// A layout of one cell numbered 01, on a window kept for the run.
wxGrid& one_cell()
{
    static wxGrid* grid = [] {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "layout");
        auto* made = new wxGrid(frame, wxID_ANY);
        made->CreateGrid(1, 1);
        made->SetCellValue(0, 0, "01");
        return made;
    }();
    return *grid;
}

void write(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string& folder = qvl_fuzz_environment();
    static qvl_use<qvl_settings> settings; // one use for the whole run
    const std::string extension = tile_extensions[data[0] % std::size(tile_extensions)];
    std::remove((folder + "/tile_0.png").c_str());
    std::remove((folder + "/tile_0.bmp").c_str());
    write(folder + "/tile_0." + extension, data + 1, size - 1);
    const qvl_freeimage_bitmap header(FreeImage_Load(FreeImage_GetFileType((folder + "/tile_0." + extension).c_str(), 0),
                                                     (folder + "/tile_0." + extension).c_str(), FIF_LOAD_NOPIXELS));
    wxString problem;
    if (header) {
        const qvl_dome_layout layout{&one_cell(), 1, 1, static_cast<int>(FreeImage_GetWidth(header.get())),
                                     static_cast<int>(FreeImage_GetHeight(header.get()))};
        compose_dome_map(wxString::FromUTF8(folder + "/tile_"), layout, problem);
    }
    qvl_fuzz_make_gl_current();
    const wxString maps = qvl_domecorrection::map_folder();
    wxFileName::Mkdir(maps, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    write((maps + qvl_domecorrection::blend_map_name).utf8_string(), data + 1, size - 1);
    GLuint map = qvl_domecorrection::load_dome_map(qvl_domecorrection::blend_map_name);
    if (map)
        glDeleteTextures(1, &map);
    return 0;
}
