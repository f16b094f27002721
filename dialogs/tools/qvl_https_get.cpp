/*
 * Runs one GET at a time on a curl handle that lives as long as the object. fetch sets the options
 * and starts the transfer, during which curl calls write_body with the pieces and progress at
 * intervals; both reach the same transfer record through their state pointer. write_body notes
 * there why it refuses a piece, since curl itself reports no more than a failed write. result then
 * turns curl's code and the record into an error code and a detail text.
 */
#include "dialogs/tools/qvl_https_get.h"

#include <wx/intl.h>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

namespace {

const long status_ok = 200;
const long status_not_found = 404;
const long connect_timeout_s = 30;
// A transfer that moves less than a byte a second for this long has stalled.
const long stall_time_s = 60;
// The receive buffer: large pieces mean fewer calls into the sink.
const long receive_buffer_bytes = 100 * 1024;

// curl_global_init may not be run by several threads at once on every build of curl, so the flag
// lets one call through and makes other threads wait for it.
void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_tls_failure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return true;
    default:
        return false;
    }
}

bool is_connect_failure(CURLcode code)
{
    return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
           code == CURLE_COULDNT_RESOLVE_PROXY;
}

// Whether the answer marks where its body ends, so that the transfer library
// tells a body cut short from a whole one: HTTP/2 and later always do, HTTP/1
// with chunks does. (With a length the announced length tells it.)
bool body_end_is_marked(CURL* handle)
{
    long version = 0;
    curl_easy_getinfo(handle, CURLINFO_HTTP_VERSION, &version);
    if (version == CURL_HTTP_VERSION_2_0 || version == CURL_HTTP_VERSION_3)
        return true;
    curl_header* encoding = nullptr;
    if (curl_easy_header(handle, "Transfer-Encoding", 0, CURLH_HEADER, -1, &encoding) != CURLHE_OK || !encoding)
        return false;
    // The value can be a list in any letter case, such as "gzip, Chunked", so it is lowered and
    // searched, not compared.
    std::string value = encoding->value;
    std::transform(value.begin(), value.end(), value.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return value.find("chunked") != std::string::npos;
}

} // namespace

// The state of one fetch, which lives on fetch's stack during the transfer. fetch fills it by
// position, so a field added or moved here has to be changed there too.
struct qvl_https_get::transfer {
    CURL* handle;
    uint64_t limit;
    const sink& body;
    uint64_t received = 0;
    long status = 0;
    bool too_large = false;
    bool end_unknown = false;
    bool sink_refused = false;
    const std::atomic<bool>& keep_running;
};

wxString qvl_https_get::error_text(int code)
{
    // The code is the index, so the order is fixed: not_found is 6 and gives "The remote file
    // doesn't exist". Texts without an error_code of their own hold the places of those that
    // follow.
    static const char* const texts[] = {
        "No error",
        "A generic network error occurred.",
        "An error occurred during negotiation",
        "The client failed to connect the server",
        "Invalid value",
        "Wrong configuration",
        "The remote file doesn't exist",
        "Last action aborted",
        "An error occurred during reconnection",
        "Someone tried to send a command during a transfer",
    };
    if (code < 0 || size_t(code) >= WXSIZEOF(texts))
        code = network_error;
    return wxGetTranslation(texts[code]);
}

// The flag is kept as a reference and must outlive the object. A null handle is not reported here
// but by fetch.
qvl_https_get::qvl_https_get(const std::string& ca_file, const std::atomic<bool>& keep_running)
    : handle_(nullptr), ca_file_(ca_file), keep_running_(keep_running)
{
    init_curl_once();
    handle_ = curl_easy_init();
}

qvl_https_get::~qvl_https_get()
{
    curl_easy_cleanup(static_cast<CURL*>(handle_));
}

// A return value other than the bytes handed in makes curl stop with CURLE_WRITE_ERROR; the
// refusals below use 0 for that.
size_t qvl_https_get::write_body(char* data, size_t size, size_t count, void* state)
{
    auto& t = *static_cast<transfer*>(state);
    const size_t bytes = size * count;
    // The headers are in before the first piece, so status and length can be judged before the
    // sink gets anything, and an error page never reaches it.
    if (t.received == 0) {
        curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &t.status);
        curl_off_t announced = -1;
        curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (t.status != status_ok)
            return 0;
        // curl gives -1 for a length that was not announced, which is why the sign is tested
        // before the cast to unsigned.
        t.too_large = announced > 0 && uint64_t(announced) > t.limit;
        t.end_unknown = announced < 0 && !body_end_is_marked(t.handle);
    }
    t.received += bytes;
    // Counting covers a body without an announced length. With a limit of 100 and pieces of 60,
    // the second makes 120 and is refused, but the sink already has the first 60.
    t.too_large = t.too_large || t.received > t.limit;
    if (t.too_large || t.end_unknown)
        return 0;
    if (!t.body(data, bytes)) {
        t.sink_refused = true;
        return 0;
    }
    return bytes;
}

// A return value other than 0 makes curl stop with CURLE_ABORTED_BY_CALLBACK, which result reports
// as aborted.
int qvl_https_get::progress(void* state, int64_t, int64_t, int64_t, int64_t)
{
    return static_cast<transfer*>(state)->keep_running ? 0 : 1;
}

qvl_https_get::error_code qvl_https_get::fetch(const std::string& url, uint64_t limit, const sink& body)
{
    detail_.clear();
    CURL* handle = static_cast<CURL*>(handle_);
    if (!handle) {
        detail_ = "the transfer library could not start";
        return network_error;
    }
    transfer state{handle, limit, body, 0, 0, false, false, false, keep_running_};
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file_.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file_.c_str());
    // Keeps curl from using signals for its time-outs, which do not go well with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connect_timeout_s);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stall_time_s);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, receive_buffer_bytes);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
    // curl calls the progress function only while this option is 0; without it the flag would not
    // stop a transfer.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
    const CURLcode code = curl_easy_perform(handle);
    // An answer without a body never gets to write_body, so its status is read here.
    if (state.status == 0)
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &state.status);
    // curl does not fill the buffer for each error, so its general text for the code stands in.
    // After success result clears this again.
    detail_ = message[0] ? message : curl_easy_strerror(code);
    // The handle outlives the buffer on this stack, so the pointer is taken back before fetch
    // returns.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    return result(code, state);
}

qvl_https_get::error_code qvl_https_get::result(int outcome, const transfer& state)
{
    const CURLcode code = static_cast<CURLcode>(outcome);
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return aborted;
    if (is_tls_failure(code))
        return negotiation_error;
    if (is_connect_failure(code))
        return connect_error;
    // write_body refuses the body of an answer with another status, and curl calls that a write
    // error, so this code counts here like CURLE_OK. Other codes, such as a time-out, keep curl's
    // own text.
    if (state.status != status_ok && (code == CURLE_OK || code == CURLE_WRITE_ERROR)) {
        detail_ = "the server answered with status " + std::to_string(state.status);
        return state.status == status_not_found ? not_found : network_error;
    }
    if (state.too_large)
        detail_ = "the file is larger than " + std::to_string(state.limit) + " bytes";
    else if (state.end_unknown)
        detail_ = "the server did not give the length of the file, so it cannot be told whether it came whole";
    else if (state.sink_refused)
        detail_ = "the received data could not be written";
    else if (code == CURLE_OK && state.received == 0)
        detail_ = "the server sent an empty file";
    // An empty body fails although curl reports success for it.
    if (code != CURLE_OK || state.too_large || state.end_unknown || state.sink_refused || state.received == 0)
        return network_error;
    detail_.clear();
    return no_error;
}
