/*
 * Builds and takes down the surroundings a mixer test needs, and offers helpers for tests inside
 * the running program. SetUp prepares the folder, the registry and the render size, but the
 * managers appear only with build_mixer, so a test can choose its mode files first. Clips point at
 * media kept by the fixture, which dictates the order of the teardown.
 */
#include "tests/mixer/qvl_mixer_test.h"

#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widgetregistry.h"

#include <cstdlib>

void qvl_mixer_test::SetUp()
{
    qvl_gl_test::SetUp();
    resources = std::make_unique<qvl_temp_resources>();
    qvl_widgetregistry::create();
    set_setting("/windows/out/", "use_different_rendersize", 1);
    set_setting("/windows/out/", "rendersizeX", 320);
    set_setting("/windows/out/", "rendersizeY", 240);
}

void qvl_mixer_test::TearDown()
{
    // Clips are queued while the registry still exists. Their media are freed only after the
    // registry is destroyed, because the clips hold plain pointers to them, and the folder goes
    // last.
    for (const qvl_ptr<qvl_clip>& clip : clips)
        qvl_widgetregistry::instance()->queue_delete(clip);
    qvl_widgetregistry::destroy();
    media.clear();
    delete media_manager;
    media_manager = nullptr;
    resources.reset();
}

void qvl_mixer_test::build_mixer(const std::string& layer_modes, const std::string& wipe_modes)
{
    // The mode files have to be in place before the track manager is constructed.
    resources->write("layer-wipe-track/layermodes.txt", layer_modes);
    resources->write("layer-wipe-track/wipemodes.txt", wipe_modes);
    media_manager = new qvl_mediamanager;
    manager = new qvl_trackmanager;
    bring_to_front(manager);
}

void qvl_mixer_test::set_setting(const char* path, const char* key, int value)
{
    qvl_use<qvl_settings> settings;
    settings->set_int(path, key, value);
}

qvl_track& qvl_mixer_test::track(int index) const
{
    // at() throws on a bad index; a negative one becomes a huge size_t and throws as well.
    return *manager->tracks().at(static_cast<size_t>(index));
}

qvl_ptr<qvl_clip> qvl_mixer_test::solid_clip(qvl_rgba colour, int width, int height)
{
    // Each medium is allocated separately, so its address stays valid for the clip when the vector
    // grows.
    media.push_back(std::make_unique<qvl_solid_media>(width, height, colour));
    qvl_clip* clip = new qvl_clip;
    clip->set_media(media.back().get());
    clips.emplace_back(clip);
    return clips.back();
}

void qvl_mixer_test::update_clips()
{
    for (const qvl_ptr<qvl_track>& t : manager->tracks()) {
        for (int slot = 0; slot < qvl_track::slot_count(); ++slot) {
            if (const qvl_ptr<qvl_layer> layer = t->layer_at(slot))
                layer->update_clip();
        }
    }
}

std::vector<qvl_rgba> qvl_mixer_test::texture_pixels(GLuint texture, int& width, int& height) const
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // Four bytes per pixel make each row a multiple of OpenGL's default pack alignment of 4, so
    // the rows arrive without padding.
    std::vector<qvl_rgba> pixels(static_cast<size_t>(width) * height);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

void write_program_mixer_resources(qvl_temp_resources& resources)
{
    for (const char* file : {"layer-wipe-track/layermodes.txt", "layer-wipe-track/wipemodes.txt",
                             "effects/0-No-Effect.fxpack"})
        resources.write(file, shipped_resource(file));
}

qvl_ptr<qvl_layer> put_clip_on_first_layer(qvl_cached_media& medium)
{
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    // The check comes before the clip is made, so no clip is left over when there is no manager.
    if (!manager)
        return qvl_ptr<qvl_layer>();
    qvl_clip* clip = new qvl_clip;
    clip->set_media(&medium);
    return manager->add_layer(qvl_ptr<qvl_clip>(clip), 0, 0);
}

void remove_layer_and_clip(const qvl_ptr<qvl_layer>& layer)
{
    // The clip is fetched before its layer is deleted, since the layer is the way to reach it.
    const qvl_ptr<qvl_clip> clip = layer->get_clip();
    qvl_trackmanager::instance()->delete_layer(layer);
    qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clip));
    qvl_run_events(100);
}
