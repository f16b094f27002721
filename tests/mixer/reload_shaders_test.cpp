// "Reload shaders" in the running program: an effect pack changed on disk
// takes effect in the output window once the menu item is chosen.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_render.h"
#include "tests/mixer/qvl_mixer_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/menu.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The id goes into a menu event built by hand, which chooses the item without opening the menu. It
// has to match the id the program handles.
const int reload_shaders_item = 6009;

// A final effect that keeps one channel of the picture: 0 red, 1 green.
std::string one_channel_pack(int channel)
{
    // Channel 0 gives vec4(c.r, 0.0, 0.0, 1.0), turning 200, 100, 40 into 200, 0, 0. Channel 1
    // gives vec4(0.0, c.g, 0.0, 1.0), turning it into 0, 100, 0.
    const std::string kept = channel == 0 ? "c.r, 0.0" : "0.0, c.g";
    return effect_pack_bytes("channel", "uniform sampler2D qvl_tex_plus_0_qvl;\n"
                                        "void main(void)\n{\n"
                                        "    vec4 c = texture2D(qvl_tex_plus_0_qvl, gl_TexCoord[0].xy);\n"
                                        "    gl_FragColor = vec4(" +
                                            kept + ", 0.0, 1.0);\n}\n");
}

// Whether the centre of the output window shows the colour (each channel
// within 2) within a generous wait.
::testing::AssertionResult output_centre_shows(const std::array<uint8_t, 3>& colour)
{
    qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
    const wxSize size = output->GetClientSize();
    std::array<uint8_t, 3> shown{};
    // Up to 100 rounds, each asking for a repaint and running two frames, and the first match ends
    // the wait.
    for (int wait = 0; wait < 100; ++wait) {
        output->Refresh();
        qvl_run_frames(2);
        shown = window_pixel(output, size.x / 2, size.y / 2);
        bool near = true;
        // The bytes are promoted to int before the subtraction, so 199 against 200 is -1 and not
        // 255.
        for (size_t i = 0; i < shown.size(); ++i)
            near = near && std::abs(shown[i] - colour[i]) <= 2;
        if (near)
            return ::testing::AssertionSuccess();
    }
    // The casts print the last pixel seen as numbers; uint8_t would be streamed as characters.
    return ::testing::AssertionFailure() << "shows " << int(shown[0]) << ", " << int(shown[1]) << ", "
                                         << int(shown[2]);
}

} // namespace

TEST(reload_shaders, a_changed_pack_shows_in_the_output_window_after_reload_own_display)
{
    qvl_temp_resources resources;
    write_program_mixer_resources(resources);
    // The red version has to be on disk before the program starts, because the effect is later
    // chosen by the pack's name.
    resources.write("effects/channel.fxpack", one_channel_pack(0));
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    const std::string pack = resources.folder() + "/effects/channel.fxpack";
    ASSERT_EQ(qvl_run_app([pack] {
                  ASSERT_TRUE(qvl_run_frames(3));
                  qvl_render* render = qvl_render::instance();
                  ASSERT_TRUE(render);
                  qvl_solid_media media(64, 64, {200, 100, 40, 255});
                  const qvl_ptr<qvl_layer> layer = put_clip_on_first_layer(media);
                  ASSERT_TRUE(layer);
                  layer->select_scale_mode(qvl_layer::scale_fill);
                  // The effect is chosen by way of the saved state: save the output stage, change
                  // the FinalFX name, load it back.
                  TiXmlElement saved("Render");
                  render->save_xml(saved);
                  TiXmlElement* element = saved.FirstChildElement("RenderOutput");
                  element->FirstChildElement("FinalFX")->SetAttribute("name", "channel");
                  render->load_xml(element, 0);
                  // Seeing red alone proves that the first version of the pack is running before
                  // the file changes.
                  EXPECT_TRUE(output_centre_shows({200, 0, 0}));

                  // The temporary stream is closed at the end of this statement, so the new pack
                  // is complete on disk before the next frame runs.
                  std::ofstream(pack, std::ios::binary | std::ios::trunc) << one_channel_pack(1);
                  // The check below succeeds at its first match, so these frames come first to
                  // give an unwanted early reload the time to show.
                  ASSERT_TRUE(qvl_run_frames(3));
                  EXPECT_TRUE(output_centre_shows({200, 0, 0})) << "the loaded pack runs until reloaded";
                  wxCommandEvent choice(wxEVT_MENU, reload_shaders_item);
                  choice.SetEventObject(the_main_frame()->GetMenuBar());
                  // The event is handled within this call, and true means that a handler took it.
                  EXPECT_TRUE(the_main_frame()->ProcessWindowEvent(choice));
                  EXPECT_TRUE(output_centre_shows({0, 100, 0}));

                  // The medium is a local of this lambda, so the clip that points at it has to go
                  // before the lambda returns.
                  remove_layer_and_clip(layer);
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
