#pragma once
// A video file opened through the opener of show files (regular files only,
// never waiting) and read by the demultiplexer from what was opened, never
// by its name again. Files that a file names in turn (a playlist's parts, a
// reference's media) are opened the same way where the demultiplexer asks
// for them; a network address among them, and a file that a demultiplexer
// would open by itself (a concat list's parts), are refused.
#include "core/qvl_show_file.h"

#include <cstdint>
#include <string>

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;

namespace fobs {

class FileInput {
public:
    explicit FileInput(const std::string& file_name);
    ~FileInput();
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    bool is_open() const { return io_ != nullptr; }
    // Why the file is not open, in the user's words.
    const wxString& refusal() const { return file_.refusal(); }
    // A new format context that reads this file, for avformat_open_input;
    // none when the file is not open. The input must outlive it.
    AVFormatContext* make_context();

private:
    static int read(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    static int open_nested(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                           AVDictionary** options);
    static int close_nested(AVFormatContext* format, AVIOContext* io);

    qvl_show_file file_;
    int64_t at_ = 0;
    AVIOContext* io_ = nullptr;
};

} // namespace fobs
