// What the decoder threads of a clip's medium hear from the clip: the audio
// gain through the layers and tracks that show it, read from other threads
// while the clip plays.
#include "tests/media/qvl_clip_test.h"

#include "core/qvl_globals.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_widgetregistry.h"

#include <atomic>
#include <thread>

namespace {

// Adds tracks to the clip fixture and a frame step, so that tests can place clips on layers and
// let them publish their state.
class clip_audio : public qvl_clip_test {
protected:
    qvl_track& track(size_t i) const { return *tracks->tracks().at(i); }

    // One frame: the clip publishes what other threads read.
    void next_frame(const qvl_ptr<qvl_clip>& clip)
    {
        // The counter and the clock move together, 40 ms a step, before the clip is updated; the
        // gain is then the one for this new frame.
        ++frame_counter;
        global_clock += 40;
        clip->update_and_render();
    }

    qvl_trackmanager* tracks = make_tracks();
};

struct shown_on {
    float opacity;
    int track; // -1: a layer of no track
    float track_value;
};

} // namespace

TEST_F(clip_audio, the_gain_is_the_volume_lowered_by_what_shows_the_clip)
{
    // The gain is the lowest of the volume 0.7, the opacities of the layers and the values of
    // their tracks, not their product: opacity 0.5 on a track at 0.8 gives 0.5, not 0.28. A layer
    // of no track counts as 0. Without cascading fade the volume alone applies.
    const struct {
        const char* name;
        bool cascading_fade;
        bool silent_if_no_layer;
        std::vector<shown_on> layers;
        double gain;
    } cases[] = {
        {"no layer", true, true, {}, 0},
        {"no layer, not silenced", true, false, {}, 0.7},
        {"one layer on a track", true, true, {{0.5f, 0, 0.8f}}, 0.5},
        {"the track lower than the layer", true, true, {{0.9f, 0, 0.6f}}, 0.6},
        {"the lowest of two", true, true, {{0.5f, 0, 0.8f}, {1.0f, 1, 0.3f}}, 0.3},
        {"a layer of no track", true, true, {{1.0f, 0, 1.0f}, {1.0f, -1, 1.0f}}, 0},
        {"without cascading fade", false, true, {{0.5f, 0, 0.8f}}, 0.7},
    };
    for (const auto& c : cases) {
        settings->set_bool("/audiomanager/clips/", "silent_if_no_layer", c.silent_if_no_layer);
        const qvl_ptr<qvl_clip> clip = make_clip();
        clip->set_volume(0.7);
        clip->set_cascading_fade(c.cascading_fade);
        std::vector<qvl_ptr<qvl_layer>> layers;
        for (const shown_on& on : c.layers) {
            qvl_ptr<qvl_layer> layer;
            if (on.track >= 0) {
                layer = track(size_t(on.track)).add_layer(clip, qvl_track::no_slot);
                track(size_t(on.track)).set_value_no_partner(on.track_value);
            } else {
                // A layer made by hand, as one added through a track would have that track's
                // value.
                layer = qvl_ptr<qvl_layer>(new qvl_layer);
                layer->set_clip(clip);
            }
            layer->set_effective(qvl_layer::row_opacity, on.opacity);
            layers.push_back(layer);
        }
        // The settings above reach get_audio_gain only through an update of the clip, so this step
        // must come before the check.
        next_frame(clip);
        EXPECT_NEAR(clip->get_audio_gain(), c.gain, 1e-6) << c.name;
        for (size_t i = 0; i < layers.size(); ++i) {
            // The tracks are shared by all cases, so their layers must let go of the clip. Only
            // layers created by hand are queued for deletion here.
            layers[i]->set_clip(qvl_ptr<qvl_clip>());
            if (c.layers[i].track < 0)
                qvl_widgetregistry::instance()->queue_delete(layers[i]);
        }
    }
}

TEST_F(clip_audio, other_threads_read_sync_times_and_gain_while_clips_play)
{
    const wxString shots = write_shots("shots"); // opened by the manager, whose loader thread runs too
    std::vector<qvl_ptr<qvl_clip>> playing;
    for (int i = 0; i < 3; ++i) {
        playing.push_back(make_clip());
        playing.back()->load_media(shots, false);
    }
    track(0).add_layer(playing[0], qvl_track::no_slot);
    // The threads talk through these atomics alone: done ends the reader, and the counters show
    // that it really ran.
    std::atomic<bool> done{false};
    std::atomic<int> restarts{0};
    std::atomic<int> polls{0};
    // The reader holds the clip list by reference, so the list stays unchanged from here until the
    // join.
    std::thread decoder([&] {
        while (!done) {
            for (const qvl_ptr<qvl_clip>& clip : playing) {
                double position = 0, restart = 0, frame = 0;
                // Goes through the sync master interface, as a decoder does, while the main thread
                // updates the same clip.
                qvl_syncmaster& master = *clip.get();
                master.get_sync_times(position, restart, frame);
                if (restart >= 0)
                    restarts.fetch_add(1);
                if (master.get_gain() < 0 || master.get_channel() != 0)
                    ADD_FAILURE() << "gain or channel out of range";
                std::vector<int64_t> chunks;
                clip->list_needed_chunks(chunks, 8);
            }
            polls.fetch_add(1);
        }
    });
    // Waiting for a new poll before each step keeps the threads interleaved; otherwise 300 quick
    // steps could be over before the reader had looked once.
    for (int frame = 0; frame < 300; ++frame) {
        // The reader polls between any two frames.
        for (const int seen = polls.load(); polls.load() == seen;)
            std::this_thread::yield();
        for (const qvl_ptr<qvl_clip>& clip : playing) {
            // Changes the speed to 1.0 at frames 0, 50, 100 and so on and back to 0.9 in between,
            // so the sync times change while they are being read.
            clip->find_child("Speed")->set_value(frame % 50 == 0 ? 1.0f : 0.9f);
            next_frame(clip);
        }
        // Moves the opacity through 0 to 0.9, so the gain changes as well.
        track(0).layer_at(0)->set_effective(qvl_layer::row_opacity, float(frame % 10) / 10);
    }
    // Must be set before the join, as the reader loops until it sees it, and the join must come
    // before the clips go out of scope.
    done = true;
    decoder.join();
    EXPECT_GT(restarts.load(), 0);
}
