/*
 * Swaps a file's content in one step: replace_file() fills a temporary file, syncs and closes it,
 * then renames it over the target. A failure at any step removes the temporary file and reports
 * the first error.
 */
#include "app/qvl_replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t shared_mode()
{
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_all(int descriptor, const std::string& content)
{
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t step = write(descriptor, content.data() + written, content.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        // write may take only part of the content; the next round goes on after it.
        written += static_cast<size_t>(step);
    }
    return true;
}

} // namespace

bool replace_file(const wxString& target, const std::string& content, qvl_file_access access,
                  wxString& problem)
{
    const std::string name = target.utf8_string();
    std::vector<char> temporary(name.begin(), name.end());
    const std::string suffix = ".XXXXXX";
    temporary.insert(temporary.end(), suffix.begin(), suffix.end());
    temporary.push_back('\0');
    // mkstemp creates the file exclusively, readable by the owner alone.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        problem = wxString::FromUTF8(std::strerror(errno));
        return false;
    }
    bool ok = access == qvl_file_access::owner_only || fchmod(descriptor, shared_mode()) == 0;
    ok = ok && write_all(descriptor, content) && fsync(descriptor) == 0;
    // Saved now, because close may change errno.
    int error = errno;
    ok = close(descriptor) == 0 && ok;
    if (ok && std::rename(temporary.data(), name.c_str()) == 0)
        return true;
    if (ok)
        error = errno;
    problem = wxString::FromUTF8(std::strerror(error));
    std::remove(temporary.data());
    return false;
}
