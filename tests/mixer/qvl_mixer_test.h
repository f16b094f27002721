#pragma once
// Tests of the mixer: an OpenGL context, a fresh widget registry, a
// temporary resources folder holding the shipped mode files, the render size
// 320 x 240, a media manager (texture pool and black texture) and a track
// manager drawn as a top-level widget. Clips show solid-colour media.
#include "tests/support/qvl_gl_test.h"

#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "widgets/qvl_ptr.h"

#include <memory>
#include <string>
#include <vector>

class qvl_cached_media;
class qvl_clip;
class qvl_layer;
class qvl_mediamanager;
class qvl_track;
class qvl_trackmanager;


class qvl_mixer_test : public qvl_gl_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the mode files (the shipped ones unless given), then builds the
    // media manager and the track manager.
    void build_mixer(const std::string& layer_modes = shipped_resource("layer-wipe-track/layermodes.txt"),
                     const std::string& wipe_modes = shipped_resource("layer-wipe-track/wipemodes.txt"));
    void set_setting(const char* path, const char* key, int value);
    qvl_track& track(int index) const;
    // A clip that shows a solid-colour medium of the size; the test owns both.
    qvl_ptr<qvl_clip> solid_clip(qvl_rgba colour, int width = 64, int height = 64);
    // Every clip of the tracks renders its frame, as the output stage does.
    void update_clips();
    // The pixels of a texture, bottom row first.
    std::vector<qvl_rgba> texture_pixels(GLuint texture, int& width, int& height) const;

    std::unique_ptr<qvl_temp_resources> resources;
    qvl_mediamanager* media_manager = nullptr;
    qvl_trackmanager* manager = nullptr;
    std::vector<std::unique_ptr<qvl_solid_media>> media;
    std::vector<qvl_ptr<qvl_clip>> clips;
};

// For tests of the running program (qvl_run_app): the resources its mixer
// needs (the shipped layer and wipe modes and the pass-through effect).
void write_program_mixer_resources(qvl_temp_resources& resources);
// In the running program: a new clip showing the medium on layer 1 of
// track 1; the layer, empty when there is none.
qvl_ptr<qvl_layer> put_clip_on_first_layer(qvl_cached_media& medium);
// Takes the layer and its clip away again, before the program shuts down.
void remove_layer_and_clip(const qvl_ptr<qvl_layer>& layer);
