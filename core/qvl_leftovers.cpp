#include "core/qvl_leftovers.h"

#include "core/qvl_resources.h"
#include "core/qvl_settings.h"

#include <tinyxml.h>
#include <wx/filename.h>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string copy_mark = ".qvltmp";
const std::string folder_prefix = "quorvelle-";
const std::string unique_pattern = "XXXXXX";
const char* const last_files_path = "/filesaving/lastfile/";
const char* const last_folder_key = "lastdirname";
// Open descriptors nftw may use while it removes a tree.
const int tree_descriptors = 16;

// The unique part that mkstemp and mkdtemp put in place of "XXXXXX".
bool is_unique_part(const std::string& text, size_t at)
{
    if (at + unique_pattern.size() > text.size())
        return false;
    for (size_t i = at; i < at + unique_pattern.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// "<name>.XXXXXX.qvltmp"
bool is_copy_name(const std::string& name)
{
    const size_t length = 1 + unique_pattern.size() + copy_mark.size();
    if (name.size() <= length || name.compare(name.size() - copy_mark.size(), copy_mark.size(), copy_mark) != 0)
        return false;
    const size_t dot = name.size() - length;
    return name[dot] == '.' && is_unique_part(name, dot + 1);
}

// "quorvelle-XXXXXX"
bool is_folder_name(const std::string& name)
{
    return name.size() == folder_prefix.size() + unique_pattern.size() &&
           name.compare(0, folder_prefix.size(), folder_prefix) == 0 && is_unique_part(name, folder_prefix.size());
}

// The descriptor of a file or folder just made, once it holds its lock for
// this instance; closed and -1 (errno set) when it cannot, or when a start
// that took the file for a leftover removed it before the lock was ours.
int locked_for_this_instance(int descriptor)
{
    if (descriptor < 0)
        return -1;
    struct stat seen {};
    if (flock(descriptor, LOCK_EX) == 0 && fstat(descriptor, &seen) == 0 && seen.st_nlink > 0)
        return descriptor;
    close(descriptor);
    errno = ENOENT;
    return -1;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the file or folder when it is this user's and nobody holds its
// lock. It stays locked by us while it goes, so an instance that made it
// this moment finds it gone once the lock is its own.
void remove_if_left_over(const std::string& path, bool folder)
{
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0 || named.st_uid != getuid() ||
        (folder ? !S_ISDIR(named.st_mode) : !S_ISREG(named.st_mode)))
        return;
    const int descriptor =
        open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (folder ? O_DIRECTORY : 0));
    if (descriptor < 0)
        return;
    struct stat opened {};
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0 && same_file(named, opened)) {
        if (folder)
            remove_tree(path);
        else
            unlink(path.c_str());
    }
    close(descriptor);
}

// The paths of the folder's entries that the test picks.
template <class Test>
std::vector<std::string> entries_of(const std::string& folder, Test picked)
{
    std::vector<std::string> paths;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (picked(*entry))
            paths.push_back(entry->path().string());
    return paths;
}

std::vector<std::string> entries_named(const std::string& folder, bool (*picked)(const std::string&))
{
    return entries_of(folder, [picked](const std::filesystem::directory_entry& entry) {
        return picked(entry.path().filename().string());
    });
}

std::vector<std::string> subfolders(const std::string& folder)
{
    return entries_of(folder, [](const std::filesystem::directory_entry& entry) {
        std::error_code error;
        return entry.is_directory(error) && !entry.is_symlink(error);
    });
}

// The folders of the documents' last files, as the file dialogs keep them.
std::vector<std::string> last_file_folders()
{
    std::vector<std::string> folders;
    qvl_use<qvl_settings> settings;
    const TiXmlElement last_files = settings->copy_element(last_files_path);
    for (const TiXmlElement* kind = last_files.FirstChildElement(); kind; kind = kind->NextSiblingElement())
        if (const char* folder = kind->Attribute(last_folder_key); folder && *folder)
            folders.emplace_back(folder);
    return folders;
}

} // namespace

int create_temporary_copy(const std::string& target, std::string& temporary)
{
    temporary = target + "." + unique_pattern + copy_mark;
    return locked_for_this_instance(mkostemps(temporary.data(), static_cast<int>(copy_mark.size()), O_CLOEXEC));
}

int create_locked_folder(std::string& pattern)
{
    if (!mkdtemp(pattern.data()))
        return -1;
    const int descriptor = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        rmdir(pattern.c_str());
        errno = error;
    }
    return locked_for_this_instance(descriptor);
}

std::string private_folder_pattern(const std::string& temp_folder)
{
    return temp_folder + "/" + folder_prefix + unique_pattern;
}

void remove_tree(const std::string& folder)
{
    nftw(folder.c_str(), remove_entry, tree_descriptors, FTW_DEPTH | FTW_PHYS);
}

void remove_leftovers(const std::vector<std::string>& copy_folders, const std::string& temp_folder)
{
    for (const std::string& folder : copy_folders)
        for (const std::string& copy : entries_named(folder, is_copy_name))
            remove_if_left_over(copy, false);
    for (const std::string& folder : entries_named(temp_folder, is_folder_name))
        remove_if_left_over(folder, true);
}

void remove_leftovers_of_ended_instances()
{
    std::vector<std::string> folders{settings_folder().utf8_string(), user_data_folder().utf8_string()};
    for (const std::string& folder : subfolders(folders.back()))
        folders.push_back(folder);
    for (const std::string& folder : last_file_folders())
        folders.push_back(folder);
    remove_leftovers(folders, wxFileName::GetTempDir().utf8_string());
}
