#pragma once
// Tests of patches and the set: the mixer of qvl_mixer_test with the given
// number of tracks, the editor (which makes the clips that patches load) and
// the set, all top-level widgets of the registry.
#include "tests/mixer/qvl_mixer_test.h"

#include "tests/support/qvl_expect_text_entry.h"

#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;
class qvl_editor;
class qvl_layer;
class qvl_patch;
class qvl_set;

// The elements and attributes of the element, itself included, as a set
// file's bound counts them.
int64_t xml_nodes_of(const TiXmlElement& element);

class qvl_patch_test : public qvl_mixer_test {
protected:
    // Gives back the patches the test made.
    void TearDown() override;

    void build_show(int tracks = 2);
    // A new patch outside the set, given back at the end of the test.
    qvl_ptr<qvl_patch> new_patch();
    // A solid clip of the colour, as large as the render, on a new layer in the slot of the track.
    qvl_ptr<qvl_layer> show_colour(int track, int slot, qvl_rgba colour);
    // Every track mixes its layers, as a frame does.
    void mix_tracks();
    // A patch of the set loaded from the text of a patch element.
    qvl_ptr<qvl_patch> patch_from(const std::string& element_text);
    // The text of an XML element as the set file writes it.
    static std::string text_of(const TiXmlElement& element);

    qvl_editor* editor = nullptr;
    qvl_set* set = nullptr;
    std::vector<qvl_ptr<qvl_patch>> made_patches;
};
