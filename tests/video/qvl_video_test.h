#pragma once
// Tests of the video and audio engine that draw: an OpenGL context, a
// temporary resources folder with its settings, a widget registry and a
// media manager (the texture pool and its black texture).
#include "tests/support/qvl_gl_test.h"

#include "core/qvl_settings.h"
#include "media/qvl_mediamanager.h"
#include "tests/support/qvl_temp_resources.h"

#include <memory>

class qvl_video_test : public qvl_gl_test {
protected:
    qvl_video_test();
    ~qvl_video_test() override;

    // The colour that the texture shows in the middle of a width x height
    // frame, drawn through the fixed-function pipeline and read back.
    qvl_rgba shown_colour(GLuint texture, int width, int height);

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    std::unique_ptr<qvl_mediamanager> manager;
};

// Runs this test once more in a child process of this test program with the
// environment variable set (name=value) and answers its exit status; in the
// child, qvl_in_child_run() is true.
int qvl_rerun_test_with(const char* variable);
bool qvl_in_child_run();
