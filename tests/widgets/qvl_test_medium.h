#pragma once
// A medium of the widget tests and benchmarks: a file name and nothing to
// decode.
#include "media/qvl_cached_media.h"

class qvl_test_medium : public qvl_cached_media {
public:
    explicit qvl_test_medium(const wxString& name) { file_name = name; }
    int get_kind() const override { return media_kind_picture_folder; }
    bool open(const wxString&) override { return true; }
    void get_texture(GLuint&, qvl_clip*, uint32_t) override {}
};
