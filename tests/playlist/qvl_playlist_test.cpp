/*
 * Sets up a two-track show with a playlist in its editor, and gives the tests short ways to fill
 * cells and preloads, run frames and read the mix. Set-up resets the global clocks, and run_frames
 * then moves them on, so results do not depend on real time. A typical test fills a preload,
 * points a trigger cell at it, plays the row, runs frames and looks at the layer or the centre
 * pixel.
 */
#include "tests/playlist/qvl_playlist_test.h"

#include "core/qvl_globals.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "tests/support/qvl_solid_media.h"
#include "widgets/qvl_widgetregistry.h"

namespace {

const int solid_side = 64;
const float frame_ms = 40;

} // namespace

void qvl_playlist_test::SetUp()
{
    qvl_patch_test::SetUp();
    // No load progress window shows itself during a test: a load takes
    // less than the longest delay the setting allows.
    set_setting(qvl_ranges::progress_delay_ms.path, qvl_ranges::progress_delay_ms.key,
                qvl_ranges::progress_delay_ms.most);
    build_show(2);
    global_clock = 0;
    global_clock_real = 0;
    frame_counter = 0;
    // The fixture owns the playlist: the editor is handed a pointer to it, and TearDown deletes it
    // before the base class clears the rest.
    playlist = new qvl_playlist;
    editor->set_playlist(qvl_ptr<qvl_widget>(playlist));
}

void qvl_playlist_test::TearDown()
{
    delete playlist;
    qvl_patch_test::TearDown();
}

qvl_playlistcontainer& qvl_playlist_test::page() const
{
    return playlist->page(0);
}

qvl_playlistitem& qvl_playlist_test::cell(int column, int row) const
{
    return *page().cell_at(column, row);
}

qvl_playlistitem& qvl_playlist_test::trigger_cell(int column, int row, int place, const char* mode)
{
    qvl_playlistitem& trigger = cell(column, row);
    trigger.type = qvl_playlistitem::type_trigger;
    trigger.preload_index = place;
    trigger.clip_trigger_mode = mode;
    return trigger;
}

qvl_preloadclip& qvl_playlist_test::preload(int index) const
{
    return *editor->preload_bank().preload_clip(index);
}

void qvl_playlist_test::preload_colour(int index, qvl_rgba colour, int64_t milliseconds)
{
    media.push_back(std::make_unique<qvl_solid_media>(solid_side, solid_side, colour));
    // A part of a frame is dropped: 1000 ms at 40 ms gives 25 frames, and so does 1010 ms.
    const auto frames = static_cast<uint32_t>(static_cast<float>(milliseconds) / frame_ms);
    media.back()->set_format(solid_side, solid_side, frames, false, false, frame_ms);
    preload(index).set_media(media.back().get());
}

void qvl_playlist_test::run_frames(int64_t milliseconds)
{
    // Runs whole frames until the end is reached or passed, and none for zero or less; at 20 ms a
    // frame, 30 ms takes two.
    const int64_t end = global_clock + milliseconds;
    while (global_clock < end) {
        global_clock = frame_clock.advance(global_clock, frame_rate);
        global_clock_real = static_cast<double>(global_clock);
        ++frame_counter;
        qvl_pending_loads::run_next();
        qvl_widgetregistry::instance()->update_and_draw();
        // The mix comes last, so it shows what the widgets changed in this same frame.
        mix_tracks();
    }
}

qvl_rgba qvl_playlist_test::output_pixel()
{
    int width = 0;
    int height = 0;
    const std::vector<qvl_rgba> pixels = texture_pixels(track(0).output_texture(), width, height);
    // Pixels lie row by row, so a 4 x 4 picture has its centre at 2 * 4 + 2 = 10; at() throws if
    // the picture is empty.
    return pixels.at(static_cast<size_t>(height / 2 * width + width / 2));
}

qvl_ptr<qvl_layer> qvl_playlist_test::first_track_layer(int slot) const
{
    return track(0).layer_at(slot);
}

std::string qvl_playlist_test::path(const std::string& name) const
{
    return resources->folder() + "/" + name;
}
