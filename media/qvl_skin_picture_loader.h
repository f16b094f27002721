#pragma once
// Skin pictures as media of the media manager: the loader that the media
// manager registers with the skin (qvl_skin::load_picture) when it is made.
#include "widgets/qvl_skin_picture.h"

#include <wx/string.h>

class qvl_cached_media;

// The picture of a medium. While the medium still reports a width of 1 (its
// picture not decoded yet) this waits in steps of 10 ms, 100 s at most, then
// takes the size and asks the medium for its texture.
qvl_skin_picture skin_picture_of(qvl_cached_media& medium);

// The picture of the file, opened through the media manager and shared with
// its other users; no picture without a media manager or a medium.
qvl_skin_picture load_skin_picture(const wxString& path);
