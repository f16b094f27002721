/*
 * Checks which patch previews a device offers for a key whose mapping lines point at the set. The
 * fixture loads a set of two patches from a file it writes itself. The test then gives a recording
 * MIDI device four lines under one key and asks for that key's previews. A line's delta is the
 * patch index, counted from 0.
 */
#include "io/qvl_iobase.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_widgetregistry.h"

namespace {

// A set of two patches, each with its preview texture, in a GL context.
class facet_previews_test : public qvl_gl_test {
protected:
    void SetUp() override
    {
        qvl_gl_test::SetUp();
        qvl_widgetregistry::create();
        set_ = new qvl_set;
        bring_to_front(set_);
        resources_.write("two.qvs", "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"one\"><Track/></QuorvellePatch_V2_0>"
                                    "<QuorvellePatch_V2_0 title=\"two\"><Track/></QuorvellePatch_V2_0></QuorvelleSet_V2_0>");
        ASSERT_TRUE(set_->add_set_file(resources_.folder() + "/two.qvs"));
        ASSERT_EQ(set_->patch_count(), 2u);
    }
    void TearDown() override
    {
        // The device goes before the registry, so its mapping lines do not outlive it.
        device_.reset();
        qvl_widgetregistry::destroy();
    }

    qvl_temp_resources resources_;
    qvl_use<qvl_settings> settings_;
    qvl_set* set_ = nullptr;
    std::unique_ptr<qvl_recording_midi> device_ = std::make_unique<qvl_recording_midi>();
};

} // namespace

TEST_F(facet_previews_test, lines_on_the_set_show_the_preview_of_the_patch_their_delta_names)
{
    // Loaded as they are: a stored set keeps one line per key and receiver.
    device_->load_mapping_lines(qvl_lines({
        qvl_line(0, 1, "/qvl/set", qvl_iomapline::linear, 1),
        qvl_line(0, 1, "/qvl/nowhere"),
        qvl_line(0, 1, "/qvl/set", qvl_iomapline::linear, 0),
        qvl_line(0, 1, "/qvl/set", qvl_iomapline::linear, 7),
    }));
    // Previews keep the order of their lines: the first has delta 1, the third delta 0. Delta 7 is
    // past the two patches.
    const std::vector<qvl_iofacetpreview> previews = device_->facet_previews(0, 1);
    ASSERT_EQ(previews.size(), 2u) << "a receiver that does not resolve and a patch that does not exist show none";
    EXPECT_EQ(previews[0].texture, set_->patch_at(1)->preview_texture());
    EXPECT_EQ(previews[1].texture, set_->patch_at(0)->preview_texture());
    // Without this, two textures that were never made would compare equal as 0.
    EXPECT_NE(previews[0].texture, 0u);
    EXPECT_EQ(previews[0].width, 1);
    EXPECT_EQ(previews[0].height, 1);
    EXPECT_EQ(device_->mapping_table().at(0).at(1).previews.size(), 2u) << "the key's cache";

    EXPECT_TRUE(device_->facet_previews(5, 5).empty());
    EXPECT_FALSE(device_->has_mapping(5, 5)) << "asking makes no entry";
}
