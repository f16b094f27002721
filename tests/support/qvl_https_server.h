#pragma once
// A real HTTPS server on 127.0.0.1 for the tests of downloads: python3's
// HTTP server over TLS with a certificate for 127.0.0.1 that a CA made at
// start (by openssl) has signed. It serves the files of root(); a file
// "NAME.cut" beside "NAME" makes the server send half of NAME's body and
// close, "NAME.stall" makes it send a byte every 50 ms (a body that would take
// a day) until the client goes, "NAME.unsized" send half the body without a
// length and close, "NAME.chunked" send the body in chunks, and "NAME.length"
// announce the length that file holds, send the body and close, and
// "NAME.hold" hold the answer back until the marker is removed. A plain server
// speaks HTTP without TLS. It
// listens once constructed, unless problem() says why not; it ends with the
// object.
#include <string>
#include <sys/types.h>
#include <vector>

class qvl_https_server {
public:
    enum class transport { tls, plain };
    explicit qvl_https_server(transport kind = transport::tls);
    ~qvl_https_server();
    qvl_https_server(const qvl_https_server&) = delete;
    qvl_https_server& operator=(const qvl_https_server&) = delete;

    // Empty when the server listens.
    const std::string& problem() const { return problem_; }
    // The folder whose files are served.
    std::string root() const { return folder_ + "/root/"; }
    // The certificate of the CA that signed the server's certificate.
    std::string ca_file() const { return folder_ + "/ca.pem"; }
    // The certificate of another CA, which signed nothing the server shows.
    std::string other_ca_file() const { return folder_ + "/other-ca.pem"; }
    // "127.0.0.1:<port>"
    std::string host() const;
    // The paths requested so far, in order ("/fxpack.txt").
    std::vector<std::string> requests() const;

private:
    bool make_certificates();
    bool start(transport kind);

    std::string folder_;
    std::string problem_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// The SHA-256 of the bytes in lower-case hexadecimal, as a pack list gives it.
std::string qvl_sha256_hex(const std::string& bytes);
