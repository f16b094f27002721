#include "media/qvl_fxpack.h"

#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>
#include <string>

namespace {

const wxString picture_folder_in_pack = "textures";
const wxString source_folder_in_pack = "effects";

// The entry's folder inside the pack and its file name.
void split_entry(const wxZipEntry& entry, wxString& folder, wxString& file)
{
    const wxFileName name(entry.GetName(wxPATH_UNIX), wxPATH_UNIX);
    folder = name.GetPath(wxPATH_NO_SEPARATOR, wxPATH_UNIX);
    file = name.GetFullName();
}

// Pack entries are unpacked up to these sizes; a larger one is refused, so
// that a small archive cannot expand into memory or the disk without end.
const wxFileOffset max_source_bytes = wxFileOffset(1) << 20;
const wxFileOffset max_picture_bytes = wxFileOffset(256) << 20;

// Hands the stream's remaining bytes, block by block, to write; false when
// there are more than limit of them.
template <typename Write>
bool copy_limited(wxInputStream& in, wxFileOffset limit, Write write)
{
    char buffer[65536];
    wxFileOffset total = 0;
    while (in.Read(buffer, sizeof buffer).LastRead() > 0) {
        total += static_cast<wxFileOffset>(in.LastRead());
        if (total > limit)
            return false;
        write(buffer, in.LastRead());
    }
    return true;
}

// Whether the archive could not give the entry's bytes as it lists them
// (cut, overwritten, a wrong length or checksum).
bool read_failed(const wxInputStream& in)
{
    return in.GetLastError() == wxSTREAM_READ_ERROR;
}

// Writes the picture entry to the file; false when it could not be read
// whole. A picture over the limit is reported; the partial file is removed.
bool unpack_picture(wxInputStream& in, const wxString& file_name)
{
    wxFileOutputStream out(file_name);
    if (!out.IsOk())
        return true;
    const bool complete = copy_limited(in, max_picture_bytes, [&](const char* bytes, size_t size) {
        out.Write(bytes, size);
    });
    out.Close();
    if (complete && !read_failed(in))
        return true;
    wxRemoveFile(file_name);
    if (!complete)
        QVL_ERROR("A picture in an effect pack is larger than allowed: " + file_name);
    return false;
}

bool read_source(wxInputStream& in, std::string& text)
{
    if (copy_limited(in, max_source_bytes, [&](const char* bytes, size_t size) { text.append(bytes, size); }))
        return true;
    QVL_ERROR("A shader source in an effect pack is larger than allowed");
    return false;
}

} // namespace

qvl_fxpack::qvl_fxpack(const wxString& effect_name)
{
    name = effect_name;
}

void qvl_fxpack::set_path(const wxString& path)
{
    pack_path = path;
    if (path.Contains("sys_") && load())
        compile();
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
    // Packs load while the show plays: what goes wrong goes into the log.
    const qvl_log_only_errors loading;
    const wxFileName file(pack_path);
    failed_time = file.GetModificationTime();
    failed_size = file.GetSize();
    wxString errors;
    loaded = unpack_and_read(errors);
    failed = !loaded;
    if (!loaded && !errors.empty())
        QVL_ERROR(errors + pack_path);
    return loaded;
}

bool qvl_fxpack::compile()
{
    if (compiled || !loaded)
        return compiled;
    compiled = compile_and_link();
    // Tried again only after the pack's file changed, as one that did not read.
    failed = !compiled;
    loaded = compiled;
    return compiled;
}

bool qvl_fxpack::unpack_and_read(wxString& errors)
{
    wxFFileInputStream file(pack_path);
    std::string text;
    if (!file.IsOk() || !unpack(file, text) || text.empty()) {
        QVL_ERROR(wxString::Format(_("The effect pack %s is damaged or holds no shader source. Fetch it again or "
                                     "take it out of the effects folder."),
                                   pack_path));
        return false;
    }
    wxMemoryInputStream shader_source(text.data(), text.size());
    return preprocess(shader_source, errors);
}

bool qvl_fxpack::unpack(wxInputStream& pack, std::string& shader_source)
{
    wxZipInputStream zip(pack);
    bool source_seen = false;
    bool found = false;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        wxString folder;
        wxString file_name;
        split_entry(*entry, folder, file_name);
        if (entry->IsDir() || !file_name.Contains("."))
            continue;
        if (folder == picture_folder_in_pack && zip.OpenEntry(*entry) &&
            !unpack_picture(zip, picture_folder() + name + file_name))
            return false;
        if (folder == source_folder_in_pack && file_name.EndsWith(".qvf") && !source_seen) {
            source_seen = true;
            found = read_source(zip, shader_source) && !read_failed(zip);
        }
    }
    return found && !read_failed(zip);
}
