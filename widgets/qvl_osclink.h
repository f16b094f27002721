#pragma once
// The OSC server as the receivers of its messages see it: widgets, clips,
// layers and the cache compressor answer the sender of the message being
// dispatched, ask whether a path the message names may be opened, and ask
// for the active track to be sent. The server, a part of the control inputs,
// links itself here while it exists; worker threads read the link when they
// post replies.
#include <wx/string.h>

#include <atomic>
#include <cstddef>

class qvl_osclink {
public:
    // Any thread: the server; none until the object graph builds it.
    static qvl_osclink* instance() { return instance_.load(); }

    // False while a message of a sender on the network is being dispatched
    // and the path is not one it may have opened (reported); true otherwise,
    // and while there is no server. Widgets ask before they open a file an
    // OSC message names.
    static bool admits_path(const wxString& path);

    virtual void send_reply(const char* packet, size_t size) = 0;
    // Raised when a track changed: the active track's layers are to be sent.
    virtual void set_track_sending(bool on) = 0;

protected:
    virtual ~qvl_osclink() = default;
    // What admits_path answers while the server exists.
    virtual bool admits_dispatched_path(const wxString& path) const = 0;
    void link() { instance_ = this; }
    void unlink();

private:
    static inline std::atomic<qvl_osclink*> instance_{nullptr};
};
