#pragma once
// A host name looked up on a thread of its own, so that a slow or absent
// name service holds up nobody: the caller asks whether the answer has come
// whenever it likes (the frame step, say). A dotted IPv4 address needs no
// lookup and is answered at once. The lookup's thread ends on its own; the
// object does not wait for it when it goes.
#include <wx/string.h>

#include <memory>

class qvl_host_lookup {
public:
    explicit qvl_host_lookup(const wxString& host);
    ~qvl_host_lookup();
    qvl_host_lookup(const qvl_host_lookup&) = delete;
    qvl_host_lookup& operator=(const qvl_host_lookup&) = delete;

    // Whether the text is a dotted IPv4 address, which needs no lookup.
    static bool is_address(const wxString& host);
    // Whether the answer has come. Any thread.
    bool done() const;
    // The host's first IPv4 address as dotted text once done; empty when the
    // host is not known.
    wxString address() const;

private:
    struct answer;
    std::shared_ptr<answer> shared;
};
