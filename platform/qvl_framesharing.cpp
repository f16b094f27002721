/*
 * Passes frames between processes through a mapped file that holds a header and pixel rows. The
 * writing side sizes and maps the file when a frame's byte count changes, and brackets each frame
 * with an odd and then an even sequence number. Frames read from OpenGL go through two pixel-pack
 * buffers in turn, so they come out one call late. The reading side finds files by suffix, maps
 * them read-only and repeats a copy, within a limit, while the number moves.
 */
#include "platform/qvl_framesharing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char frame_magic[8] = {'Q', 'V', 'L', 'F', 'R', 'A', 'M', 'E'};
const uint32_t frame_version = 1;
const uint32_t format_bgra = 1;
const size_t name_length = 64;
const char* const file_suffix = ".frames";

// Both processes use this layout directly in the mapping, so a changed field needs a new
// frame_version. The reserved word ends at byte 32, where the 8-byte sequence sits aligned; the
// names start at 40 and 104, the pixels at 168.
struct frame_header {
    char magic[8];
    uint32_t version;
    uint32_t width;
    uint32_t height;
    uint32_t row_bytes;
    uint32_t format;
    uint32_t reserved;
    uint64_t sequence;
    char application[name_length];
    char server[name_length];
};

uint64_t load_sequence(const frame_header* header)
{
    return __atomic_load_n(&header->sequence, __ATOMIC_ACQUIRE);
}

void store_sequence(frame_header* header, uint64_t value)
{
    __atomic_store_n(&header->sequence, value, __ATOMIC_RELEASE);
}

void copy_name(char* target, const std::string& name)
{
    std::memset(target, 0, name_length);
    std::memcpy(target, name.data(), std::min(name.size(), name_length - 1));
}

// A folder that is ours: made 0700 when missing, refused when it is a link,
// not a folder, someone else's or open to others.
bool safe_folder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// Letters, digits, "-" and "_" of the name; anything else becomes "_".
std::string file_safe(const std::string& name)
{
    // Different names can meet here: "a b" and "a_b" both give "a_b", and a second server of that
    // pair in one process then fails on O_EXCL.
    std::string safe;
    for (char c : name)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    return safe.empty() ? "_" : safe;
}

} // namespace

std::string qvl_framesharing_server::folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    if (runtime && *runtime) {
        path = std::string(runtime) + "/quorvelle-frames";
    } else {
        const char* temp = std::getenv("TMPDIR");
        path = std::string(temp && *temp ? temp : "/tmp") + "/quorvelle-frames-" + std::to_string(getuid());
    }
    return safe_folder(path) ? path : std::string();
}

std::string qvl_framesharing_server::file_name_for(const std::string& server)
{
    const std::string base = folder();
    if (base.empty())
        return std::string();
    return base + "/" + file_safe(server) + "-" + std::to_string(getpid()) + file_suffix;
}

qvl_framesharing_server::qvl_framesharing_server(const std::string& application, const std::string& server)
    : application_(application), server_(server), path_(file_name_for(server))
{
    if (path_.empty()) {
        std::fprintf(stderr, "frame sharing: no safe folder for the frame file\n");
        return;
    }
    // O_EXCL makes the open fail when the name is taken, so a valid descriptor means that this
    // server made the file and may unlink it in stop.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        std::fprintf(stderr, "frame sharing: cannot make %s: %s\n", path_.c_str(), std::strerror(errno));
}

qvl_framesharing_server::~qvl_framesharing_server()
{
    stop();
}

// Can be called again, as the destructor does after an explicit stop, since each resource is reset
// once released. Deleting buffers needs the OpenGL context current.
void qvl_framesharing_server::stop()
{
    if (buffers_[0])
        glDeleteBuffers(2, buffers_);
    buffers_[0] = buffers_[1] = 0;
    pending_ = -1;
    if (map_)
        munmap(map_, mapped_);
    map_ = nullptr;
    mapped_ = 0;
    if (fd_ >= 0) {
        close(fd_);
        unlink(path_.c_str());
    }
    fd_ = -1;
}

bool qvl_framesharing_server::map_size(int width, int height)
{
    const size_t size = sizeof(frame_header) + static_cast<size_t>(width) * height * 4;
    // Only the byte count matters: 640x480 and 480x640 both need 168 + 1228800 = 1228968 bytes and
    // can share a mapping, as publish writes the dimensions with each frame.
    if (map_ && mapped_ == size)
        return true;
    if (map_)
        munmap(map_, mapped_);
    map_ = nullptr;
    mapped_ = 0;
    // The file must reach its full length before it is mapped, because touching pages past its end
    // raises SIGBUS. The sequence number lives in the file and so survives a remapping; on failure
    // map_ stays null and the next call tries again.
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0)
        return false;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (memory == MAP_FAILED)
        return false;
    map_ = static_cast<uint8_t*>(memory);
    mapped_ = size;
    frame_header* header = reinterpret_cast<frame_header*>(map_);
    std::memcpy(header->magic, frame_magic, sizeof frame_magic);
    header->version = frame_version;
    header->format = format_bgra;
    copy_name(header->application, application_);
    copy_name(header->server, server_);
    return true;
}

void qvl_framesharing_server::publish(const uint8_t* pixels, int width, int height)
{
    if (!is_open() || width <= 0 || height <= 0 || !map_size(width, height))
        return;
    frame_header* header = reinterpret_cast<frame_header*>(map_);
    const uint64_t sequence = load_sequence(header);
    // A new file reads 0, so its first frame takes the number through 0, 1, 2 and the next through
    // 2, 3, 4; readers take 0 as nothing published and odd as being written.
    store_sequence(header, sequence | 1);
    header->width = static_cast<uint32_t>(width);
    header->height = static_cast<uint32_t>(height);
    header->row_bytes = static_cast<uint32_t>(width) * 4;
    std::memcpy(map_ + sizeof(frame_header), pixels, static_cast<size_t>(width) * height * 4);
    store_sequence(header, (sequence | 1) + 1);
}

void qvl_framesharing_server::publish_from_read_framebuffer(int width, int height)
{
    if (!is_open())
        return;
    if (!buffers_[0])
        glGenBuffers(2, buffers_);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next_]);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    // With an alignment of 8, a width of 3 would pad its 12-byte rows to 16; at 4 the rows stay
    // packed, as publish expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // Call 1 fills buffer 0 and publishes nothing, call 2 fills 1 and publishes 0, call 3 fills 0
    // and publishes 1. The pending size is kept apart because the size may differ between calls.
    if (pending_ >= 0) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[pending_]);
        if (const void* pixels = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
            publish(static_cast<const uint8_t*>(pixels), pending_width_, pending_height_);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
    }
    // A pack buffer left bound would turn the pointer of a later glReadPixels into a buffer
    // offset.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    pending_ = next_;
    pending_width_ = width;
    pending_height_ = height;
    next_ = 1 - next_;
}

namespace {

// The mapped file while it lives.
struct mapped_file {
    explicit mapped_file(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (fd < 0)
            return;
        // Tested on the open descriptor, so the answers belong to the very file that gets mapped;
        // the length test lets header() read its fields within the mapping.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid() &&
            static_cast<size_t>(info.st_size) >= sizeof(frame_header)) {
            void* memory = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
            if (memory != MAP_FAILED) {
                data = static_cast<const uint8_t*>(memory);
                size = static_cast<size_t>(info.st_size);
            }
        }
        close(fd);
    }
    ~mapped_file()
    {
        if (data)
            munmap(const_cast<uint8_t*>(data), size);
    }
    const frame_header* header() const
    {
        const frame_header* h = reinterpret_cast<const frame_header*>(data);
        return data && std::memcmp(h->magic, frame_magic, sizeof frame_magic) == 0 && h->version == frame_version
                   ? h
                   : nullptr;
    }
    const uint8_t* data = nullptr;
    size_t size = 0;
};

std::string name_of(const char* field)
{
    // The field was written by another process and may lack a NUL, so the search stops at 64
    // bytes.
    return std::string(field, strnlen(field, name_length));
}

} // namespace

std::vector<qvl_frameserver_info> list_frame_servers()
{
    std::vector<qvl_frameserver_info> servers;
    const std::string base = qvl_framesharing_server::folder();
    DIR* dir = base.empty() ? nullptr : opendir(base.c_str());
    if (!dir)
        return servers;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= std::strlen(file_suffix) ||
            name.compare(name.size() - std::strlen(file_suffix), std::string::npos, file_suffix) != 0)
            continue;
        const std::string path = base + "/" + name;
        // A server that has not published yet has an empty file, too short for a header, so it is
        // not listed.
        const mapped_file file(path);
        if (const frame_header* header = file.header())
            servers.push_back({name_of(header->application), name_of(header->server), path});
    }
    closedir(dir);
    return servers;
}

bool read_shared_frame(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height,
                       uint64_t& sequence)
{
    const mapped_file file(path);
    const frame_header* header = file.header();
    if (!header)
        return false;
    // An odd or changed number uses up one of the 100 tries, with no pause between them. On
    // failure width, height and sequence are untouched, but pixels may hold a torn copy.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint64_t before = load_sequence(header);
        if (before == 0)
            return false;
        if (before & 1)
            continue;
        const size_t w = header->width;
        const size_t h = header->height;
        // The size comes from the writer, while the mapping has the length found at opening; a
        // frame that does not fit would make the copy run past it.
        if (header->row_bytes != w * 4 || sizeof(frame_header) + w * h * 4 > file.size)
            return false;
        pixels.assign(file.data + sizeof(frame_header), file.data + sizeof(frame_header) + w * h * 4);
        if (load_sequence(header) == before) {
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            sequence = before;
            return true;
        }
    }
    return false;
}
