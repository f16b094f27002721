#pragma once
// What takes the MIDI device's timecode: the playlist, a layer above the
// control inputs, which links itself here while it exists. The MIDI device
// hands over the time ("hh:mm:ss:ff") and the rewind of a full-frame message
// from its own thread.
#include <wx/string.h>

#include <atomic>

class qvl_timecode_receiver {
public:
    // Any thread: the receiver; none while there is none.
    static qvl_timecode_receiver* instance() { return instance_.load(); }

    // Any thread: the newest timecode, replacing one not yet taken.
    virtual void set_timecode(const wxString& text) = 0;
    // Any thread: rewind at the next update.
    virtual void request_timecode_reset() = 0;

protected:
    virtual ~qvl_timecode_receiver() = default;
    void link() { instance_ = this; }
    void unlink()
    {
        qvl_timecode_receiver* self = this;
        instance_.compare_exchange_strong(self, nullptr);
    }

private:
    static inline std::atomic<qvl_timecode_receiver*> instance_{nullptr};
};
