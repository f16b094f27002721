#pragma once
// Frame sharing between processes of this user: a server publishes its
// frames in one mapped file in $XDG_RUNTIME_DIR/quorvelle-frames (else
// quorvelle-frames-UID in the temporary folder); the folder is 0700 and must
// belong to the user, the file is made 0600 without following links and
// removed when the server stops. The file starts with a header (magic,
// version, size, row bytes, pixel format BGRA, a sequence number that is odd
// while a frame is written, application and server names), then the rows,
// bottom row first. A client lists the servers and copies their frames.
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

struct qvl_frameserver_info {
    std::string application;
    std::string server;
    std::string path;
};

class qvl_framesharing_server {
public:
    // Reports and stays closed (is_open false) when the folder or the file
    // cannot be made safely.
    qvl_framesharing_server(const std::string& application, const std::string& server);
    ~qvl_framesharing_server();
    qvl_framesharing_server(const qvl_framesharing_server&) = delete;
    qvl_framesharing_server& operator=(const qvl_framesharing_server&) = delete;

    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Reads the width x height pixels at the origin of the current read
    // framebuffer into a pixel-pack buffer and publishes the frame read at
    // the previous call (the graphics card need not wait for this one).
    void publish_from_read_framebuffer(int width, int height);
    // Publishes BGRA rows (bottom row first) at once.
    void publish(const uint8_t* pixels, int width, int height);
    void stop();

    // The file name a server of that name uses in this process.
    static std::string file_name_for(const std::string& server);
    // The sharing folder, made when missing; empty when it is not safe.
    static std::string folder();

private:
    bool map_size(int width, int height);

    std::string application_;
    std::string server_;
    std::string path_;
    int fd_ = -1;
    uint8_t* map_ = nullptr;
    size_t mapped_ = 0;
    GLuint buffers_[2] = {0, 0};
    int pending_ = -1;
    int pending_width_ = 0;
    int pending_height_ = 0;
    int next_ = 0;
};

// Every server whose file is readable: (application, server) and its path.
std::vector<qvl_frameserver_info> list_frame_servers();

// Copies the newest complete frame; false when the file is not a frame file
// or no frame was published yet.
bool read_shared_frame(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height,
                       uint64_t& sequence);
