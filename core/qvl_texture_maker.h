#pragma once
// Makes the pool's large textures aside, on a thread of OpenGL work that
// shares the main context's objects (qvl_gl_worker): the storage of one
// takes a software renderer a quarter of a second and more (fresh memory it
// fills with zeros), which the main thread would otherwise spend in one frame
// step. What is asked comes back in a later step. Main thread only.
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class qvl_gl_worker;

// A texture's sizes, kind and pixel format, as the pool tells textures apart.
struct qvl_texture_shape {
    int width;
    int height;
    int kind;
    int format;

    bool operator==(const qvl_texture_shape& other) const
    {
        return std::tie(width, height, kind, format) ==
               std::tie(other.width, other.height, other.kind, other.format);
    }
    bool operator<(const qvl_texture_shape& other) const
    {
        return std::tie(width, height, kind, format) <
               std::tie(other.width, other.height, other.kind, other.format);
    }
};

class qvl_texture_maker {
public:
    // A made texture and its shape.
    using made = std::pair<qvl_texture_shape, GLuint>;

    qvl_texture_maker();
    ~qvl_texture_maker();
    qvl_texture_maker(const qvl_texture_maker&) = delete;
    qvl_texture_maker& operator=(const qvl_texture_maker&) = delete;

    // Whether textures can be made aside: the thread starts with the first
    // question (a context of the main one's sharing current); where it
    // cannot, not until stop.
    bool works();
    // Asks for a texture of the shape: make runs on the thread, its context
    // current, and returns the texture.
    void ask(const qvl_texture_shape& shape, std::function<GLuint()> make);
    // How many of the shape were asked and have not come yet.
    int asked(const qvl_texture_shape& shape) const;
    // The textures made since the last call.
    std::vector<made> take_made();
    // Ends the thread (waiting for the texture at hand) and forgets what was
    // asked: returns what was made and not taken, for the pool to delete.
    std::vector<made> stop();

private:
    std::unique_ptr<qvl_gl_worker> worker_;
    bool tried_ = false;
    uint64_t next_ticket_ = 0;
    std::map<uint64_t, qvl_texture_shape> asked_;
};
