/*
 * Draws the output stage into an off-screen target and reads its output texture back as rows of
 * pixels. A test calls start once after SetUp, since the output stage and the editor do not exist
 * before it; the frame functions then differ in what they update before they share draw_output.
 * The size given to start is also the row length by which at() finds a pixel.
 */
#include "tests/keystone/qvl_keystone_test.h"

#include "media/qvl_cached_pic.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "platform/qvl_framebufferobject.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/filename.h>
#include <wx/utils.h>

void qvl_keystone_test::SetUp()
{
    qvl_mixer_test::SetUp();
    const char* const checker = "skin/keystone/256/checker.png";
    resources->write(checker, shipped_resource(checker));
}

void qvl_keystone_test::TearDown()
{
    // Goes before the mixer it draws. For a test that never called start the pointer is null and
    // the delete does nothing.
    delete render;
    render = nullptr;
    qvl_mixer_test::TearDown();
}

void qvl_keystone_test::start(int render_width, int render_height, int samples)
{
    width = render_width;
    height = render_height;
    // The settings are written before anything is built, so that objects reading them at creation
    // get the test's values.
    set_setting("/windows/out/", "rendersizeX", width);
    set_setting("/windows/out/", "rendersizeY", height);
    set_setting("/performance/", "keystone_multisampling_size", samples);
    build_mixer();
    render = new qvl_render;
    bring_to_front(render);
    editor = new qvl_editor;
    bring_to_front(editor);
}

void qvl_keystone_test::show_colour(qvl_rgba colour)
{
    track(0).add_layer(solid_clip(colour), qvl_track::no_slot);
    track(0).set_value_no_partner(1.0f);
    for (size_t i = 1; i < manager->tracks().size(); ++i)
        manager->tracks()[i]->set_value_no_partner(0.0f);
}

std::vector<qvl_rgba> qvl_keystone_test::frame()
{
    media_manager->update();
    return draw_output();
}

std::vector<qvl_rgba> qvl_keystone_test::frame_with_update()
{
    media_manager->update();
    qvl_widgetregistry::instance()->update_widgets();
    return draw_output();
}

std::vector<qvl_rgba> qvl_keystone_test::draw_output()
{
    // Surfaces drawn for the first time may wait for later passes of the
    // keystone pass; each pass that draws surfaces draws one of them.
    const auto not_drawn = [this] {
        // Counts the surfaces that the output stage has not drawn yet.
        size_t count = 0;
        for (const qvl_ptr<qvl_keystone2element>& element : keystone().elements())
            count += element->drawn_by_output ? 0 : 1;
        return count;
    };
    size_t waiting = not_drawn();
    size_t before = 0;
    // Runs at least one pass and goes on while the count falls: 3 waiting surfaces take three
    // passes (3, 2, 1, 0). A surface that never gets drawn leaves the count unchanged, which ends
    // the loop instead of hanging the test.
    do {
        qvl_offscreen_target window(width, height);
        window.bind();
        render->draw();
        qvl_framebufferobject::unbind();
        before = waiting;
        waiting = not_drawn();
    } while (waiting != 0 && waiting < before);
    int texture_width = 0;
    int texture_height = 0;
    const std::vector<qvl_rgba> whole = texture_pixels(render->output_texture(false), texture_width, texture_height);
    std::vector<qvl_rgba> shown;
    // The texture may be larger than the render size, so rows are found by the texture's width and
    // cut to the test's. With a width of 320 in a texture of 512, row 2 starts at pixel 1024 and
    // gives 320 pixels.
    for (int y = 0; y < height && y < texture_height; ++y) {
        const auto row = whole.begin() + static_cast<std::ptrdiff_t>(y) * texture_width;
        shown.insert(shown.end(), row, row + std::min(width, texture_width));
    }
    return shown;
}

std::vector<qvl_rgba> qvl_keystone_test::frame_with_pictures()
{
    // The first frame makes the surfaces ask for their pictures; without it there would be nothing
    // to wait for. After a timeout the frames are drawn all the same, and the test's own checks
    // show the missing picture.
    frame();
    const int step_ms = 10;
    for (int waited = 0; waited < 10000 && pictures_loading > 0; waited += step_ms)
        wxMilliSleep(step_ms);
    frame();
    return frame();
}

qvl_keystone2& qvl_keystone_test::keystone() const
{
    return editor->keystone();
}

qvl_rgba qvl_keystone_test::at(const std::vector<qvl_rgba>& pixels, int x, int y) const
{
    // At a width of 256 the pixel (10, 2) is index 522. An index past the end throws, but an x
    // beyond the width lands in a higher row.
    return pixels.at(static_cast<size_t>(y) * width + x);
}

std::string qvl_keystone_test::path(const std::string& name) const
{
    return resources->folder() + "/" + name;
}

bool qvl_keystone_test::save(const std::string& name)
{
    return keystone().save_file(wxFileName(wxString::FromUTF8(path(name))));
}

bool qvl_keystone_test::load(const std::string& name)
{
    return keystone().load_file(wxFileName(wxString::FromUTF8(path(name))));
}

bool qvl_keystone_test::load_fresh(const std::string& name)
{
    // The old editor is deleted at once, before the new one exists. References taken from
    // keystone() earlier are dangling afterwards.
    qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(editor));
    qvl_widgetregistry::instance()->delete_queued();
    editor = new qvl_editor;
    bring_to_front(editor);
    return load(name);
}
