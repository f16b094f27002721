#include "tests/video/qvl_video_test.h"

#include "core/qvl_globals.h"
#include "tests/support/qvl_sound_tools.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/video/qvl_audio_test.h"
#include "video/qvl_audiomanager.h"
#include "video/qvl_linksunten.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

const char* const generators_path = "/generators/";
constexpr int input_rate = 44100;

// The slider of band i ("/qvl/audiochannel" + i) is slider i + 1.
constexpr size_t band_slider(int band)
{
    return static_cast<size_t>(band) + 1;
}

class linksunten_test : public qvl_video_test {
protected:
    linksunten_test() { settings->set_bool("/audiomanager/out/", "open_audio", false); }

    std::unique_ptr<qvl_linksunten> make_panel()
    {
        auto panel = std::make_unique<qvl_linksunten>();
        panel->set_bbox(0, 0, 8.5f, 0.32f);
        return panel;
    }

    static void tap(qvl_linksunten& panel, int64_t at)
    {
        global_clock = at;
        for (int state : {qvl_mouse::press, qvl_mouse::release}) {
            qvl_mouseevent event;
            event.state = state;
            event.button = 0;
            panel.beat_button().on_mouse(event);
        }
    }

    void draw_at(qvl_linksunten& panel, int64_t clock)
    {
        global_clock = clock;
        panel.draw();
    }
};

} // namespace

TEST_F(linksunten_test, taps_give_a_tempo_from_the_sixth_on_and_are_forgotten_ten_seconds_later)
{
    settings->set_int(generators_path, "beatdetectiontype", qvl_linksunten::beat_taps);
    struct tap_case {
        int taps;
        int64_t spacing;
        float bpm;
    };
    for (const tap_case& c : {tap_case{5, 100, 60}, tap_case{6, 100, 600}, tap_case{6, 500, 120}}) {
        const std::unique_ptr<qvl_linksunten> panel = make_panel();
        for (int i = 0; i < c.taps; ++i)
            tap(*panel, 1000 + i * c.spacing);
        EXPECT_FLOAT_EQ(panel->get_bpm(), c.bpm) << c.taps << " taps " << c.spacing << " ms apart";
        EXPECT_EQ(panel->tap_count(), static_cast<size_t>(c.taps));
        global_clock += 10001;
        EXPECT_FLOAT_EQ(panel->get_bpm(), c.bpm);
        EXPECT_EQ(panel->tap_count(), c.taps < 6 ? size_t(c.taps) : 0u);
    }
}

// MIDI clock arrives on the input thread, 24 clocks a beat.
TEST_F(linksunten_test, midi_clock_from_another_thread_gives_the_tempo_of_the_last_24_clocks)
{
    settings->set_int(generators_path, "beatdetectiontype", qvl_linksunten::beat_midi_clock);
    for (int clocks : {24, 23, 60}) {
        const std::unique_ptr<qvl_linksunten> panel = make_panel();
        std::thread midi([&panel, clocks] {
            for (int i = 0; i < clocks; ++i)
                panel->add_midi_clock_stamp(static_cast<uint64_t>(5000 + std::lround(i * 500.0 / 24)));
        });
        midi.join();
        EXPECT_FLOAT_EQ(panel->get_bpm(), clocks < 24 ? 0 : 120) << clocks;
    }
}

TEST_F(linksunten_test, sixteen_bands_share_the_bins_by_the_square_of_their_number)
{
    EXPECT_EQ(qvl_linksunten::band_widths(16),
              (std::vector<int>{1, 3, 7, 11, 18, 25, 34, 44, 56, 69, 83, 99, 116, 135, 155, 176}));
    EXPECT_EQ(qvl_linksunten::band_widths(1), std::vector<int>{1024});
}

// A count beyond the setting's range is replaced by its default.
TEST_F(linksunten_test, the_number_of_band_sliders_comes_from_the_settings_within_its_range)
{
    struct count_case {
        bool analyser;
        int bands;
        size_t sliders;
    };
    for (const count_case& c : {count_case{true, 16, 17}, count_case{true, 256, 257}, count_case{true, 600, 17},
                                count_case{true, -3, 17}, count_case{false, 16, 0}}) {
        settings->set_bool(generators_path, "openaudioanalyzer", c.analyser);
        settings->set_int(generators_path, "audiocontrols", c.bands);
        const std::unique_ptr<qvl_linksunten> panel = make_panel();
        EXPECT_EQ(panel->slider_count(), c.sliders) << c.bands;
        if (c.sliders > 1) {
            EXPECT_EQ(qvl_widgetregistry::instance()->find_by_name(
                          wxString::Format("/qvl/audiochannel%d", static_cast<int>(c.sliders) - 2)).get(),
                      &panel->slider(c.sliders - 1));
        }
    }
    const std::vector<int16_t> tone = qvl_sine(1000, input_rate, 2048, 20000, 1);
    EXPECT_EQ(qvl_linksunten::analyze_block(tone.data(), 2048), 0);
    settings->set_int(generators_path, "beatdetectiontype", qvl_linksunten::beat_automatic);
    EXPECT_EQ(qvl_linksunten::instance(), nullptr);
    const std::unique_ptr<qvl_linksunten> panel = make_panel();
    EXPECT_EQ(panel->get_bpm(), 0);
}

// Blocks of 441 frames (10 ms) are gathered into windows of 1024 samples:
// the bands move once the third block completes the first window, and a
// block without input changes nothing.
TEST_F(linksunten_test, band_levels_come_from_windows_of_1024_samples_carried_across_blocks)
{
    const std::unique_ptr<qvl_linksunten> panel = make_panel();
    const std::vector<int16_t> tone = qvl_sine(1000, input_rate, 3 * 441, 20000, 1);
    EXPECT_EQ(qvl_linksunten::analyze_block(nullptr, 441), 0);
    for (int block = 0; block < 3; ++block) {
        qvl_linksunten::analyze_block(tone.data() + block * 441, 441);
        draw_at(*panel, 40 * block);
        const float expected_tone_band = block < 2 ? 0.5f : 0.75f;
        const float expected_first_band = block < 2 ? 0.5f : 0.45f;
        EXPECT_FLOAT_EQ(panel->slider(band_slider(4)).get_value(), expected_tone_band) << block;
        EXPECT_FLOAT_EQ(panel->slider(band_slider(0)).get_value(), expected_first_band) << block;
    }
}

// At 120 BPM the beat slider goes round once every 500 ms: 0.08 per frame of
// 40 ms, from just below 1 to just above 0.
TEST_F(linksunten_test, the_beat_slider_ramps_once_per_beat_and_wraps)
{
    settings->set_int(generators_path, "beatdetectiontype", qvl_linksunten::beat_taps);
    const std::unique_ptr<qvl_linksunten> panel = make_panel();
    for (int i = 0; i < 6; ++i)
        tap(*panel, 1000 + 500 * i);
    draw_at(*panel, 4000);
    float previous = panel->beat_slider().get_value();
    int wraps = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        draw_at(*panel, 4000 + 40 * frame);
        const float value = panel->beat_slider().get_value();
        const float expected = previous + 0.08f - std::floor(previous + 0.08f);
        EXPECT_NEAR(value, expected, 1e-4) << frame;
        if (value < previous)
            ++wraps;
        previous = value;
    }
    EXPECT_GE(wraps, 2);
    EXPECT_EQ(panel->beat_slider().get_label(), "bpm 120.00");
}

namespace {

// The panel with the audio input of a private sound server, drawn every
// frame with the clock of the time source.
class linksunten_pulse_test : public qvl_video_test {
protected:
    linksunten_pulse_test() : audio(qvl_audiomanager::acquire()), panel(std::make_unique<qvl_linksunten>())
    {
        panel->set_bbox(0, 0, 8.5f, 0.32f);
    }
    ~linksunten_pulse_test() override
    {
        panel.reset();
        qvl_audiomanager::release(audio);
    }

    // Plays the samples through the sound server into the program's input.
    qvl_sound_tool play(const std::vector<int16_t>& samples)
    {
        const std::string file = resources.folder() + "/input.wav";
        qvl_write_wav(file, samples, input_rate);
        return qvl_sound_tool::play(file);
    }

    // Draws frames until the condition holds or the time is up; answers
    // whether it held.
    bool draw_until(const std::function<bool()>& condition, int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            global_clock = static_cast<int64_t>(audio->get_time_ms());
            panel->draw();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return false;
    }

    float band(int i) const
    {
        return qvl_widgetregistry::instance()->find_by_name(wxString::Format("/qvl/audiochannel%d", i))->get_value();
    }

    qvl_audiomanager* audio;
    std::unique_ptr<qvl_linksunten> panel;
};

} // namespace

// A 1 kHz tone at the input fills the band around it and leaves the lowest
// band empty, in blocks of 4410 frames and in blocks of 441.
TEST_F(linksunten_pulse_test, pulse_a_tone_lifts_its_band_and_leaves_the_lowest_empty)
{
    const int output = audio->get_device_index(false);
    const int input = audio->get_device_index(true);
    for (double latency : {0.1, 0.01}) {
        ASSERT_EQ(audio->open_streams(output, input, input_rate, latency), 0);
        const auto frames = static_cast<unsigned long>(latency * input_rate);
        EXPECT_TRUE(draw_until([this, frames] { return audio->block_frames() == frames; }, qvl_wait_limit_ms));
        // The tone lasts as long as the test may wait for the band.
        qvl_sound_tool tone = play(qvl_sine(1000, input_rate, int64_t(input_rate) * qvl_wait_limit_ms / 1000, 16000, 1));
        EXPECT_TRUE(draw_until([this] { return band(4) == 1 && band(0) == 0; }, qvl_wait_limit_ms))
            << latency << ": band 4 " << band(4) << ", band 0 " << band(0);
        tone.stop();
        EXPECT_TRUE(draw_until([this] { return band(4) < 0.5f; }, qvl_wait_limit_ms));
    }
}

// Clicks at 120 BPM: the detector, made at the first hint refresh, is made
// again for the stream's new rate after a reopen at 22050 Hz, finds the
// tempo, and the hint line shows it.
TEST_F(linksunten_pulse_test, pulse_a_click_track_at_120_bpm_is_detected_after_a_reopen)
{
    std::vector<int16_t> clicks(static_cast<size_t>(30 * input_rate));
    for (size_t i = 0; i < clicks.size(); ++i) {
        const size_t in_beat = i % (input_rate / 2);
        if (in_beat < input_rate / 100)
            clicks[i] = static_cast<int16_t>(30000 * std::sin(2 * M_PI * 2000.0 * in_beat / input_rate));
    }
    draw_until([this] { return panel->hint_text().Contains("Auto BPM"); }, 5000);
    ASSERT_EQ(audio->open_streams(audio->get_device_index(false), audio->get_device_index(true), 22050, 0.1), 0);
    qvl_sound_tool track = play(clicks);
    float bpm = 0;
    const bool found = draw_until(
        [this, &bpm] {
            const wxString hint = panel->hint_text();
            const int at = hint.Find("Auto BPM: ");
            if (at == wxNOT_FOUND)
                return false;
            double value = 0;
            hint.Mid(static_cast<size_t>(at) + 10).BeforeFirst(' ').ToCDouble(&value);
            bpm = static_cast<float>(value);
            return bpm >= 118 && bpm <= 122;
        },
        20000);
    EXPECT_TRUE(found) << "last hint " << panel->hint_text();
}

// The sink the program plays to and records from goes away and a spare one
// takes its place: the sound server ends the program's streams, the audio
// library's thread stops, and the manager starts the stream again, so a tone
// played afterwards still reaches the panel.
TEST_F(linksunten_pulse_test, pulse_the_input_comes_back_after_the_server_ends_the_streams)
{
    ASSERT_EQ(audio->open_streams(audio->get_device_index(false), audio->get_device_index(true), input_rate, 0.1), 0);
    EXPECT_TRUE(draw_until([this] { return audio->block_frames() > 0; }, qvl_wait_limit_ms));
    const char* const swap_sinks =
        "first=$(pactl list short modules | awk '$2 == \"module-null-sink\" {print $1}') && "
        "pactl load-module module-null-sink sink_name=spare rate=44100 >/dev/null && pactl unload-module $first";
    ASSERT_EQ(std::system(swap_sinks), 0);
    qvl_sound_tool tone = play(qvl_sine(1000, input_rate, 20 * input_rate, 16000, 1));
    EXPECT_TRUE(draw_until([this] { return band(4) == 1 && band(0) == 0; }, 15000))
        << "band 4 " << band(4) << ", band 0 " << band(0);
}

// The panel drawn as the main canvas draws it, 1600 pixels for 17 units: its
// face fills the 30-pixel strip from 0 to 8.5 units, the damping and band
// sliders stand between 1.4 and 3 units, the beat slider near its right end.
TEST_F(linksunten_test, the_panel_draws_its_face_and_sliders_in_its_strip)
{
    constexpr int width = 1600;
    constexpr int height = 1000;
    constexpr float pixels_per_unit = width / 17.0f;
    const std::unique_ptr<qvl_linksunten> panel = make_panel();
    panel->set_bbox(0, 0, 8.5f, 30 / pixels_per_unit);
    qvl_offscreen_target target(width, height);
    target.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qvl_view_box(0, 17, 0, 17.0 * height / width);
    draw_at(*panel, 0);
    const auto row_has = [&target](float from, float to, const qvl_rgba& colour) {
        for (int x = static_cast<int>(from * pixels_per_unit); x <= static_cast<int>(to * pixels_per_unit); ++x)
            if (target.pixel(x, 8) == colour)
                return true;
        return false;
    };
    const qvl_rgba face{38, 38, 38, 255};
    const qvl_rgba orange{255, 161, 0, 255};
    EXPECT_EQ(target.pixel(static_cast<int>(0.7f * pixels_per_unit), 15), face);
    EXPECT_EQ(target.pixel(static_cast<int>(0.7f * pixels_per_unit), 35), qvl_test_colours::black);
    EXPECT_TRUE(row_has(1.4f, 3.0f, orange)) << "damping and band sliders";
    EXPECT_TRUE(row_has(7.7f, 8.0f, orange)) << "beat slider";
    EXPECT_EQ(target.pixel(static_cast<int>(9 * pixels_per_unit), 15), qvl_test_colours::black);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
