#pragma once
// The one way the program opens a file that a show names (a clip's video,
// picture, sequence frame or SWF movie, a helper or effect picture, a mask,
// a dome map, a 3DS scene, a show document): for reading, regular files
// only, and without ever waiting. A named pipe, a device, a socket or a
// folder is refused before it is opened; the file is opened without
// blocking and looked at again through what was opened, so that a path
// swapped for a pipe in between is refused too. Libraries are then handed
// what was opened (the descriptor, a stream over it, its bytes), never the
// path again.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum class qvl_file_read { complete, unreadable, too_large };

class qvl_show_file {
public:
    // Opens the file (any thread); see is_open and refusal.
    explicit qvl_show_file(const wxString& path);
    ~qvl_show_file();
    qvl_show_file(const qvl_show_file&) = delete;
    qvl_show_file& operator=(const qvl_show_file&) = delete;

    bool is_open() const { return descriptor_ >= 0; }
    // Why the file is not open, in the user's words with what to do: it is
    // missing, unreadable, or no regular file. Empty while it is open.
    const wxString& refusal() const { return refusal_; }
    const wxString& path() const { return path_; }
    int descriptor() const { return descriptor_; }
    // The size when it was opened.
    int64_t size() const { return size_; }
    // The same for the same file unchanged (device, file number, size and
    // time of the last change), under whatever name it was opened.
    const std::string& identity() const { return identity_; }

    // Reads up to count bytes at the offset (no position is kept, so
    // several readers may share the file); the bytes read, 0 at the end, -1
    // on an error.
    long read_at(int64_t offset, void* buffer, size_t count) const;
    // The whole file unless it holds more than largest bytes: a larger file
    // is refused before anything of it is read, and one that grows while it
    // is read is cut off one byte past the bound and refused.
    qvl_file_read read_all(size_t largest, std::string& bytes) const;
    // A stream for reading over a copy of the descriptor, from the start;
    // the caller closes it. None when the file is not open.
    FILE* stream() const;

private:
    wxString path_;
    wxString refusal_;
    std::string identity_;
    int descriptor_ = -1;
    int64_t size_ = 0;
};
