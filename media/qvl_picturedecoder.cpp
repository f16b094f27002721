/*
 * Runs one picture's decoding on a joinable thread; the picture must outlive the thread, which
 * holds only a reference.
 */
#include "media/qvl_picturedecoder.h"

#include "media/qvl_cached_pic.h"

qvl_picturedecoder::qvl_picturedecoder(qvl_cached_pic& picture)
    : wxThread(wxTHREAD_JOINABLE), picture_(picture)
{
}

wxThread::ExitCode qvl_picturedecoder::Entry()
{
    picture_.decode_and_publish();
    return nullptr;
}
