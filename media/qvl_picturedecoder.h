#pragma once
// The thread that decodes one still picture once and ends. A picture opened
// again gets a thread of its own, so that the picture object itself stays
// the same for the clips that show it.
#include <wx/thread.h>

class qvl_cached_pic;

class qvl_picturedecoder : public wxThread {
public:
    explicit qvl_picturedecoder(qvl_cached_pic& picture);

protected:
    ExitCode Entry() override;

private:
    qvl_cached_pic& picture_;
};
