#pragma once
// Tests of clips: the media test's context, resources and media manager, a
// few pictures written as PNG files, and clips that go with the test.
#include "tests/media/qvl_media_test.h"

#include "media/qvl_clip.h"

#include <array>
#include <string>
#include <vector>

using qvl_bgra = std::array<unsigned char, 4>;

class qvl_trackmanager;

class qvl_clip_test : public qvl_media_test {
protected:
    ~qvl_clip_test() override;

    // A new clip, handed back to the registry at the end of the test.
    qvl_ptr<qvl_clip> make_clip();
    // A side x side picture of one colour below the media folder.
    wxString write_picture(const std::string& relative, const qvl_bgra& bgra, int side = 8);
    // shot0001.png .. shot0010.png (or another prefix) in the folder,
    // picture k of colour(k), read as one picture sequence; returns the first.
    wxString write_shots(const std::string& folder, const std::string& prefix = "shot");
    // A track manager with the shipped layer and wipe modes, in front of the
    // widget registry (which owns it), so that its tracks can show clips.
    qvl_trackmanager* make_tracks();
    // The B, G, R, A colour of picture number k.
    static qvl_bgra colour(int k);
    // The picture of one colour as B, G, R, A bytes.
    static std::vector<unsigned char> solid(const qvl_bgra& bgra, int width, int height);

    std::vector<qvl_ptr<qvl_clip>> clips;
};
