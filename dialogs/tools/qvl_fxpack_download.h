#pragma once
// One download of effect packs from a pack server: reads the server's list
// "fxpack.txt", then fetches each pack it names into the effects folder. A
// pack is written into a temporary file that the effects manager's scan
// skips and replaces the installed pack of its name only when it arrived
// whole (status 200, its full length, its SHA-256 when the list gives one);
// otherwise the temporary file is removed and the older pack stays as it
// was. Runs on a worker thread; the listener's calls come from that thread.
#include "dialogs/tools/qvl_https_get.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class qvl_fxpack_download {
public:
    // The largest pack taken.
    static constexpr uint64_t max_pack_bytes = uint64_t(256) << 20;

    struct listener {
        // The list could not be fetched: the error code and what went wrong.
        std::function<void(int code, const std::string& detail)> list_failed;
        // Row number row now fetches the named pack (or refuses the name).
        std::function<void(size_t row, const wxString& name)> pack_started;
        // The row's pack is installed (ok) or not; problem says why not, empty
        // when it was installed or the download was cancelled.
        std::function<void(size_t row, bool ok, const wxString& problem)> pack_done;
    };

    // server: a host name (https://host/ then) or an https:// address; the
    // list and the packs lie below it. folder ends in a separator.
    qvl_fxpack_download(const wxString& server, const wxString& folder, const std::string& ca_file,
                        const std::atomic<bool>& keep_running, listener events);

    // Fetches the list and the packs; returns whether the download ran to its
    // end (false when it was cancelled).
    bool run();

    // The address of the folder that holds the list, ending in "/".
    static std::string base_url(const wxString& server);

private:
    // Fetches one pack into the folder; the problem when it failed.
    bool fetch_pack(const wxString& name, const std::string& sha256, wxString& problem);

    std::string base_;
    std::string folder_;
    const std::atomic<bool>& keep_running_;
    listener events_;
    qvl_https_get get_;
};
