#pragma once
// An effect from an effect pack: a zip archive holding the shader source
// (effects/NAME.qvf, the first one found) and the pictures it samples
// (textures/NAME.EXT). A pack loads once; one that failed is tried again only
// after its file changed (time or size), or when all packs are reloaded.
#include "media/qvl_effectbase.h"

#include <wx/datetime.h>
#include <wx/longlong.h>
#include <wx/stream.h>

#include <string>

class qvl_fxpack : public qvl_effectbase {
public:
    explicit qvl_fxpack(const wxString& effect_name);

    // A path containing "sys_" loads the pack at once.
    void set_path(const wxString& path);
    const wxString& get_path() const { return pack_path; }
    bool load() override;
    bool is_loaded() const { return loaded; }
    // Writes the pack's pictures into the picture folder and its first
    // shader source into shader_source; false when it holds no source it
    // can read or the archive is damaged (an entry that cannot be read
    // whole). Needs no OpenGL.
    bool unpack(wxInputStream& pack, std::string& shader_source);

private:
    bool unpack_and_compile(wxString& errors);
    bool same_file_as_failed_attempt() const;

    wxString pack_path;
    bool loaded = false;
    bool failed = false;
    wxDateTime failed_time;
    wxULongLong failed_size = 0;
};
