/*
 * Finds, opens and registers media under a name or path, and keeps the memory for their frames and
 * textures near a budget. A request first searches the registry; on a miss the kind is detected,
 * an object is made and opened, and the result enters the registry and the sorted name lists.
 * update() passes finished compression on to the media and runs their per-frame work, while
 * housekeeping() compares memory in use with the budget and releases buffers, textures and chunks.
 * Searches, insertions and snapshots of the registry hold media_mutex, and the lists of loaded
 * chunks are touched under chunk_mutex. The two worker threads must end before chunks and media
 * go.
 */
#include "media/qvl_mediamanager.h"

#include "core/qvl_bufferpool.h"
#include "core/qvl_dialog_folder.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_picture_work_budget.h"
#include "core/qvl_resources.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_show_file.h"
#include "core/qvl_step_cause.h"
#include "media/qvl_cachechunk.h"
#include "media/qvl_cached_pic.h"
#include "media/qvl_cached_swf.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_cachedpicturefolder.h"
#include "media/qvl_cachedtext.h"
#include "media/qvl_clip.h"
#include "media/qvl_clip_host.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_queueingcacheloader.h"
#include "media/qvl_skin_picture_loader.h"
#include "media/qvl_video_media.h"
#include "platform/qvl_swfdefinition.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_skin.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

#include "core/qvl_freeimage.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

// Set early in the constructor and cleared as the destructor's last step, so it is null before and
// after the manager's life.
qvl_mediamanager* the_media_manager = nullptr;

namespace {

// Levels count halves of the budget: 2 means the budget is used up, 4 means twice the budget or
// more.
const int memory_level_max = 4;
// Both workers run below wxWidgets' default priority of 50 on its scale of 0 to 100, the loader
// ahead of the compressor.
const int compressor_priority = 10;
const int loader_priority = 20;
const int64_t housekeeping_interval_ms = 1000;
const int64_t buffer_pool_age_ms = 3000;
// A free texture nobody took again for as long goes, as pool buffers do: a
// load that gave back a picture of many megabytes leaves none of it behind.
const int64_t free_texture_age_ms = buffer_pool_age_ms;
// The kind of the open dialog, whose last chosen file is remembered.
const char* const open_media_folder_key = "lastopenmedia";
// The default clip's file name, in the footage folder.
const char* const default_clip_file = "WalkingMan_Outline_Loop_.avi";

// The memory the system can give without swapping (MemAvailable), in bytes;
// 0 when it cannot be read.
int64_t free_system_memory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    int64_t kilobytes = 0;
    // Takes the label and the number of a line such as "MemAvailable: 2048 kB", which gives 2048 *
    // 1024 = 2097152 bytes. A file that does not open ends the loop at the first read.
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:")
            return kilobytes * 1024;
        // Drops the unit and the line end, else "kB" would be read as the next label and the
        // number after it would fail.
        meminfo.ignore(256, '\n');
    }
    return 0;
}

void make_black_texture()
{
    black_texture = acquire_texture(1, 1, texture_tag_kept, texture_kind_plain, GL_RGB);
    const unsigned char black[3] = {0, 0, 0};
    glBindTexture(GL_TEXTURE_2D, black_texture);
    // A row here is 3 bytes long, while the default alignment of 4 describes rows padded to a
    // multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, black);
    // Pixel store settings belong to the context, so the default of 4 is put back for later
    // uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// The priority is set between Create() and Run(), so the thread has it from its first instruction.
// The caller owns the object and hands it to stop_thread().
template <class T>
T* start_thread(int priority)
{
    T* thread = new T;
    thread->Create();
    thread->SetPriority(priority);
    thread->Run();
    return thread;
}

// Takes the pointer by reference and clears it, so a second call does nothing and code that tests
// the pointer sees that the thread is gone.
template <class T>
void stop_thread(T*& thread)
{
    if (!thread)
        return;
    thread->Delete();
    delete thread;
    thread = nullptr;
}

// A name without a dot is returned whole, so a bare "swf" counts as the extension swf.
wxString extension_of(const wxString& path)
{
    return path.Contains(".") ? path.AfterLast('.') : path;
}

// Whether the image library reads files of the extension.
bool image_library_knows(const wxString& extension)
{
    for (int i = 0; i < FreeImage_GetFIFCount(); ++i) {
        const FREE_IMAGE_FORMAT format = FREE_IMAGE_FORMAT(i);
        // The library answers -1 for a format it does not know, which a plain truth test would
        // take for enabled.
        if (FreeImage_IsPluginEnabled(format) != TRUE)
            continue;
        if (extension.IsSameAs(FreeImage_GetFormatFromFIF(format), false))
            return true;
        // The format's name alone is not enough: "jpg" differs from the name "JPEG" but stands in
        // that format's comma-separated list. Case is ignored in both comparisons.
        wxStringTokenizer extensions(FreeImage_GetFIFExtensionList(format), ",");
        while (extensions.HasMoreTokens())
            if (extension.IsSameAs(extensions.GetNextToken(), false))
                return true;
    }
    return false;
}

// Inserts the key behind the names that sort before it or with it: the list
// stays sorted by name, and a patch of many media does not sort it again for
// each.
void add_sorted(wxArrayString& list, const wxString& key)
{
    // The binary search needs a list already ordered by this same comparison. A key that is
    // already present goes in a second time, so callers must add each medium once.
    const auto at = std::upper_bound(list.begin(), list.end(), key, [](const wxString& a, const wxString& b) {
        return compare_media_names(a, b) < 0;
    });
    list.Insert(key, size_t(at - list.begin()));
}

} // namespace

// The flag is ignored: whatever the player reports is logged at info level.
void swf_log_callback(bool, const char* text)
{
    QVL_INFO(wxString("gameswf: ") + wxString::FromUTF8(text));
}

FILE* swf_file_opener(const char* path)
{
    return qvl_show_file(wxString::FromUTF8(path)).stream();
}

// Gives the form used as registry key, so that different spellings of one file meet in one entry:
// "/a/b/../c.png" becomes "/a/c.png". Relative names are resolved against the current directory.
// Case is kept, so names that differ only in case stay separate keys.
wxString normalised_path(const wxString& name)
{
    wxFileName file(name);
    file.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE |
                   wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT);
    return file.GetFullPath();
}

// Compares without folder, extension and case: "a/Sky.png" and "b/sky.avi" give 0. A result of 0
// therefore means equal places in a sorted list, not the same medium.
int compare_media_names(const wxString& a, const wxString& b)
{
    return wxFileName(a).GetName().Lower().compare(wxFileName(b).GetName().Lower());
}

// A format may have several separators; the first is the usual one, a backslash for DOS paths,
// which accept a slash too.
wxChar get_path_separator(int path_format)
{
    return wxFileName::GetPathSeparators(wxPathFormat(path_format))[0];
}

// One device name opens without a look at the settings. Any other needs a stored state, since the
// default for a missing one is not to open.
bool live_device_is_set_to_open(const wxString& name)
{
    if (name == "Quorvelle_01")
        return true;
    qvl_use<qvl_settings> settings;
    return settings->get_string("/media/live/" + qvl_settings::make_key(name), "opening_state",
                                _("do not open")) == _("open");
}

// With "ignoreunknown" on, which is the default, a device must be set to open. With it off, the
// device's own state is not asked at all.
bool should_open_live_device(const wxString& name)
{
    qvl_use<qvl_settings> settings;
    if (settings->get_bool("/media/live/", "ignoreunknown", true))
        return live_device_is_set_to_open(name);
    return true;
}

qvl_mediamanager::qvl_mediamanager() : free_memory_at_start(free_system_memory())
{
    qvl_use<qvl_settings> settings;
    the_media_manager = this;
    qvl_skin::set_picture_loader(load_skin_picture);
    // The textures are freed before the black one is taken; in the other order black_texture would
    // name a freed texture.
    free_all_textures();
    make_black_texture();
    compressor = start_thread<qvl_compressthread>(compressor_priority);
    loader = start_thread<qvl_queueingcacheloader>(loader_priority);
    // A menu-like entry rather than a registered medium; open_new_text() passes the same label
    // when it asks for the text.
    text_media.Add(_("New .."));
    swf_register_file_opener(swf_file_opener);
    swf_set_log_callback(swf_log_callback);
    open_jitter_bridges();
    if (settings->get_bool("/media/live/", "open", true))
        open_live_devices();
}

// The configured channels of the jitter bridge, from channel 0 on; those
// that open are live media.
void qvl_mediamanager::open_jitter_bridges()
{
    const int channels = qvl_use<qvl_settings>()->get(qvl_ranges::jitter_bridges);
    for (int channel = 0; channel < channels; ++channel) {
        std::unique_ptr<qvl_cached_media> medium = make_medium(media_kind_jitter, wxString());
        if (!medium->open(wxString::Format("%d", channel)))
            continue;
        // The name is read after open() and before the medium is moved into the registry, since
        // the pointer is empty from then on.
        const wxString key = normalised_path(medium->file_name);
        add_sorted(all_media, key);
        add_sorted(live_media, key);
        register_medium(key, std::move(medium));
    }
}

// Every listed live source whose settings say so, then the program's own output.
void qvl_mediamanager::open_live_devices()
{
    const qvl_video_media* video = qvl_video_media::registered();
    if (!video)
        return;
    video->list_live_devices(live_devices);
    for (const wxString& device : live_devices)
        if (should_open_live_device(device))
            open_live_device(device);
    // The program's own output is opened without asking should_open_live_device().
    open_live_device(video->virtual_device());
}

// Returns true also for a device that is registered already, so calling it again does no harm.
// Lists and registry change only after open() succeeded, so a refused device leaves no trace in
// them.
bool qvl_mediamanager::open_live_device(const wxString& name)
{
    if (find_medium(name, normalised_path(name)))
        return true;
    // An exception from one device ends here, so the loop in open_live_devices() goes on to the
    // next and the constructor completes.
    try {
        std::unique_ptr<qvl_cached_media> medium = make_medium(media_kind_live, name);
        if (!medium)
            return false;
        if (!medium->open(name)) {
            QVL_ERROR(wxString::Format("not opening %s ", name) +
                      (medium->error_text.empty() ? wxString() : " / " + medium->error_text));
            return false;
        }
        const wxString key = normalised_path(medium->file_name);
        add_sorted(all_media, key);
        add_sorted(live_media, key);
        register_medium(key, std::move(medium));
        return true;
    } catch (...) {
        QVL_ERROR("Serious problems opening live device " + name);
        return false;
    }
}

// The order matters: the worker threads stop first, then the chunks are released while their media
// still exist, then the media go, and the textures follow once no medium is left. The global
// pointer is cleared last, so destructors that run before can still reach the manager.
qvl_mediamanager::~qvl_mediamanager()
{
    stop_threads();
    release_all_chunks();
    {
        wxMutexLocker lock(chunk_mutex);
        loaded_chunks.clear();
    }
    while (!media.empty())
        media.erase(media.begin());
    if (const qvl_video_media* video = qvl_video_media::registered())
        video->finish_orphaned_decoders();
    swf_set_log_callback(nullptr);
    swf_register_file_opener(nullptr);
    qvl_pooledmedia::free_scratch_buffer();
    free_all_textures();
    black_texture = 0;
    the_media_manager = nullptr;
}

// Leaves both pointers null, so it may be called ahead of the destructor, which calls it again;
// update() and open_and_register() test the compressor for that reason.
void qvl_mediamanager::stop_threads()
{
    stop_thread(compressor);
    stop_thread(loader);
}

// The tests run from the extension to the content, and the first match wins. The refused kinds
// come after the video probe: an .avi file is a video if the registered video class accepts it,
// and refused only if that class is absent or declines.
int qvl_mediamanager::detect_kind(const wxString& name)
{
    if (name.empty())
        return media_kind_unrecognised;
    const wxString extension = extension_of(name);
    if (image_library_knows(extension))
        return qvl_cachedpicturefolder::is_image_sequence(name) ? media_kind_picture_folder
                                                                : media_kind_picture;
    if (extension.IsSameAs("qvlbridge", false))
        return media_kind_video_bridge;
    // A text is known by its extension or, whatever the extension, by the prefix of its file name.
    if (extension.IsSameAs("qvltext", false) || wxFileName(name).GetName().StartsWith("(qvl_text)"))
        return media_kind_text;
    if (extension.IsSameAs("swf", false))
        return media_kind_swf;
    if (const qvl_video_media* video = qvl_video_media::registered(); video && video->probe_file(name))
        return media_kind_video;
    if (extension.IsSameAs("avi", false) || extension.IsSameAs("mpg", false) ||
        extension.IsSameAs("mpeg", false))
        return media_kind_refused_avi;
    if (extension.IsSameAs("mov", false))
        return media_kind_refused_mov;
    return media_kind_unrecognised;
}

// Only constructs the object; opening is left to the caller. The result is null for a kind without
// a class, so it has to be tested before use.
std::unique_ptr<qvl_cached_media> qvl_mediamanager::make_medium(int kind, const wxString& key)
{
    switch (kind) {
    case media_kind_picture:
        return std::make_unique<qvl_cached_pic>();
    case media_kind_picture_folder:
        return std::make_unique<qvl_cachedpicturefolder>();
    case media_kind_text:
        return std::make_unique<qvl_cachedtext>();
    case media_kind_swf: {
        // The guard lives until the return value has been made, so the constructor runs while it
        // is held.
        qvl_glcontext_guard context;
        return std::make_unique<qvl_cached_swf>();
    }
    case media_kind_live:
    case media_kind_video:
    case media_kind_jitter:
    case media_kind_video_bridge:
        if (const qvl_video_media* video = qvl_video_media::registered())
            return video->make_medium(kind);
        // Without a registered video class these kinds end like an unknown one: an error and null.
        [[fallthrough]];
    default:
        if (wxThread::IsMain())
            QVL_ERROR("Error: Cannot open this media type: " + key);
        return nullptr;
    }
}

// Tries the name as given first, since texts are registered under their own key, then the path.
// The lock covers the search alone; the registry still owns the medium, so the plain pointer holds
// only as long as the entry does.
qvl_cached_media* qvl_mediamanager::find_medium(const wxString& name, const wxString& full_path) const
{
    wxMutexLocker lock(media_mutex);
    auto found = media.find(name);
    if (found == media.end())
        found = media.find(full_path);
    return found == media.end() ? nullptr : found->second.get();
}

// Returns null for the name "null", for a refused kind and for a medium that does not open. A
// registered medium is returned even if its reload fails, so the caller keeps what it had.
qvl_cached_media* qvl_mediamanager::open_media(const wxString& name, bool internal, bool reload)
{
    if (name.IsSameAs("null", false))
        return nullptr;
    const wxString full_path = normalised_path(name);
    if (qvl_cached_media* registered = find_medium(name, full_path)) {
        if (reload && registered->reloads_on_access()) {
            // The cast depends on reloads_on_access() being true for qvl_cached_pic and classes
            // derived from it alone; another class that returns true would break it.
            auto* picture = static_cast<qvl_cached_pic*>(registered);
            if (!picture->reload() && !picture->refusal_told)
                QVL_ERROR(wxString::Format("not opening %s", picture->file_name) +
                          (picture->error_text.empty() ? wxString() : " -- " + picture->error_text));
        }
        return registered;
    }
    const int kind = detect_kind(full_path);
    // These kinds end without a message from here.
    if (kind == media_kind_refused_avi || kind == media_kind_refused_mov)
        return nullptr;
    if (kind == media_kind_unrecognised) {
        // Said plainly for a file that is there but cannot be opened (a
        // pipe, a device) rather than as a kind no class serves.
        const qvl_show_file file(full_path);
        if (!file.is_open() && wxFileName::Exists(full_path, wxFILE_EXISTS_ANY) && wxThread::IsMain()) {
            QVL_ERROR(wxString::Format("not opening %s -- %s", full_path, file.refusal()));
            return nullptr;
        }
    }
    std::unique_ptr<qvl_cached_media> medium = make_medium(kind, full_path);
    return medium ? open_and_register(std::move(medium), full_path, internal) : nullptr;
}

qvl_cached_media* qvl_mediamanager::open_new_text()
{
    auto text = std::make_unique<qvl_cachedtext>();
    const wxString key = text->ask_text(_("New .."));
    // When the key is taken, the registered text is returned and the new object is dropped
    // unopened.
    if (qvl_cached_media* registered = find_medium(key, key))
        return registered;
    return open_and_register(std::move(text), key, false);
}

// Takes over the medium: on failure it is destroyed here and null is returned. The opening flag is
// set around open() and cleared only on success.
qvl_cached_media* qvl_mediamanager::open_and_register(std::unique_ptr<qvl_cached_media> medium,
                                                     const wxString& key, bool internal)
{
    const qvl_step_cause cause([&key] { return "opening " + key; });
    medium->internal = internal;
    medium->opening = true;
    bool opened = false;
    try {
        opened = medium->open(key);
    } catch (...) {
        QVL_ERROR(wxString::Format("Error opening %s\nNo media handler", key));
        return nullptr;
    }
    if (!opened) {
        if (!medium->refusal_told)
            QVL_ERROR(wxString::Format("not opening %s", key) +
                      (medium->error_text.empty() ? wxString() : " -- " + medium->error_text));
        // The compressor must forget the medium before the return destroys it, else it could work
        // on a dead object.
        if (compressor)
            compressor->remove_media(medium.get());
        return nullptr;
    }
    medium->opening = false;
    // The kind and the address are read now because the next step moves the medium away.
    const int kind = medium->get_kind();
    qvl_cached_media* const made = medium.get();
    qvl_cached_media* const registered = register_medium(key, std::move(medium));
    // If another thread registered the key meanwhile, its medium is returned and this one is gone;
    // comparing the addresses keeps the name from being listed twice. "made" is compared but not
    // dereferenced.
    if (registered == made && !internal)
        list_medium(key, kind);
    return registered;
}

qvl_cached_media* qvl_mediamanager::register_medium(const wxString& key,
                                                    std::shared_ptr<qvl_cached_media> medium)
{
    wxMutexLocker lock(media_mutex);
    // emplace() leaves an existing entry alone, so the first medium under a key stays and callers
    // get that one back.
    return media.emplace(key, std::move(medium)).first->second.get();
}

void qvl_mediamanager::list_medium(const wxString& key, int kind)
{
    add_sorted(all_media, key);
    switch (kind) {
    case media_kind_refused_avi:
    case media_kind_refused_mov:
    case media_kind_picture_folder:
    case media_kind_video:
        add_sorted(movie_media, key);
        break;
    case media_kind_picture:
        add_sorted(picture_media, key);
        break;
    case media_kind_swf:
        add_sorted(swf_media, key);
        break;
    case media_kind_live:
        add_sorted(live_media, key);
        break;
    // Texts and the other remaining kinds appear in all_media alone.
    default:
        break;
    }
}

// Does not open anything new: an unregistered name gives null. The name is searched as it stands,
// without normalising, and off the main thread the medium comes back without a reload.
qvl_cached_media* qvl_mediamanager::reload_media(const wxString& name)
{
    qvl_cached_media* registered = find_medium(name, name);
    if (!registered || !wxThread::IsMain() || !registered->reloads_on_access())
        return registered;
    return open_media(name, false, true);
}

// An empty list still makes a clip, one without a medium. Otherwise each medium is offered to the
// frontmost widget at the point, and a clip is made if there is no widget or it declines the
// command.
void qvl_mediamanager::open_files_at(const wxArrayString& names, int x, int y)
{
    qvl_clip_host* host = qvl_clip_host::registered();
    if (names.empty() && host)
        host->create_clip_for_media(nullptr);
    for (const wxString& name : names) {
        qvl_cached_media* medium = open_media(name, false, false);
        if (!medium)
            continue;
        const std::deque<int> hits = hit_test(float(x), float(y));
        qvl_widgetregistry* registry = qvl_widgetregistry::instance();
        qvl_widget* widget = registry && !hits.empty() ? registry->find_widget(uint32_t(hits.front())) : nullptr;
        if ((!widget || !widget->send_command(name)) && host)
            host->create_clip_for_media(medium);
    }
}

void qvl_mediamanager::open_media_dialog(bool ask)
{
    wxArrayString names;
    if (ask) {
        wxFileDialog dialog(nullptr, _("Open Media"), dialog_start_folder(open_media_folder_key), wxString(),
                            "Media files (*.jpg;*.avi;*.swf;*.*)|*.jpg;*.avi;*.swf;*.*",
                            wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return;
        dialog.GetPaths(names);
        if (!names.empty())
            remember_dialog_choice(open_media_folder_key, names[0]);
    } else {
        const wxString standard = wxString("footage") + get_path_separator(wxPATH_NATIVE) + default_clip_file;
        wxFileName file(qvl_use<qvl_settings>()->get_string("/windows/misc/", "defaultclip", standard));
        // A relative setting counts from the resources folder, not the current directory. If the
        // file is missing, the list stays empty and open_files_at() makes an empty clip.
        file.MakeAbsolute(resources_folder());
        if (file.FileExists())
            names.Add(file.GetFullPath());
    }
    open_files_at(names, -1, -1);
}

void qvl_mediamanager::update()
{
    qvl_picture_work_budget::start_step();
    int level = 0;
    double budget = 0;
    int64_t total = 0;
    memory_level(level, budget, total);
    // From level 2 on the total has reached the budget, so textures that nobody uses go at once
    // instead of waiting for their age.
    if (level >= 2)
        purge_free_textures();
    // Has to come before the per_frame() loop: textures taken with the frame tag during that loop
    // would otherwise be recycled straight away.
    recycle_textures_with_tag(texture_tag_frame);
    if (compressor)
        for (qvl_cached_media* completed : compressor->take_completed())
            completed->set_cache_complete(true);
    for (auto& entry : media)
        entry.second->per_frame();
    if (const qvl_video_media* video = qvl_video_media::registered())
        video->clear_orphaned_decoders();
}

void qvl_mediamanager::housekeeping()
{
    // Skips the interval: released textures become free, update() lets the media take what they
    // need, and the rest is purged. The flag is cleared so that this happens once per report.
    if (wxThread::IsMain() && texture_not_resident) {
        recycle_textures_with_tag(texture_tag_released);
        update();
        purge_free_textures();
        texture_not_resident = false;
        return;
    }
    if (global_clock - last_housekeeping_ms < housekeeping_interval_ms)
        return;
    last_housekeeping_ms = global_clock;
    buffer_pool->purge(buffer_pool_age_ms);
    purge_textures_free_for(free_texture_age_ms);
    int level = 0;
    double budget = 0;
    int64_t total = 0;
    memory_level(level, budget, total);
    // Below half the budget, the age-based purges above are enough.
    if (level == 0)
        return;
    purge_decoded_frames(int64_t(budget));
    std::vector<qvl_cached_media*> candidates;
    for (auto& entry : media) {
        qvl_cached_media* medium = entry.second.get();
        // Relies on the order of the kind values: kinds from media_kind_picture upwards are passed
        // over.
        if (medium->get_kind() >= media_kind_picture)
            continue;
        if (medium->consumer_count() > 0) {
            candidates.push_back(medium);
            continue;
        }
        // Nobody plays this medium, so all its chunks go, even while the total is still under the
        // budget.
        wxMutexLocker lock(chunk_mutex);
        const auto chunks = loaded_chunks.find(medium);
        if (chunks == loaded_chunks.end())
            continue;
        for (const qvl_loadedchunk& chunk : chunks->second)
            release_chunk(medium, chunk.first_frame);
        chunks->second.clear();
    }
    // With 300 MB in use and a budget of 400 MB the excess is -100 MB, so media with consumers
    // keep everything.
    release_unneeded_chunks(double(total) - budget, candidates);
}

// Goes through the media until the excess is covered. The test is made between media, not between
// chunks: with 10 MB to save, a medium with three unneeded chunks of 8 MB loses all three, and the
// next one is spared.
void qvl_mediamanager::release_unneeded_chunks(double excess,
                                               const std::vector<qvl_cached_media*>& candidates)
{
    for (qvl_cached_media* medium : candidates) {
        if (excess <= 0)
            return;
        {
            // Tested with count(), because the [] further down would create an entry for a medium
            // that has none.
            wxMutexLocker lock(chunk_mutex);
            if (loaded_chunks.count(medium) == 0)
                continue;
        }
        std::vector<int64_t> needed;
        {
            wxMutexLocker lock(medium->consumer_mutex);
            for (const qvl_ptr<qvl_clip>& consumer : medium->consumers)
                if (consumer)
                    consumer->list_needed_chunks(needed, qvl_queueingcacheloader::needed_chunks_per_clip);
        }
        // If no consumer names a chunk, nothing tells which ones can be spared, so the medium is
        // left alone.
        if (needed.empty())
            continue;
        std::vector<qvl_loadedchunk> chunks;
        {
            wxMutexLocker lock(chunk_mutex);
            // The list is swapped out so that chunks can be released without holding chunk_mutex.
            // Chunks registered meanwhile collect in the emptied list.
            chunks.swap(loaded_chunks[medium]);
        }
        std::vector<qvl_loadedchunk> kept;
        for (const qvl_loadedchunk& chunk : chunks) {
            if (std::find(needed.begin(), needed.end(), chunk.first_frame) != needed.end()) {
                kept.push_back(chunk);
                continue;
            }
            release_chunk(medium, chunk.first_frame);
            excess -= chunk.bytes;
        }
        wxMutexLocker lock(chunk_mutex);
        std::vector<qvl_loadedchunk>& list = loaded_chunks[medium];
        // Appended rather than assigned, which keeps the chunks that register_loaded_chunk() added
        // in between.
        list.insert(list.end(), kept.begin(), kept.end());
    }
}

// The purge comes last, so that textures which update() takes up again are not given back first.
void qvl_mediamanager::refresh_after_resize()
{
    recycle_textures_with_tag(texture_tag_released);
    update();
    purge_free_textures();
}

// With a budget of 512 MB, a total of 300 MB gives a ratio of 1.17 and level 1, 512 MB gives level
// 2, and 1100 MB gives 4.3, capped to 4.
void qvl_mediamanager::memory_level(int& level, double& budget, int64_t& total) const
{
    qvl_use<qvl_settings> settings;
    if (settings->get_string("/memory/", "scheme", "fixed") == "fixed")
        budget = double(settings->get(qvl_ranges::memory_fixed_mb)) * (1 << 20);
    else
        budget = double(free_memory_at_start) *
                 (settings->get(qvl_ranges::memory_relative_percent) / 100.0);
    total = texture_bytes + cached_frame_bytes;
    const double ratio = 2.0 * double(total) / budget;
    // The budget can be 0 if the free memory at the start could not be read. Any use then gives
    // infinity, caught by the first test before the conversion to int; no use gives 0/0, which
    // fails every comparison and so lands on level 0.
    level = ratio > memory_level_max ? memory_level_max : !(ratio >= 0) ? 0 : int(ratio);
}

void qvl_mediamanager::register_loaded_chunk(qvl_cached_media* medium, int32_t first,
                                             int32_t last, int32_t bytes)
{
    wxMutexLocker lock(chunk_mutex);
    // The first chunk of a medium creates its list. The byte count given here is what
    // release_unneeded_chunks() later subtracts from the excess.
    loaded_chunks[medium].push_back({medium, first, last, bytes});
}

// The shared pointers keep the media alive for the caller after the lock is gone, even if the
// registry drops them meanwhile.
std::vector<std::shared_ptr<qvl_cached_media>> qvl_mediamanager::media_snapshot() const
{
    wxMutexLocker lock(media_mutex);
    std::vector<std::shared_ptr<qvl_cached_media>> snapshot;
    for (const auto& entry : media)
        snapshot.push_back(entry.second);
    return snapshot;
}
