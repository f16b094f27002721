/*
 * Supplies clip tests with their material: clips, one-coloured PNG files, a picture sequence and a
 * track manager. Pictures are built in memory by solid and saved below the media folder, while
 * clips are collected in a list so that the destructor can give them back to the registry.
 */
#include "tests/media/qvl_clip_test.h"

#include "tests/support/qvl_test_files.h"

#include "core/qvl_utils.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/filename.h>

#include <gtest/gtest.h>

qvl_clip_test::~qvl_clip_test()
{
    for (const qvl_ptr<qvl_clip>& clip : clips)
        qvl_widgetregistry::instance()->queue_delete(clip);
    qvl_widgetregistry::instance()->delete_queued(); // while their media still exist
}

qvl_ptr<qvl_clip> qvl_clip_test::make_clip()
{
    clips.emplace_back(new qvl_clip);
    return clips.back();
}

qvl_bgra qvl_clip_test::colour(int k)
{
    // Gives each k its own colour, for example 60, 170, 21 for k = 3. Keep k between 0 and 12:
    // from 13 on, 20 * k passes 255 and wraps in the byte.
    return {uint8_t(20 * k), uint8_t(200 - 10 * k), uint8_t(7 * k), 255};
}

std::vector<unsigned char> qvl_clip_test::solid(const qvl_bgra& bgra, int width, int height)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), bgra.begin(), bgra.end());
    return pixels;
}

wxString qvl_clip_test::write_picture(const std::string& relative, const qvl_bgra& bgra, int side)
{
    const wxString path = media_path(relative);
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::vector<unsigned char> pixels = solid(bgra, side, side);
    EXPECT_TRUE(save_png(side, side, pixels.data(), path, 4));
    return path;
}

wxString qvl_clip_test::write_shots(const std::string& folder, const std::string& prefix)
{
    const wxString key = qvl_settings::make_key(media_path(folder));
    // Stored under the folder's key, not a file's, so that opening the first picture reads the
    // whole sequence.
    settings->set_string("/media/mediafilesettings/" + key, "internal_externalcodec", "read_as_img_sequence");
    for (int k = 10; k >= 1; --k)
        write_picture(folder + "/" + prefix + wxString::Format("%04d.png", k).utf8_string(), colour(k));
    return media_path(folder + "/" + prefix + "0001.png");
}

qvl_trackmanager* qvl_clip_test::make_tracks()
{
    for (const char* file : {"layer-wipe-track/layermodes.txt", "layer-wipe-track/wipemodes.txt"})
        resources.write(file, shipped_resource(file));
    auto* tracks = new qvl_trackmanager;
    bring_to_front(tracks);
    return tracks;
}
