#pragma once
// A medium of one colour for tests and benchmarks: a width x height picture
// in a pool texture (the texture pool must exist, i.e. the media manager).
#include "media/qvl_cached_media.h"

#include <array>
#include <cstdint>

class qvl_solid_media : public qvl_cached_media {
public:
    qvl_solid_media(int width, int height, std::array<uint8_t, 4> colour);
    ~qvl_solid_media() override;
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    int get_kind() const override { return media_kind_picture; }
    // Nothing to open: the picture is made at construction.
    bool open(const wxString&) override { return true; }

private:
    GLuint texture_ = 0;
};
