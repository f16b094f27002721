/*
 * Loads an effect pack, a zip file, by writing its pictures to disk and compiling one shader
 * source found inside it. load() runs unpack_and_compile() and keeps the outcome in loaded and
 * failed; a failure is remembered with the file's time and size, so repeated calls do not unpack
 * the same file again. set_path() has to come first, as load() reads the path it stores.
 */
#include "mixer/qvl_fxpack.h"

#include "app/qvl_log.h"

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>

namespace {

const wxString picture_folder_in_pack = "textures";
const wxString source_folder_in_pack = "effects";

// The entry's folder inside the pack and its file name.
void split_entry(const wxZipEntry& entry, wxString& folder, wxString& file)
{
    // For "textures/a.png" the folder is "textures" and the file "a.png"; a deeper
    // "x/textures/a.png" gives "x/textures", which matches neither pack folder.
    const wxFileName name(entry.GetName(wxPATH_UNIX), wxPATH_UNIX);
    folder = name.GetPath(wxPATH_NO_SEPARATOR, wxPATH_UNIX);
    file = name.GetFullName();
}

bool write_stream(wxInputStream& in, const wxString& file_name)
{
    wxFileOutputStream out(file_name);
    if (!out.IsOk())
        return false;
    out.Write(in);
    return out.Close();
}

} // namespace

qvl_fxpack::qvl_fxpack(const wxString& effect_name)
{
    name = effect_name;
}

void qvl_fxpack::set_path(const wxString& path)
{
    pack_path = path;
    if (path.Contains("sys_"))
        load();
}

bool qvl_fxpack::same_file_as_failed_attempt() const
{
    const wxFileName file(pack_path);
    return failed && file.GetModificationTime() == failed_time && file.GetSize() == failed_size;
}

bool qvl_fxpack::load()
{
    if (loaded)
        return true;
    if (same_file_as_failed_attempt())
        return false;
    // Time and size are taken before unpacking, so a pack replaced meanwhile differs from the
    // stored values and the next load() tries again.
    const wxFileName file(pack_path);
    failed_time = file.GetModificationTime();
    failed_size = file.GetSize();
    wxString errors;
    loaded = unpack_and_compile(errors);
    failed = !loaded;
    if (!loaded && !errors.empty())
        QVL_ERROR(errors + pack_path);
    return loaded;
}

bool qvl_fxpack::unpack_and_compile(wxString& errors)
{
    wxFFileInputStream file(pack_path);
    if (!file.IsOk()) {
        QVL_ERROR("No shader source in effect pack " + pack_path);
        return false;
    }
    wxZipInputStream zip(file);
    std::unique_ptr<wxMemoryInputStream> shader_source;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        wxString folder;
        wxString file_name;
        split_entry(*entry, folder, file_name);
        if (entry->IsDir() || !file_name.Contains("."))
            continue;
        if (folder == picture_folder_in_pack && zip.OpenEntry(*entry))
            write_stream(zip, picture_folder() + name + file_name);
        if (folder == source_folder_in_pack && file_name.EndsWith(".qvf") && !shader_source) {
            wxMemoryOutputStream text;
            text.Write(zip);
            // The input stream copies the text, since the buffer ends with this block and
            // compiling waits until the entries have been walked. The first .qvf wins.
            shader_source = std::make_unique<wxMemoryInputStream>(text);
        }
    }
    if (!shader_source) {
        QVL_ERROR("No shader source in effect pack " + pack_path);
        return false;
    }
    return compile_source(*shader_source, errors);
}
