// A place of the preload bank shows the first frame of its SWF animation or
// video once the medium is open, without the clip ever playing on a layer.
#include "tests/media/qvl_preload_test.h"

#include "media/qvl_effectsmanager.h"
#include "mixer/qvl_preloadclip.h"
#include "tests/media/qvl_swf_writer.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_test_videos.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

// The first frame's colour, B, G, R, A.
const qvl_bgra first_frame{200, 80, 40, 255};
// Coded video keeps colours within a few steps.
const int video_tolerance = 14;
constexpr auto redraw_pause = std::chrono::milliseconds(5);
// The video clip's colour conversion.
const char* const conversion_effects[] = {"0-No-Effect", "sys_yuv420bgra", "sys_yuv420bgra_slomo"};

class preload_preview_test : public qvl_preload_test {
protected:
    preload_preview_test()
    {
        for (const char* effect : conversion_effects)
            resources.write(std::string("effects/") + effect + ".fxpack",
                            shipped_resource(std::string("effects/") + effect + ".fxpack"));
        effects = std::make_unique<qvl_effectsmanager>();
    }

    ~preload_preview_test() override { effects.reset(); }

public:
    std::string swf_movie()
    {
        qvl_swf_writer movie(64, 48, 25, first_frame[2], first_frame[1], first_frame[0]);
        movie.add_frame({0, 0, 64, 48, first_frame[2], first_frame[1], first_frame[0]});
        movie.add_frame({0, 0, 64, 48, 255, 255, 255});
        const std::string path = media_folder + "/first.swf";
        write_bytes(path, movie.file(false));
        return path;
    }

    std::string video()
    {
        const std::string path = media_folder + "/first.mov";
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "%02x%02x%02x", first_frame[2], first_frame[1], first_frame[0]);
        const std::string source = std::string("color=c=0x") + rgb + ":s=64x48:r=25:d=2";
        EXPECT_TRUE(qvl_run_ffmpeg({"-f", "lavfi", "-i", source, "-c:v", "mjpeg", "-q:v", "2", path}));
        return path;
    }

protected:
    // The middle of the grid preview of place 0, below the highlight of its
    // upper half.
    qvl_rgba preview_pixel()
    {
        const qvl_floatrect box = preload(0).get_screen_rect();
        return space->pixel(static_cast<int>((box.x1 + box.x2) / 2), static_cast<int>(box.y1 + 0.45f * (box.y2 - box.y1)));
    }

    // Draws the bank, with the media manager's frame step, until the preview
    // shows the first frame or the wait ends.
    bool shows_first_frame(int tolerance)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
        while (!shows_colour(first_frame, preview_pixel(), tolerance)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(redraw_pause);
            manager->update();
            draw_frame();
        }
        return true;
    }

    std::unique_ptr<qvl_effectsmanager> effects;
};

} // namespace

TEST_F(preload_preview_test, a_place_shows_the_first_frame_of_its_swf_or_video)
{
    const struct {
        const char* name;
        std::function<std::string(preload_preview_test&)> file;
        int tolerance;
    } cases[] = {
        {"swf", [](preload_preview_test& t) { return t.swf_movie(); }, 2},
        {"video", [](preload_preview_test& t) { return t.video(); }, video_tolerance},
    };
    build_editor();
    show_bank(340, 480);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preload(0).load_media(wxString::FromUTF8(c.file(*this)), false);
        ASSERT_TRUE(preload(0).get_media());
        draw_frame();
        EXPECT_TRUE(shows_first_frame(c.tolerance)) << "shows " << int(preview_pixel()[0]) << ", "
                                                    << int(preview_pixel()[1]) << ", " << int(preview_pixel()[2]);
        EXPECT_FALSE(preload(0).is_preview_pending());
        for (int t = 0; t < 2; ++t)
            EXPECT_EQ(occupied_slots(t), std::vector<bool>(occupied_slots(t).size(), false))
                << "it never played on a layer of track " << t;
        preload(0).load_media("null", false);
        // The next medium starts from no picture, not from this one's.
        EXPECT_FALSE(preload(0).has_texture());
    }
}
