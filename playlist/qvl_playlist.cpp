#include "playlist/qvl_playlist.h"

void qvl_playlist::set_timecode(const wxString& text)
{
    std::lock_guard<std::mutex> lock(timecode_mutex_);
    // A deep copy: the text leaves the thread that made it.
    timecode_ = wxString(text.wc_str());
}

wxString qvl_playlist::take_timecode()
{
    std::lock_guard<std::mutex> lock(timecode_mutex_);
    wxString text(timecode_.wc_str());
    timecode_.clear();
    return text;
}
