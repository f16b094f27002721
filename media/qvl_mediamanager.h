#pragma once
// The media manager, the one owner of every open medium, and its texture
// pool. Everything here runs on the main thread.
#include <GL/glew.h>
#include <wx/string.h>

class qvl_cached_media;

class qvl_mediamanager {
public:
    // Becomes the process-wide media manager.
    qvl_mediamanager();
    ~qvl_mediamanager();
    qvl_mediamanager(const qvl_mediamanager&) = delete;
    qvl_mediamanager& operator=(const qvl_mediamanager&) = delete;

    // The medium of the file, or none. internal marks a medium for the
    // program's own use (kept out of the name lists); reload rebuilds an open
    // medium in place. The caller does not own the result. No medium kind
    // opens files yet, so every name gives none.
    qvl_cached_media* open_media(const wxString& name, bool internal, bool reload);
};

// The media manager while one exists, else none.
extern qvl_mediamanager* the_media_manager;

// Texture kinds of the pool.
enum qvl_texture_kind { texture_kind_dxt1 = 0, texture_kind_dxt5 = 1, texture_kind_plain = 2 };

// A new texture of the given kind and pixel format with both sizes rounded up
// to powers of two, bound to GL_TEXTURE_2D of the active unit. Kind 0 is
// DXT1-compressed, 1 DXT5-compressed, 2 uncompressed (three channels for
// GL_RGB and GL_BGR, four for every other format); any other kind gets no
// storage. Filters follow /performance/ perf_render_nearest_or_linear
// (0: linear), edges clamp to a transparent black border, and the texels
// start black. The usage tag says how long the caller keeps the texture
// (1: one frame, 2: until released); the pool takes no textures back yet, so
// every call makes a new one.
GLuint acquire_texture(int width, int height, int tag, int kind, GLenum format);
