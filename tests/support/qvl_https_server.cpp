/*
 * Runs a python server on the loopback address as a child process, with certificates made afresh
 * by openssl in a temporary folder. The constructor makes the folder, then the certificates, then
 * starts the child, and the first step that fails leaves its reason in problem_. The child reports
 * its port through a pipe and its requests through a log file in the same folder. The destructor
 * ends the child before it removes the folder.
 */
#include "tests/support/qvl_https_server.h"

#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_parent_death.h"
#include "tests/support/qvl_test_gui.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// A key of the curve openssl makes quickly.
const std::vector<std::string> new_key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
const char* const days_valid = "2";

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A self-signed CA certificate and its key.
bool make_ca(const std::string& folder, const std::string& name)
{
    return qvl_run_command(joined(joined({"openssl", "req", "-x509"}, new_key),
                                  {"-keyout", folder + "/" + name + ".key", "-out", folder + "/" + name + ".pem",
                                   "-days", days_valid, "-subj", "/CN=" + name, "-addext",
                                   "basicConstraints=critical,CA:TRUE", "-addext",
                                   "keyUsage=critical,keyCertSign,cRLSign"})) == 0;
}

} // namespace

qvl_https_server::qvl_https_server(transport kind)
{
    char folder[] = "/tmp/qvl-https-XXXXXX";
    // On failure folder_ stays empty, which tells the destructor that there is nothing to remove.
    if (!mkdtemp(folder)) {
        problem_ = "no folder for the server";
        return;
    }
    folder_ = folder;
    std::filesystem::create_directory(root());
    if (!make_certificates())
        problem_ = "openssl could not make the certificates";
    else if (!start(kind))
        problem_ = "the HTTPS server did not start listening";
}

qvl_https_server::~qvl_https_server()
{
    // A failed fork leaves -1 here, and kill with -1 would signal every process the user may
    // signal. Waiting after the signal reaps the child, so it no longer uses the folder when that
    // is deleted.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty())
        std::filesystem::remove_all(folder_);
}

bool qvl_https_server::make_certificates()
{
    // Clients match an address they connect to against the certificate's IP entry, so the common
    // name alone would not do. The certificate is signed by "ca"; "other-ca" signs nothing here.
    std::ofstream(folder_ + "/server.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    return make_ca(folder_, "ca") && make_ca(folder_, "other-ca") &&
           qvl_run_command(joined(joined({"openssl", "req"}, new_key),
                                  {"-keyout", folder_ + "/server.key", "-out", folder_ + "/server.csr", "-subj",
                                   "/CN=127.0.0.1"})) == 0 &&
           qvl_run_command({"openssl", "x509", "-req", "-in", folder_ + "/server.csr", "-CA", ca_file(), "-CAkey",
                            folder_ + "/ca.key", "-CAcreateserial", "-out", folder_ + "/server.pem", "-days",
                            days_valid, "-extfile", folder_ + "/server.ext"}) == 0;
}

bool qvl_https_server::start(transport kind)
{
    int out[2];
    if (::pipe(out) != 0)
        return false;
    // Taken before the fork, so that the child is given the id of the process that made it.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        qvl_end_with_parent(parent, SIGTERM);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const std::string script = QVL_HTTPS_SERVER_SCRIPT;
        const std::string root_folder = root();
        const std::string cert = folder_ + "/server.pem";
        const std::string key = folder_ + "/server.key";
        const std::string log = folder_ + "/requests.log";
        // A null here ends execlp's argument list early, so the script gets the extra "PLAIN"
        // argument only for the plain transport.
        const char* const plain = kind == transport::plain ? "PLAIN" : nullptr;
        ::execlp("python3", "python3", script.c_str(), root_folder.c_str(), cert.c_str(), key.c_str(), log.c_str(),
                 plain, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The port, once the server listens; python may take a few seconds to start.
    std::string line;
    pollfd wait{out[0], POLLIN, 0};
    char c = 0;
    // Reads byte by byte up to the newline. The time limit applies to each byte, not to the whole
    // line. If the child dies first, its end of the pipe closes and read returns 0, which ends the
    // loop.
    while (pid_ > 0 && ::poll(&wait, 1, qvl_wait_limit_ms) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    // An empty or non-numeric line gives 0, which is reported as a failed start.
    port_ = std::atoi(line.c_str());
    return port_ > 0;
}

std::string qvl_https_server::host() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> qvl_https_server::requests() const
{
    // The log is read anew on each call, one entry per line in file order; without a log file the
    // result is empty.
    std::vector<std::string> paths;
    std::ifstream log(folder_ + "/requests.log");
    for (std::string line; std::getline(log, line);)
        paths.push_back(line);
    return paths;
}

std::string qvl_sha256_hex(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        // High half first: byte 0xAF becomes "af", so the 32 digest bytes give 64 lower-case
        // digits.
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}
