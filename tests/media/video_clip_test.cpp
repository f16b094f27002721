// A clip on a video file: the file opens as a video medium of its size and
// length, drawn through the YUV effect, and the clip is served the decoder
// thread made while opening.
#include "tests/media/qvl_clip_test.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_videos.h"

#include "media/qvl_cached_media.h"
#include "mixer/qvl_effectsmanager.h"

#include <wx/filename.h>

namespace {

const char* const video_effects[] = {"0-No-Effect", "sys_yuv420bgra", "sys_yuv420bgra_slomo"};

class video_clip : public qvl_clip_test {
protected:
    video_clip()
    {
        for (const char* effect : video_effects)
            resources.write(std::string("effects/") + effect + ".fxpack",
                            shipped_resource(std::string("effects/") + effect + ".fxpack"));
        effects = std::make_unique<qvl_effectsmanager>();
    }

    ~video_clip() override { effects.reset(); }

    wxString h264_video()
    {
        const wxString path = media_path("clip.mp4");
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        EXPECT_TRUE(qvl_make_indexed_video(path.utf8_string(), {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, true));
        return path;
    }

    bool logged(const std::string& text) const
    {
        for (const wxString& line : log.lines)
            if (line.utf8_string().find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<qvl_effectsmanager> effects;
};

} // namespace

TEST_F(video_clip, an_h264_file_is_a_video_medium_drawn_through_the_yuv_effect)
{
    qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(h264_video(), true);
    qvl_cached_media* medium = clip->get_media();
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->get_kind(), media_kind_video);
    EXPECT_TRUE(medium->is_yuv());
    EXPECT_EQ(medium->default_effect(), "sys_yuv420bgra");
    EXPECT_EQ(medium->slow_motion_effect(), "sys_yuv420bgra_slomo");
    EXPECT_EQ(medium->picture_width(), 64u);
    EXPECT_EQ(medium->picture_height(), 48u);
    EXPECT_EQ(medium->frame_count, 50u);
    EXPECT_TRUE(logged("serve CACHED decoder"));
}
