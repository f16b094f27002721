// Receiver addresses of the controls in the tracks: the address a widget is
// given (as a control dropped on a device mapping gets it) resolves back to
// that widget, for every form of layer, clip and effect address, and the
// values the tracks collect for sending are named by such addresses.
#include "tests/mixer/qvl_effects_test.h"

#include "io/qvl_addressresolver.h"
#include "media/qvl_clip.h"
#include "media/qvl_effectsmanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_colorpicker.h"

#include <gtest/gtest.h>

#include <map>

using namespace qvl_test_colours;

namespace {

// A layer in slot 2 of track 2 whose clip runs the effects "shade" (a slider
// and a colour), none, and "tint" (two sliders).
class effect_addresses_test : public qvl_effects_test {
protected:
    void SetUp() override
    {
        qvl_effects_test::SetUp();
        // The pack files must be written before scan(), and the chain below can name "shade" and
        // "tint" once they have been scanned.
        write_pack("0-No-Effect.fxpack", pass_through_source);
        // The uniforms become the parameters of the effect in their order: the slider is parameter
        // 0 and the colour parameter 1.
        write_pack("shade.fxpack", "uniform float qvl_vertslider_Depth_0_1_0x5_qvl;\n"
                                   "uniform vec4 qvl_colorcontrol_Shade_1_0x5_0_1_qvl;\n"
                                   "void main(void) { gl_FragColor = qvl_colorcontrol_Shade_1_0x5_0_1_qvl * "
                                   "qvl_vertslider_Depth_0_1_0x5_qvl; }\n");
        write_pack("tint.fxpack", "uniform float qvl_vertslider_Red_0_1_0x5_qvl;\n"
                                  "uniform float qvl_vertslider_Blue_0_1_0x25_qvl;\n"
                                  "void main(void) { gl_FragColor = vec4(qvl_vertslider_Red_0_1_0x5_qvl, 0.0, "
                                  "qvl_vertslider_Blue_0_1_0x25_qvl, 1.0); }\n");
        scan();
        clip = solid_clip(orange);
        // The empty middle position keeps its number, so "tint" has index 2 here and is effect/3
        // in an address.
        clip->set_effect_chain({"shade", qvl_effectsmanager::no_effect, "tint"});
        // Indexes start at 0 in the code and at 1 in addresses: track(1) and slot 1 are
        // /qvl/track/2/layer/2.
        layer = track(1).add_layer(clip, 1);
        ASSERT_TRUE(layer);
    }

    qvl_use<qvl_addressresolver> resolver;
    qvl_ptr<qvl_clip> clip;
    qvl_ptr<qvl_layer> layer;
};

} // namespace

TEST_F(effect_addresses_test, every_address_form_of_a_control_in_the_tracks_resolves_back_to_it)
{
    const qvl_ptr<qvl_widget> shade_colour = clip->get_effect_param(0, 1);
    ASSERT_TRUE(shade_colour);
    // Asserted before the cast, because a dynamic_cast to a reference throws when the type does
    // not match.
    ASSERT_EQ(shade_colour->get_type(), qvl_kind_colorpicker);
    qvl_colorpicker& picker = dynamic_cast<qvl_colorpicker&>(*shade_colour);
    const qvl_ptr<qvl_widget> layer_opacity = layer->find_child("Opacity");
    const qvl_ptr<qvl_widget> clip_speed = clip->find_child("Speed");
    const qvl_ptr<qvl_widget> track_mode = track(1).find_child("Mode");
    const wxString base = "/qvl/track/2/layer/2/";
    // A colour has two kinds of address. As a whole it is a parameter, here param/2; its
    // components go through color/1, which counts the colours of the effect alone. So the effect's
    // second parameter is its first colour.
    const struct {
        qvl_ptr<qvl_widget> widget;
        wxString address;
    } cases[] = {
        {layer_opacity, base + layer_opacity->get_label()},
        {clip_speed, base + "clip/" + clip_speed->get_label()},
        {clip->get_effect_param(0, 0), base + "clip/effect/1/param/1"},
        {shade_colour, base + "clip/effect/1/param/2"},
        {picker.find_component("green"), base + "clip/effect/1/color/1/green"},
        {picker.find_component("saturation"), base + "clip/effect/1/color/1/saturation"},
        {clip->get_effect_param(2, 0), base + "clip/effect/3/param/1"},
        {clip->get_effect_param(2, 1), base + "clip/effect/3/param/2"},
        {track_mode, "/qvl/track/2/" + track_mode->get_label()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Stops at a control that was not found, which would otherwise go into address_of as null.
        ASSERT_TRUE(c.widget);
        EXPECT_EQ(resolver->address_of(c.widget), c.address);
        EXPECT_EQ(resolver->resolve(c.address), c.widget);
    }
}

TEST_F(effect_addresses_test, collected_values_are_named_by_the_addresses_of_their_controls)
{
    // Differs from what the other controls were given, so the value found under 3/param/2 can be
    // traced to this one.
    clip->get_effect_param(2, 1)->set_value(0.75f);
    std::map<wxString, float> values;
    manager->collect_values("/qvl/", values);
    const wxString effects = "/qvl/track/2/layer/2/clip/effect/";
    for (const char* key : {"1/param/1", "1/param/2", "3/param/1", "3/param/2"})
        EXPECT_EQ(values.count(effects + key), 1u) << key;
    EXPECT_FLOAT_EQ(values[effects + "3/param/2"], 0.75f);
    size_t clip_values = 0;
    for (const auto& [key, value] : values) {
        // The layer and the track collect values too; only those of the clip are resolved and
        // counted here.
        if (!key.Contains("/clip/"))
            continue;
        SCOPED_TRACE(key.utf8_string());
        ++clip_values;
        // Goes the other way round from the collecting: the key has to lead to a control that
        // holds the collected value.
        const qvl_ptr<qvl_widget> control = resolver->resolve(key);
        ASSERT_TRUE(control);
        EXPECT_FLOAT_EQ(control->get_value(), value);
    }
    // The count also guards the loop, which would pass without checking a thing if no key held
    // "/clip/". The four are two parameters each of "shade" and "tint"; a colour counts once, not
    // once for each component.
    EXPECT_EQ(clip_values, 10u) << "six of the clip's own and four of its effects";
}
