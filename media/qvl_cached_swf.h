#pragma once
// An SWF animation (medium kind 5): every frame request renders the movie,
// advanced by the clock time since the last rendering, into a frame texture.
// Movies of more frames than /media/swf/ ASlimit also follow the clip's
// frame position. Main thread only, with the GL context current.
#include "media/qvl_cached_media.h"

#include <memory>

class qvl_swfdefinition;
class qvl_swfinstance;

class qvl_cached_swf : public qvl_cached_media {
public:
    qvl_cached_swf();
    ~qvl_cached_swf() override;

    int get_kind() const override { return media_kind_swf; }
    bool open(const wxString& name) override;
    void load_frame(uint32_t frame, int priority) override;
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    void edit(int state, float x, float y) override;

    void set_variable(const wxString& path, const wxString& value);
    wxString get_variable(const wxString& path) const;

private:
    void bind_target();

    int64_t last_advance_ms = 0;
    bool advanced = false; // the first rendering does not advance
    GLuint texture_id = 0;
    GLuint framebuffer = 0;
    GLuint stencil = 0;
    std::shared_ptr<qvl_swfdefinition> movie_definition;
    std::shared_ptr<qvl_swfinstance> movie;
};
