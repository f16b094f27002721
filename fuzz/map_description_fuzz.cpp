// Device map descriptions of any content beside a valid picture: the map
// either reports the description and builds no facets, or builds at most one
// facet per "face" element, each bound to the map's device.
#include "core/qvl_freeimage.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomapskin.h"
#include "io/qvl_iomidi.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/filename.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int fuzz_picture_side = 64;

// Runs once, ahead of the first input. The three device pointers stay set for the whole run,
// because the check on each facet compares against them.
void prepare_devices(const std::string& folder)
{
    qvl_fuzz_make_gl_current();
    qvl_widgetregistry::create();
    the_keyboard_device = new qvl_iokeyboard;
    the_midi_device = new qvl_iomidi;
    the_dmx_device = new qvl_iodmx;
    wxFileName::Mkdir(wxString::FromUTF8(folder + "/skin"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    FIBITMAP* picture = FreeImage_Allocate(fuzz_picture_side, fuzz_picture_side, 32);
    if (!FreeImage_Save(FIF_PNG, picture, (folder + "/skin/fuzzmap.png").c_str()))
        std::abort();
    FreeImage_Unload(picture);
}

// Upper bound for the facets: counts only direct children of the root named "face", not nested
// ones. A document that fails to parse gives 0, even if some faces were read before the error, so
// the map must then hold no facets.
size_t face_count(const std::string& path)
{
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str()) || !document.RootElement())
        return 0;
    size_t faces = 0;
    for (const TiXmlElement* face = document.RootElement()->FirstChildElement("face"); face;
         face = face->NextSiblingElement("face"))
        ++faces;
    return faces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = qvl_fuzz_environment();
    // The comma expression gives the static a value to hold, so the devices and the picture are
    // made on the first input only.
    static const bool prepared = (prepare_devices(folder), true);
    (void)prepared;
    const std::string path = folder + "/skin/fuzzmap.xml";
    // The temporary stream closes at the end of this statement, so the description is written out
    // before the map is built.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                static_cast<std::streamsize>(size));
    const qvl_iomapskin map("fuzzmap");
    // The texture must exist even when the description is refused. With two faces in the file,
    // three facets abort.
    if (map.texture() == 0 || map.facets().size() > face_count(path))
        std::abort();
    for (const auto& facet : map.facets()) {
        const qvl_iobase* device = facet->device();
        if (device != the_keyboard_device && device != the_midi_device && device != the_dmx_device)
            std::abort();
    }
    return 0;
}
