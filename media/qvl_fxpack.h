#pragma once
// An effect from an effect pack: a zip archive holding the shader source
// (effects/NAME.qvf, the first one found) and the pictures it samples
// (textures/NAME.EXT). A pack loads (is unpacked and its source read, which
// tells its parameters) once, and is compiled once, when it is first drawn
// (system packs at the scan); one that failed either is tried again only
// after its file changed (time or size), or when all packs are reloaded.
#include "media/qvl_effectbase.h"

#include <wx/datetime.h>
#include <wx/longlong.h>
#include <wx/stream.h>

#include <string>

class qvl_fxpack : public qvl_effectbase {
public:
    explicit qvl_fxpack(const wxString& effect_name);

    // A path containing "sys_" loads and compiles the pack at once.
    void set_path(const wxString& path);
    const wxString& get_path() const { return pack_path; }
    // Unpacks the pack and reads its source, without OpenGL.
    bool load() override;
    bool is_loaded() const { return loaded; }
    // Compiles and links the loaded source once (reported when it fails).
    bool compile();
    bool is_compiled() const { return compiled; }
    // Whether a pass of the effect was drawn: the renderer makes the code of
    // a program at its first draw.
    bool drawn = false;
    // Writes the pack's pictures into the picture folder and its first
    // shader source into shader_source; false when it holds no source it
    // can read or the archive is damaged (an entry that cannot be read
    // whole). Needs no OpenGL.
    bool unpack(wxInputStream& pack, std::string& shader_source);

private:
    bool unpack_and_read(wxString& errors);
    bool same_file_as_failed_attempt() const;

    wxString pack_path;
    bool loaded = false;
    bool compiled = false;
    bool failed = false;
    wxDateTime failed_time;
    wxULongLong failed_size = 0;
};
