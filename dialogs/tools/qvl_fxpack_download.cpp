/*
 * Fetches a list into memory and then streams the packs it names to disk one after another,
 * hashing the bytes on the way. run() drives the sequence and reports to the listener, while
 * fetch_pack() does one pack with a temporary_pack and a sha256_digest that live just for that
 * call. A pack that fails does not stop the ones after it; a failed list or a cleared
 * keep_running_ ends the run.
 */
#include "dialogs/tools/qvl_fxpack_download.h"

#include "dialogs/tools/qvl_fxpack_list.h"

#include <wx/intl.h>

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const list_file = "fxpack.txt";
const char* const secure_scheme = "https://";
const char* const scheme_mark = "://";
// No "fxpack" or "zip" in the name and hidden: the effects manager's scan
// skips a pack that is still arriving.
const char* const temporary_pattern = ".download-XXXXXX";
// mkstemp creates the file readable by its owner alone, and a rename keeps the mode, so the
// installed pack would stay that way without this.
const mode_t pack_mode = 0644;

// A SHA-256 computed piece by piece.
class sha256_digest {
public:
    sha256_digest() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free)
    {
        EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr);
    }
    void add(const char* data, size_t size) { EVP_DigestUpdate(context_.get(), data, size); }
    // Finishes the digest, so it can be called once and add() must not follow. A byte gives two
    // lowercase digits, high half first: 0xA7 becomes "a7", and the 32 bytes of a SHA-256 become
    // 64 characters.
    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &length);
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text += digits[digest[i] >> 4];
            text += digits[digest[i] & 0xF];
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

// A temporary file in the folder, removed unless it was kept.
class temporary_pack {
public:
    explicit temporary_pack(const std::string& folder) : path_(folder + temporary_pattern)
    {
        // mkstemp replaces the six X in place, so path_ holds the real name afterwards.
        fd_ = mkstemp(path_.data());
        if (fd_ >= 0)
            fchmod(fd_, pack_mode);
    }
    ~temporary_pack()
    {
        close_file();
        // An fd_ of -1 means that no file was created and there is nothing to remove; close_file()
        // leaves -2 for a file that existed, which keeps the two cases apart here.
        if (!kept_ && fd_ != -1)
            unlink(path_.c_str());
    }
    temporary_pack(const temporary_pack&) = delete;
    temporary_pack& operator=(const temporary_pack&) = delete;

    bool is_open() const { return fd_ >= 0; }
    bool write(const char* data, size_t size)
    {
        // A write may take fewer bytes than offered: if 6000 of 10000 are taken, the next turn
        // offers the remaining 4000.
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written <= 0)
                return false;
            data += written;
            size -= size_t(written);
        }
        return true;
    }
    // Closes the file and puts it in the target's place.
    bool keep_as(const std::string& target)
    {
        // Closing comes first because close can still report a failed write, and the rename is
        // then skipped. The temporary file lies in the target's folder, so the rename stays within
        // one directory and replaces an older pack in one step.
        kept_ = close_file() && std::rename(path_.c_str(), target.c_str()) == 0;
        return kept_;
    }

private:
    bool close_file()
    {
        if (fd_ < 0)
            return true;
        const bool closed = ::close(fd_) == 0;
        // Set even when close failed, so that the destructor does not close the same number again.
        fd_ = -2;
        return closed;
    }

    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

std::string native_path(const wxString& path)
{
    return std::string(path.fn_str());
}

wxString problem_text(const qvl_https_get& get, qvl_https_get::error_code code)
{
    return qvl_https_get::error_text(code) + " (" + wxString::FromUTF8(get.detail()) + ")";
}

} // namespace

qvl_fxpack_download::qvl_fxpack_download(const wxString& server, const wxString& folder, const std::string& ca_file,
                                         const std::atomic<bool>& keep_running, listener events)
    : base_(base_url(server)), folder_(native_path(folder)), keep_running_(keep_running), events_(std::move(events)),
      get_(ca_file, keep_running)
{
}

std::string qvl_fxpack_download::base_url(const wxString& server)
{
    std::string url = wxString(server).Trim(true).Trim(false).utf8_string();
    if (url.find(scheme_mark) == std::string::npos)
        url = secure_scheme + url;
    // The text holds "://" by now, so back() is valid even for an empty server. The closing slash
    // lets file names be appended directly.
    if (url.back() != '/')
        url += '/';
    return url;
}

bool qvl_fxpack_download::run()
{
    std::string list;
    const qvl_https_get::error_code code =
        get_.fetch(base_ + list_file, qvl_fxpack_list::max_bytes, [&list](const char* data, size_t size) {
            list.append(data, size);
            return true;
        });
    if (code != qvl_https_get::no_error) {
        events_.list_failed(code, get_.detail());
        // A list that failed for another reason still counts as run to the end, since the listener
        // has been told; only a cancel gives false.
        return code != qvl_https_get::aborted;
    }
    size_t row = 0;
    for (const qvl_fxpack_list::entry& entry : qvl_fxpack_list::read(list)) {
        if (!keep_running_)
            return false;
        events_.pack_started(row, entry.name);
        wxString problem = _("not a shader pack name");
        // The problem set above stands for an invalid name, which never reaches fetch_pack() and
        // so becomes neither an address nor a path. Refused entries still use up a row number,
        // which keeps rows in step with the list.
        const bool ok = entry.valid && fetch_pack(entry.name, entry.sha256, problem);
        events_.pack_done(row++, ok, ok || !keep_running_ ? wxString() : problem);
    }
    return keep_running_;
}

bool qvl_fxpack_download::fetch_pack(const wxString& name, const std::string& sha256, wxString& problem)
{
    temporary_pack file(folder_);
    if (!file.is_open()) {
        problem = _("cannot write into the effects folder");
        return false;
    }
    sha256_digest digest;
    bool written = true;
    const qvl_https_get::error_code code =
        get_.fetch(base_ + name.utf8_string(), max_pack_bytes, [&](const char* data, size_t size) {
            digest.add(data, size);
            written = file.write(data, size);
            return written;
        });
    if (code != qvl_https_get::no_error) {
        // A failed write ends the fetch through the callback's result, so written tells a disk
        // problem from a transfer problem.
        problem = written ? problem_text(get_, code) : _("cannot write into the effects folder");
        return false;
    }
    // An empty sha256 skips the check. The comparison is exact, so the list's digits have to be
    // lowercase like those of hex().
    if (!sha256.empty() && digest.hex() != sha256) {
        problem = _("the pack's SHA-256 differs from the one in the list");
        return false;
    }
    if (!file.keep_as(folder_ + native_path(name))) {
        problem = _("cannot write into the effects folder");
        return false;
    }
    return true;
}
