#pragma once
// Tests of the keystone editor: the mixer's fixture with the output stage and
// the editor (which holds the keystone editor) at a render size of the
// test's choosing, one track that shows a solid colour, the skin's helper
// picture, and frames of the output stage whose keystoned output is read
// back.
#include "tests/mixer/qvl_mixer_test.h"

#include "keystone/qvl_keystone2.h"

#include <string>
#include <vector>

class qvl_editor;
class qvl_render;

class qvl_keystone_test : public qvl_mixer_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The render size and multisampling, then the mixer, the output stage
    // and the editor.
    void start(int width, int height, int samples = 0);
    // The first track shows the colour at full fader, the others nothing.
    void show_colour(qvl_rgba colour);
    // One frame of the output stage: the keystoned output at the render
    // size, bottom row first.
    std::vector<qvl_rgba> frame();
    // One frame as the program steps it: the media, then the widgets'
    // update (the grabbers grab the output of the frame before), then the
    // output stage.
    std::vector<qvl_rgba> frame_with_update();
    // Frames until the pictures they opened (the skin's helper pictures) are
    // decoded and shown, ten seconds at most; the last one.
    std::vector<qvl_rgba> frame_with_pictures();
    qvl_keystone2& keystone() const;
    // The pixel at (x, y) of a frame, y from the bottom.
    qvl_rgba at(const std::vector<qvl_rgba>& pixels, int x, int y) const;
    // The output stage's frame, read back.
    std::vector<qvl_rgba> draw_output();
    // A file of the resources folder, which the keystone editor saves and
    // loads.
    std::string path(const std::string& name) const;
    bool save(const std::string& name);
    bool load(const std::string& name);
    // Reads the file into a fresh editor.
    bool load_fresh(const std::string& name);

    int width = 0;
    int height = 0;
    qvl_render* render = nullptr;
    qvl_editor* editor = nullptr;
};
