#include "app/qvl_neighbour_services.h"
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_test_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A mixer of three tracks, as the object graph builds it, with the track
// manager and the editor as top-level widgets (the registry deletes them and
// so the tracks and their layers). The controls and clips that the real
// layers and the clip pool would own are owned by the test.
//
//   track 1: slot 1 layer with child "opacity" and a clip (child "Speed"),
//            slot 2 layer with child "opacity" (active); its own "Fader"
//   track 2 (active): slot 1 layer, slot 3 layer with child "opacity" (active)
//   track 3: no layers
class addresses_test : public qvl_registry_test {
protected:
    void SetUp() override
    {
        qvl_registry_test::SetUp();
        qvl_test_gui(); // a layer that lets its clip go reads the Shift key's state
        settings_->set_int("/windows/misc/", "track_count", 3);
        manager_ = new qvl_trackmanager;
        bring_to_front(manager_);
        editor_ = new qvl_editor;
        bring_to_front(editor_);

        qvl_track& t1 = track(0);
        clip_ = own(std::make_unique<qvl_clip>());
        t1_layer1_ = t1.add_layer(qvl_ptr<qvl_clip>(clip_), 0);
        t1_opacity1_ = &control(*t1_layer1_, "opacity");
        speed_ = &control(*clip_, "Speed");
        t1_layer2_ = t1.add_layer(qvl_ptr<qvl_clip>(), 1);
        t1_opacity2_ = &control(*t1_layer2_, "opacity");
        fader_ = &control(t1, "Fader");

        qvl_track& t2 = track(1);
        t2_layer1_ = t2.add_layer(qvl_ptr<qvl_clip>(), 0);
        t2_layer3_ = t2.add_layer(qvl_ptr<qvl_clip>(), 2);
        t2_opacity3_ = &control(*t2_layer3_, "opacity");
        manager_->activate(manager_->tracks()[1]);
    }

    void TearDown() override
    {
        owned_.clear();
        qvl_registry_test::TearDown();
    }

    qvl_track& track(size_t i) const { return *manager_->tracks().at(i); }

    template <class T>
    T* own(std::unique_ptr<T> widget)
    {
        T* raw = widget.get();
        owned_.push_back(std::move(widget));
        return raw;
    }

    // The layer's own control of that label, else a test child.
    qvl_widget& control(qvl_widget& parent, const char* label)
    {
        if (const qvl_ptr<qvl_widget> found = parent.find_child(label))
            return *found;
        return child(parent, label);
    }

    qvl_test_widget& child(qvl_widget& parent, const char* label)
    {
        qvl_test_widget* control = own(std::make_unique<qvl_test_widget>(qvl_kind_slider));
        parent.add_child(label, qvl_ptr<qvl_widget>(control));
        return *control;
    }

    qvl_ptr<qvl_widget> resolve(const wxString& address) const { return resolver_->resolve(address); }

    // Occupied layer slots over all tracks.
    int layer_total() const
    {
        int total = 0;
        for (const qvl_ptr<qvl_track>& t : manager_->tracks()) {
            for (int slot = 0; slot < qvl_track::slot_count(); ++slot)
                total += t->layer_at(slot) ? 1 : 0;
        }
        return total;
    }

    qvl_temp_resources resources_;
    qvl_use<qvl_settings> settings_;
    qvl_use<qvl_addressresolver> resolver_;
    std::vector<std::unique_ptr<qvl_widget>> owned_;
    qvl_trackmanager* manager_ = nullptr;
    qvl_editor* editor_ = nullptr;
    qvl_clip* clip_ = nullptr;
    qvl_ptr<qvl_layer> t1_layer1_;
    qvl_ptr<qvl_layer> t1_layer2_;
    qvl_ptr<qvl_layer> t2_layer1_;
    qvl_ptr<qvl_layer> t2_layer3_;
    qvl_widget* t1_opacity1_ = nullptr;
    qvl_widget* t1_opacity2_ = nullptr;
    qvl_widget* t2_opacity3_ = nullptr;
    qvl_widget* speed_ = nullptr;
    qvl_widget* fader_ = nullptr;
};

} // namespace

TEST_F(addresses_test, addresses_resolve_to_their_widgets)
{
    qvl_test_widget named;
    named.set_name("/qvl/set/next");
    const qvl_widget* add_receiver = editor_->find_child("add").get(); // the editor's own delayed receiver

    const struct {
        const char* address;
        const qvl_widget* widget;
    } cases[] = {
        {"/qvl/track/active/layer/active/opacity", t2_opacity3_},
        {"/QVL/TRACK/ACTIVE/LAYER/ACTIVE/OPACITY", t2_opacity3_},
        {"/qvl/track/0/layer/0/opacity", t2_opacity3_},
        {"//qvl//track/active/layer/active/opacity//", t2_opacity3_},
        {"/qvl/track/1", &track(0)},
        {"/qvl/track", &track(1)},
        {"/qvl/track/active", &track(1)},
        {"/qvl/track/3", &track(2)},
        {"/qvl/track/1/layer/1/opacity", t1_opacity1_},
        {"/qvl/track/1/layer/2/Opacity", t1_opacity2_},
        {"/qvl/track/1/layer", t1_layer2_.get()},
        {"/qvl/track/2/layer/1", t2_layer1_.get()},
        {"/qvl/track/active/layer/active/aspectratio", t2_layer3_.get()},
        {"/qvl/track/1/layer/1/clip", clip_},
        {"/qvl/track/1/layer/1/clip/media", clip_},
        {"/qvl/track/1/layer/1/clip/speed", speed_},
        {"/qvl/track/1/fader", fader_},
        {"/qvl/trackmanager", manager_},
        {"/qvl/editor", editor_},
        {"/qvl/preload/add", add_receiver},
        {"/qvl/set/next", &named},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(resolve(c.address).get(), c.widget);
    }
}

TEST_F(addresses_test, addresses_that_match_nothing_resolve_to_no_widget)
{
    qvl_test_widget sequencer_named;
    sequencer_named.set_name("/qvl/sequencer/1");
    qvl_test_widget named;
    named.set_name("/qvl/set/next");

    const char* const cases[] = {
        "",
        "/",
        "qvl",
        "/qvl/",
        "/qvl/track/4",                     // three tracks
        "/qvl/track/-1",                    // a number, but no track
        "/qvl/track/1/layer/3/opacity",     // free slot
        "/qvl/track/1/layer/9",             // outside the slots
        "/qvl/track/3/layer/active",        // no active layer
        "/qvl/track/1/layer/1/nosuchcontrol",    // no such child
        "/qvl/track/1/layer/2/clip",        // layer without a clip
        "/qvl/track/1/layer/2/clip/media",
        "/other/track/1",
        "/qvl/sequencer/1",                 // the sequencer's, never the name table's
        "/QVL/SET/NEXT",                    // registry names are exact
        "/qvl/trackmanager/",               // a fixed root only as the whole text
        // Only a plain decimal number selects by number; a typo never falls
        // back to the active track or layer.
        "/qvl/track/+1",
        "/qvl/track/ 1",
        "/qvl/track/1 ",
        "/qvl/track/4294967298",            // does not fit an int
        "/qvl/track/99999999999999999999",
        "/qvl/track/actve",
        "/qvl/track/1.0",
        "/qvl/track/+2/layer/active/opacity",
        "/qvl/track/active/layer/+1/opacity",
        "/qvl/track/1/layer/ 1/opacity",
        "/qvl/track/2/layer/4294967297",
        "/qvl/track/active/layer/actve/opacity",
    };
    for (const char* address : cases) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(resolve(address));
    }
}

TEST_F(addresses_test, active_addresses_follow_the_selection_and_dead_layers_resolve_to_nothing)
{
    const wxString address = "/qvl/track/active/layer/active/opacity";
    manager_->activate(manager_->tracks()[0]);
    EXPECT_EQ(resolve(address).get(), t1_opacity2_);
    track(0).set_active_layer(0);
    EXPECT_EQ(resolve(address).get(), t1_opacity1_);

    EXPECT_TRUE(track(0).delete_layer_at(0));
    EXPECT_FALSE(track(0).layer_at(0));
    EXPECT_FALSE(resolve(address));
    EXPECT_FALSE(resolve("/qvl/track/1/layer/1"));
    registry().delete_queued(); // the next frame pass
    EXPECT_FALSE(t1_layer1_);
}

TEST_F(addresses_test, a_fixture_names_a_layer_slot_and_fills_an_empty_one)
{
    EXPECT_EQ(resolve("/qvl/fixture/1/opacity").get(), t1_opacity1_);
    EXPECT_EQ(resolve("/qvl/fixture/2").get(), t1_layer2_.get());
    EXPECT_EQ(resolve("/qvl/fixture/7/opacity").get(), t2_opacity3_);

    // Fixture 6 is slot 2 of track 2: empty, so a layer without a clip is
    // created there and its track becomes active.
    manager_->activate(manager_->tracks()[0]);
    const qvl_ptr<qvl_widget> created = resolve("/qvl/fixture/6");
    ASSERT_TRUE(created);
    const qvl_ptr<qvl_layer> layer = track(1).layer_at(1);
    EXPECT_EQ(created.get(), static_cast<qvl_widget*>(layer.get()));
    EXPECT_FALSE(layer->get_clip());
    EXPECT_EQ(manager_->active_track_index(), 1);

    // The next resolution finds that layer and creates nothing.
    qvl_widget& rotation = control(*layer, "rotation");
    const int layers = layer_total();
    EXPECT_EQ(resolve("/qvl/fixture/6/rotation").get(), &rotation);
    EXPECT_EQ(layer_total(), layers);
}

TEST_F(addresses_test, a_fixture_without_a_slot_gives_nothing_and_leaves_the_layers_alone)
{
    const int layers = layer_total();
    const char* const cases[] = {
        "/qvl/fixture/0/opacity",   // numbers count from 1
        "/qvl/fixture/abc/opacity", // no number
        "/qvl/fixture/-2/opacity",
        "/qvl/fixture",
        "/qvl/fixture/13/opacity",  // slot 1 of a fourth track
    };
    for (const char* address : cases) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(resolve(address));
        EXPECT_EQ(layer_total(), layers);
        EXPECT_TRUE(t1_layer1_) << "the layer in slot 1 of track 1 was replaced";
        EXPECT_EQ(manager_->active_track_index(), 1);
    }
}

TEST_F(addresses_test, the_address_of_a_widget_resolves_back_to_it)
{
    const struct {
        qvl_widget* widget;
        const char* address;
    } cases[] = {
        {t1_opacity2_, "/qvl/track/1/layer/2/Opacity"},
        {t2_opacity3_, "/qvl/track/2/layer/3/Opacity"},
        {speed_, "/qvl/track/1/layer/1/clip/Speed"},
        {fader_, "/qvl/track/1/Fader"}, // by the track's registry name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const qvl_ptr<qvl_widget> widget(c.widget);
        EXPECT_EQ(resolver_->address_of(widget), c.address);
        EXPECT_EQ(resolve(resolver_->address_of(widget)).get(), c.widget);
    }
}

TEST_F(addresses_test, the_address_of_a_widget_outside_the_tracks)
{
    qvl_test_widget named_parent;
    named_parent.set_name("/qvl/set");
    qvl_test_widget& next = child(named_parent, "next: go to the next patch");
    EXPECT_EQ(resolver_->address_of(qvl_ptr<qvl_widget>(&next)), "/qvl/set/next: go to the next patch");

    qvl_test_widget unnamed_parent;
    qvl_test_widget& inner = child(unnamed_parent, "inner");
    EXPECT_EQ(resolver_->address_of(qvl_ptr<qvl_widget>(&inner)), "");
    EXPECT_EQ(resolver_->address_of(qvl_ptr<qvl_widget>(&unnamed_parent)), "");
    EXPECT_EQ(thrown_text([&] { resolver_->address_of(qvl_ptr<qvl_widget>()); }), "Null pointer");
}

TEST_F(addresses_test, the_wheel_nudges_the_widget_of_its_address)
{
    const wxString address = "/qvl/track/active/layer/active/opacity";
    t2_opacity3_->set_value(0.5f);
    nudge_wheel_target(address, 0.05);
    EXPECT_FLOAT_EQ(t2_opacity3_->get_value(), 0.55f);
    nudge_wheel_target(address, -0.8); // the widget clamps
    EXPECT_FLOAT_EQ(t2_opacity3_->get_value(), 0.0f);
    nudge_wheel_target("---", 0.05);    // resolves to nothing: no effect
    EXPECT_FLOAT_EQ(t2_opacity3_->get_value(), 0.0f);
}
