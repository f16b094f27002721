/*
 * Keeps one total for the whole process, held_bytes, of which each object owns the share in its
 * bytes_. Both change together under held_mutex, so the total stays the sum of the shares.
 */
#include "core/qvl_picture_memory.h"

#include "core/qvl_log.h"
#include "core/qvl_picture_reader.h"

#include <mutex>
#include <set>

namespace {

constexpr int64_t megabyte = int64_t(1) << 20;

std::mutex held_mutex;
int64_t held_bytes = 0;
// The files refused since each was last held: told once.
std::set<wxString> refused_files;

int64_t in_megabytes(int64_t bytes)
{
    // Rounds up, so that 1 byte counts as 1 MB.
    return (bytes + megabyte - 1) / megabyte;
}

} // namespace

qvl_picture_memory::~qvl_picture_memory()
{
    give_back();
}

bool qvl_picture_memory::hold(const wxString& file, int64_t bytes)
{
    int64_t others = 0;
    {
        std::lock_guard<std::mutex> lock(held_mutex);
        // The own share comes off first, as it is being replaced: with 1500 MB held, 100 of them
        // here, a hold of 130 counts as 1400 + 130 and fits into 1536.
        others = held_bytes - bytes_;
        const bool fits = others + bytes <= qvl_picture_reader::loaded_pictures_bytes;
        bytes_ = fits ? bytes : 0;
        held_bytes = others + bytes_;
        if (fits) {
            refused_files.erase(file);
            return true;
        }
        if (!refused_files.insert(file).second)
            return false;
    }
    // Logged after the lock is released, so that other threads need not wait for it.
    QVL_ERROR(wxString::Format("not showing %s -- the pictures shown hold %lld MB, and this one would take %lld MB "
                               "more (its pixels and textures, or a clip's passes over it); all of them together "
                               "may hold at most %lld MB: show fewer or smaller pictures, or fewer clips of them",
                               file, static_cast<long long>(in_megabytes(others)),
                               static_cast<long long>(in_megabytes(bytes)),
                               static_cast<long long>(qvl_picture_reader::loaded_pictures_bytes / megabyte)));
    return false;
}

void qvl_picture_memory::give_back()
{
    std::lock_guard<std::mutex> lock(held_mutex);
    held_bytes -= bytes_;
    bytes_ = 0;
}
