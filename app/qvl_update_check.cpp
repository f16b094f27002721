/*
 * Asks a configured HTTP server for a version text and words the comparison with the running
 * version. The settings are read anew at each call, the fetch is retried up to the set number of
 * attempts, and each outcome becomes a sentence.
 */
#include "app/qvl_update_check.h"

#include "app/qvlApp.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"

#include <wx/intl.h>
#include <wx/protocol/http.h>
#include <wx/utils.h>

#include <memory>

namespace {

const char* const version_path = "/mac42.txt";
const int timeout_seconds = 10;
const int http_ok = 200;
// A version is a few characters; nothing longer is read.
const size_t max_response = 64;

struct update_server {
    wxString host;
    unsigned short port = 80;
    int attempts = 5;
    int retry_pause_ms = 5000;
    wxString website;
};

update_server read_server()
{
    qvl_use<qvl_settings> settings;
    update_server server;
    const wxString address = settings->get(qvl_ranges::update_server);
    server.attempts = settings->get(qvl_ranges::update_attempts);
    server.retry_pause_ms = settings->get(qvl_ranges::update_pause_ms);
    server.website = settings->get_string("/update/", "website", "");
    // BeforeLast gives an empty string when there is no colon, so "host" alone is taken whole and
    // keeps port 80. "host:8080" gives port 8080, while "host:99999" is out of range and keeps 80.
    server.host = address.BeforeLast(':');
    unsigned long port = 0;
    if (server.host.empty())
        server.host = address;
    else if (address.AfterLast(':').ToULong(&port) && port > 0 && port < 65536)
        server.port = static_cast<unsigned short>(port);
    return server;
}

// The response body, at most max_response bytes; false when no attempt got one.
bool fetch_version(const update_server& server, wxString& text)
{
    // With attempts at 0 or below nothing is tried and the result is false.
    for (int attempt = 1; attempt <= server.attempts; ++attempt) {
        wxHTTP http;
        http.SetTimeout(timeout_seconds);
        if (http.Connect(server.host, server.port)) {
            // The caller owns the stream; declared after http, it is destroyed before the
            // connection it reads from.
            std::unique_ptr<wxInputStream> stream(http.GetInputStream(version_path));
            // Without the status test the text of an error page would pass for a version.
            if (stream && http.GetError() == wxPROTO_NOERR && http.GetResponse() == http_ok) {
                char buffer[max_response];
                stream->Read(buffer, sizeof buffer);
                // The buffer has no terminating zero, so the length comes from LastRead.
                text = wxString::FromUTF8(buffer, stream->LastRead());
                return true;
            }
        }
        // A negative pause counts as 0, since the cast would make it a huge one. Five failed
        // attempts at 5000 ms block for 25 seconds in pauses alone.
        wxMilliSleep(static_cast<unsigned long>(std::max(server.retry_pause_ms, 0)));
    }
    return false;
}

} // namespace

bool update_server_configured()
{
    return !read_server().host.empty();
}

wxString update_check_result()
{
    const update_server server = read_server();
    if (server.host.empty())
        return _("No update server is set, so there was no check.");
    wxString version;
    if (!fetch_version(server, version))
        return _("Error: Unable to connect!");
    // A line break at the end of the text would otherwise reach the comparison and the message.
    version.Trim(true);
    if (compare_versions(version, running_version) < 0)
        return _("There is a newer version ( ") + version + _(" ) at ") + server.website;
    return _("You have the latest version") + " (web:" + version + " this:" + running_version + ")";
}
