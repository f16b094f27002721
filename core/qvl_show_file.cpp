/*
 * Opens a regular file for reading and keeps its descriptor, or keeps a text that says why it was
 * refused. The constructor checks the path, opens it and checks again what was opened; the
 * descriptor is stored only after that. The readers test the descriptor first and read by offset,
 * so they share no file position.
 */
#include "core/qvl_show_file.h"

#include <wx/intl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t read_step = 65536;

// Why a file of the mode is no file to read a show's content from; empty
// for a regular file.
wxString kind_refusal(mode_t mode)
{
    if (S_ISREG(mode))
        return wxString();
    wxString kind = _("no regular file");
    if (S_ISFIFO(mode))
        kind = _("a named pipe (FIFO)");
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        kind = _("a device");
    else if (S_ISSOCK(mode))
        kind = _("a socket");
    else if (S_ISDIR(mode))
        kind = _("a folder");
    return wxString::Format(_("it is %s, not a regular file: name a file that holds the content"), kind);
}

wxString system_refusal(int error)
{
    // ENOTDIR means that a part of the path before the last is no folder, so the file cannot exist
    // either.
    if (error == ENOENT || error == ENOTDIR)
        return _("there is no such file");
    return wxString::Format(_("it cannot be opened (%s): check that the file can be read"),
                            wxString::FromUTF8(std::strerror(error)));
}

} // namespace

qvl_show_file::qvl_show_file(const wxString& path) : path_(path)
{
    const wxCharBuffer name = path.fn_str();
    struct stat status {};
    if (!name.data() || stat(name.data(), &status) != 0) {
        // Without a converted name stat was not called and errno says nothing, so the file counts
        // as missing.
        refusal_ = system_refusal(name.data() ? errno : ENOENT);
        return;
    }
    // Looked at before opening, because opening a device or pipe can itself have an effect.
    refusal_ = kind_refusal(status.st_mode);
    if (!refusal_.empty())
        return;
    // Not blocking: the path may have become a pipe since it was looked at.
    const int opened = open(name.data(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        refusal_ = system_refusal(errno);
        return;
    }
    // Asks about the opened file, not the path, which may name another file by now; size and
    // identity come from this answer.
    if (fstat(opened, &status) != 0) {
        // The text is made before close, which may change errno.
        refusal_ = system_refusal(errno);
        close(opened);
        return;
    }
    refusal_ = kind_refusal(status.st_mode);
    if (!refusal_.empty()) {
        close(opened);
        return;
    }
    // From here the destructor closes the descriptor; the returns above had to do it themselves.
    descriptor_ = opened;
    size_ = status.st_size;
    // Device, inode, size and modification time, to be compared as a whole. The nanoseconds are
    // not padded: 5 of them end the text in ".5".
    identity_ = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
                std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
                std::to_string(status.st_mtim.tv_nsec);
}

qvl_show_file::~qvl_show_file()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

long qvl_show_file::read_at(int64_t offset, void* buffer, size_t count) const
{
    if (descriptor_ < 0 || offset < 0)
        return -1;
    // May give fewer bytes than asked, and 0 at the end of the file; a call broken off by a signal
    // is repeated.
    ssize_t got = -1;
    do
        got = pread(descriptor_, buffer, count, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

qvl_file_read qvl_show_file::read_all(size_t largest, std::string& bytes) const
{
    bytes.clear();
    if (descriptor_ < 0)
        return qvl_file_read::unreadable;
    if (static_cast<uint64_t>(size_) > largest)
        return qvl_file_read::too_large;
    bytes.reserve(static_cast<size_t>(size_));
    char step[read_step];
    for (;;) {
        const long got = read_at(static_cast<int64_t>(bytes.size()), step, sizeof step);
        if (got < 0)
            return qvl_file_read::unreadable;
        if (got == 0)
            return qvl_file_read::complete;
        // The file may have grown since it was opened. With largest 100 and 90 bytes held, a step
        // of 20 exceeds the 10 left. The subtraction cannot wrap, as bytes never grows past
        // largest. A failure here leaves the earlier steps in bytes.
        if (static_cast<size_t>(got) > largest - bytes.size())
            return qvl_file_read::too_large;
        bytes.append(step, static_cast<size_t>(got));
    }
}

FILE* qvl_show_file::stream() const
{
    if (descriptor_ < 0)
        return nullptr;
    // The caller's fclose closes this copy and leaves descriptor_ open.
    const int copy = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    FILE* opened = fdopen(copy, "rb");
    if (!opened) {
        close(copy);
        return nullptr;
    }
    // The copy shares the original's position, which nothing else moves.
    std::rewind(opened);
    return opened;
}
