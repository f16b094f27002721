#pragma once
// The process-wide texture pool: power-of-two textures handed out by size,
// kind and pixel format, taken back for reuse, recycled a frame at a time
// and deleted under memory pressure or once nobody took them for a while. Main thread only; every operation
// issues OpenGL calls on the current context.
#include <GL/glew.h>

#include <cstdint>

// Texture kinds of the pool.
enum qvl_texture_kind { texture_kind_dxt1 = 0, texture_kind_dxt5 = 1, texture_kind_plain = 2 };

// Usage tags: how long the caller keeps a texture.
enum qvl_texture_tag {
    texture_tag_released = 0, // handed back, or a temporary of one effect pass
    texture_tag_frame = 1,    // valid until the next frame's media update
    texture_tag_kept = 2      // owned until its user releases it
};

// Stands for GL_BGRA in texture_has_format.
constexpr int texture_format_bgra = 0xFFFF;

// One texture the pool made.
struct qvl_textureinfo {
    int kind;
    int tag;
    int width;
    int height;
    GLuint id;
    int format;
    // The clock (global_clock) when it last went back to the free pool.
    int64_t free_since;
};

// Bytes of all pool textures.
extern int64_t texture_bytes;
// Set when a reused texture was not resident in video memory; the media
// manager's housekeeping clears it.
extern bool texture_not_resident;
// The 1 x 1 black texture media hand out when they have nothing to show.
extern GLuint black_texture;

// A texture of the given kind and pixel format with both sizes rounded up to
// powers of two: a free one of the same size, kind and format when there is
// one (lowest id first, contents as its last user left them), else a new one.
// Which texture is bound afterwards is not defined.
GLuint acquire_texture(int width, int height, int tag, int kind, GLenum format);

// Whether textures of the size (rounded), kind and format are made aside, on
// a thread of their own (qvl_texture_maker): those too large to make in a
// frame step, where the thread runs.
bool texture_made_aside(int width, int height, int kind, GLenum format);
// Whether count free textures of the size, kind and format are at hand, for
// acquire_texture to hand out without making one. Of textures made aside,
// the missing ones (less those asked before and not come yet) are asked for;
// they come into the free pool in a later frame step. Other textures are
// always at hand: acquire_texture makes them.
bool textures_at_hand(int width, int height, int kind, GLenum format, int count);

// Hands a pool texture back and sets the caller's id to 0; ids the pool does
// not know (and 0) are left alone; the black texture stays, only the id is
// cleared.
void release_texture(GLuint& texture);

// Every handed-out texture with the tag goes back to the free pool.
void recycle_textures_with_tag(int tag);
// recycle_textures_with_tag(texture_tag_released): after each effect pass.
void recycle_temporary_textures();
// Rises whenever the frame textures go back to the pool (or are deleted): a
// frame texture stays its user's while this stays the same.
int64_t frame_texture_round();

// Deletes the free textures whose tag is 0 or 1.
void purge_free_textures();
// The same for those of them that went back to the free pool more than
// age_ms ago and were not taken again since (all of them for an age below 0).
// With an age, the textures made aside since come into the free pool then.
void purge_textures_free_for(int64_t age_ms);
// Deletes every pool texture, free and handed out, and those being made
// aside (after the one at hand is done).
void free_all_textures();

// True when the id is a pool texture made for the format (texture_format_bgra
// standing for GL_BGRA).
bool texture_has_format(GLuint texture, int format);

// A new texture (sizes as given) with black texels, bound to GL_TEXTURE_2D
// of the active unit. Kind 0 is DXT1-compressed, 1 DXT5-compressed, 2
// uncompressed (three channels for GL_RGB and GL_BGR, four otherwise); any
// other kind gets no storage. Filters follow /performance/
// perf_render_nearest_or_linear (0: linear); edges clamp to a transparent
// black border.
GLuint create_gl_texture(int width, int height, int kind, GLenum format);

// Bytes of a compressed image: 8 per 4 x 4 block for the DXT1 formats, 16
// for DXT3 and DXT5, 0 for any other format. The depth plays no part.
int dxt_image_size(int width, int height, int depth, GLenum format);
