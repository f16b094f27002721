#pragma once
// Fetches files over HTTPS with the peer's certificate verified (the system's
// authorities plus an optional CA file): only status 200 counts, a body must
// be whole (its announced length reached, or its end marked by chunks or the
// protocol: a body whose end cannot be told is refused), not empty and within
// a limit, and a flag that another thread clears stops the transfer in
// progress. Other schemes and redirects are refused. One object per thread; its connection is kept between fetches.
#include <wx/string.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class qvl_https_get {
public:
    // Why a fetch failed, as the download reports it.
    enum error_code {
        no_error = 0,
        network_error = 1,
        negotiation_error = 2,
        connect_error = 3,
        not_found = 6,
        aborted = 7,
    };
    // The operator's text for an error code.
    static wxString error_text(int code);

    // Receives the body piece by piece; false stops the transfer.
    using sink = std::function<bool(const char* data, size_t size)>;

    qvl_https_get(const std::string& ca_file, const std::atomic<bool>& keep_running);
    ~qvl_https_get();
    qvl_https_get(const qvl_https_get&) = delete;
    qvl_https_get& operator=(const qvl_https_get&) = delete;

    // GETs the URL; the body goes to the sink. A body above limit bytes fails.
    error_code fetch(const std::string& url, uint64_t limit, const sink& body);
    // What went wrong in the last fetch, in the transfer library's or our
    // words; empty after success.
    const std::string& detail() const { return detail_; }

private:
    struct transfer;
    static size_t write_body(char* data, size_t size, size_t count, void* state);
    static int progress(void* state, int64_t, int64_t, int64_t, int64_t);
    error_code result(int code, const transfer& state);

    void* handle_;
    std::string ca_file_;
    const std::atomic<bool>& keep_running_;
    std::string detail_;
};
