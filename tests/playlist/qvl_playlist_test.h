#pragma once
// Tests of the playlist: the mixer, editor and set of the patch tests with
// two tracks (the editor's preload bank has 15 places), the editor's
// playlist panel of one page of 3 x 20 cells, solid preloads, and frames on
// the fixed frame clock at 50 a second: the widgets' frame pass, then the
// tracks mix.
#include "tests/mixer/patch_fixture.h"

#include "core/qvl_fixed_frame_clock.h"

#include <string>

class qvl_layer;
class qvl_playlist;
class qvl_playlistcontainer;
class qvl_playlistitem;
class qvl_preloadclip;

class qvl_playlist_test : public qvl_patch_test {
protected:
    static constexpr int frame_rate = 50;

    void SetUp() override;
    void TearDown() override;

    qvl_playlistcontainer& page() const;
    qvl_playlistitem& cell(int column, int row) const;
    // A trigger cell of the preload place (from 1) in the advance mode.
    qvl_playlistitem& trigger_cell(int column, int row, int place, const char* mode);
    qvl_preloadclip& preload(int index) const;
    // Place index shows a solid medium of the colour that plays for the
    // milliseconds (25 frames).
    void preload_colour(int index, qvl_rgba colour, int64_t milliseconds = 1000);
    // Frames until the clock has advanced by the milliseconds.
    void run_frames(int64_t milliseconds);
    void run_frame() { run_frames(1000 / frame_rate); }
    // The centre pixel of the first track's mix.
    qvl_rgba output_pixel();
    // The layer in the slot of the first track; empty when there is none.
    qvl_ptr<qvl_layer> first_track_layer(int slot) const;
    // A path in the test's resources folder.
    std::string path(const std::string& name) const;

    qvl_playlist* playlist = nullptr;
    qvl_fixed_frame_clock frame_clock;
};
