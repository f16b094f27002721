/*
 * Lets libavformat read a video file through callbacks on a file opened by qvl_show_file. The
 * constructor opens the file and wraps it in an AVIOContext whose opaque pointer is the FileInput
 * itself; make_context then builds a format context around that. read and seek share the position
 * at_. Files named inside the video become further FileInput objects, which open_nested creates
 * and close_nested deletes.
 */
#include "video/qvl_fobs_fileinput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fobs {

namespace {

const int io_buffer_size = 32768;
const char* const file_scheme = "file:";
// The protocols a demultiplexer may open files through by itself, past the
// opener (as a concat list opens its parts): none.
const char* const no_protocols = "";

} // namespace

FileInput::FileInput(const std::string& file_name) : file_(wxString::FromUTF8(file_name))
{
    if (!file_.is_open())
        return;
    auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    if (!buffer)
        return;
    io_ = avio_alloc_context(buffer, io_buffer_size, 0, this, read, nullptr, seek);
    // Without a context nobody has taken over the buffer, so it is freed here and io_ stays null,
    // which is_open reports.
    if (!io_)
        av_free(buffer);
}

FileInput::~FileInput()
{
    if (!io_)
        return;
    // Freed through io_ because libavformat may have replaced the buffer allocated in the
    // constructor; avio_context_free leaves the buffer alone.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
}

AVFormatContext* FileInput::make_context()
{
    if (!io_)
        return nullptr;
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return nullptr;
    format->pb = io_;
    // Marks pb as the caller's, so closing the format context leaves io_ for the destructor.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = open_nested;
    format->io_close2 = close_nested;
    format->protocol_whitelist = av_strdup(no_protocols);
    if (!format->protocol_whitelist) {
        avformat_free_context(format);
        return nullptr;
    }
    return format;
}

int FileInput::read(void* opaque, uint8_t* buffer, int size)
{
    auto* input = static_cast<FileInput*>(opaque);
    const long got = input->file_.read_at(input->at_, buffer, static_cast<size_t>(size));
    if (got < 0)
        return AVERROR(EIO);
    if (got == 0)
        return AVERROR_EOF;
    input->at_ += got;
    return static_cast<int>(got);
}

int64_t FileInput::seek(void* opaque, int64_t offset, int whence)
{
    auto* input = static_cast<FileInput*>(opaque);
    // A size query must leave at_ where it is.
    if (whence & AVSEEK_SIZE)
        return input->file_.size();
    const int origin = whence & ~AVSEEK_FORCE;
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? input->at_ : input->file_.size();
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)
        return AVERROR(EINVAL);
    if (base + offset < 0)
        return AVERROR(EINVAL);
    input->at_ = base + offset;
    return input->at_;
}

int FileInput::open_nested(AVFormatContext*, AVIOContext** io, const char* url, int flags, AVDictionary**)
{
    if (!url || (flags & AVIO_FLAG_WRITE))
        return AVERROR(EPERM);
    std::string path = url;
    // "file:clip.avi" is opened as "clip.avi"; any other name with "://" is refused.
    if (path.compare(0, std::strlen(file_scheme), file_scheme) == 0)
        path.erase(0, std::strlen(file_scheme));
    else if (path.find("://") != std::string::npos)
        return AVERROR(EPERM);
    auto* nested = new FileInput(path);
    if (!nested->is_open()) {
        delete nested;
        return AVERROR(EPERM);
    }
    *io = nested->io_;
    return 0;
}

int FileInput::close_nested(AVFormatContext*, AVIOContext* io)
{
    if (io)
        delete static_cast<FileInput*>(io->opaque);
    return 0;
}

} // namespace fobs
