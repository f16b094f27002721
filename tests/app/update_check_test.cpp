/*
 * Runs the update check against a small HTTP server on a thread of the test process and compares
 * the sentence it returns. A test starts a server, stores its port in the settings and then calls
 * update_check_result(), which takes the address from there. The request lines the server kept,
 * shared between the two threads under a mutex, tell whether and how often the check went out. The
 * running version in these tests is 4.4.8.
 */
#include "app/qvl_update_check.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A TCP socket bound to 127.0.0.1 and a free port.
int loopback_socket(int& port)
{
    // The port in address stays 0, so bind picks a free one and getsockname reads back which. The
    // socket does not listen yet, and the caller must close it.
    const int bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return bound;
}

// A one-answer HTTP server on 127.0.0.1 and a free port; it keeps the
// request lines it saw.
class version_server {
public:
    version_server(std::string status, std::string body) : status_(std::move(status)), body_(std::move(body))
    {
        listener_ = loopback_socket(port_);
        listen(listener_, 4);
        // Started last, since serve() needs the listener. Clients that connect before the first
        // accept wait in the queue that listen made.
        thread_ = std::thread([this] { serve(); });
    }
    ~version_server()
    {
        // The shutdown wakes the thread from accept with an error, which ends serve(). The join
        // must come before the members go, as the thread uses them.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }

    int port() const { return port_; }
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve()
    {
        for (;;) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[1024];
            // A request can arrive in pieces, so reading goes on to the blank line that ends the
            // headers, or until the client closes or recv fails.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            {
                // Stored before the answer goes out, so a caller that has its answer finds its
                // request in the list.
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request.substr(0, request.find("\r\n")));
            }
            const std::string answer = "HTTP/1.0 " + status_ + "\r\nContent-Type: text/plain\r\n" +
                                       "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n" + body_;
            // Without MSG_NOSIGNAL, sending to a client that has hung up early would end the whole
            // test process with SIGPIPE.
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    std::string status_;
    std::string body_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A port on 127.0.0.1 that nobody listens on.
int closed_port()
{
    int port = 0;
    close(loopback_socket(port));
    return port;
}

class update_check_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvl_test_gui();
        // One attempt without a pause keeps a failing check to a single quick request. The server
        // stays unset until use_port().
        settings->set_int("/update/", "attempts", 1);
        settings->set_int("/update/", "retry_pause_ms", 0);
        settings->set_string("/update/", "website", "http://quorvelle.example/");
    }
    void use_port(int port) { settings->set_string("/update/", "server", wxString::Format("127.0.0.1:%d", port)); }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
};

} // namespace

TEST_F(update_check_test, the_server_version_is_compared_with_the_running_one)
{
    struct version_case {
        std::string body;
        std::string answer;
    };
    // The parts compare as numbers: 4.4.10 is newer than 4.4.8 though it sorts lower as text. Line
    // ends after the version are dropped.
    const version_case cases[] = {
        {"4.4.8\n", "You have the latest version (web:4.4.8 this:4.4.8)"},
        {"4.4.10", "There is a newer version ( 4.4.10 ) at http://quorvelle.example/"},
        {"4.4.7", "You have the latest version (web:4.4.7 this:4.4.8)"},
        {"4.3.99\r\n", "You have the latest version (web:4.3.99 this:4.4.8)"},
        {"5.0.0", "There is a newer version ( 5.0.0 ) at http://quorvelle.example/"},
    };
    for (const version_case& each : cases) {
        version_server server("200 OK", each.body);
        use_port(server.port());
        EXPECT_EQ(update_check_result().utf8_string(), each.answer);
        const std::vector<std::string> requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].rfind("GET /mac42.txt ", 0), 0u) << requests[0];
    }
}

TEST_F(update_check_test, a_version_of_two_parts_is_reported_and_counts_as_the_latest)
{
    version_server server("200 OK", "4.5");
    use_port(server.port());
    qvl_recorded_log log;
    EXPECT_EQ(update_check_result().utf8_string(), "You have the latest version (web:4.5 this:4.4.8)");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.texts()[0], "Ill formatted tokens");
}

TEST_F(update_check_test, without_a_server_there_is_no_check)
{
    EXPECT_FALSE(update_server_configured());
    EXPECT_EQ(update_check_result().utf8_string(), "No update server is set, so there was no check.");
    version_server server("200 OK", "4.4.9");
    settings->set_string("/update/", "server", "");
    EXPECT_EQ(update_check_result().utf8_string(), "No update server is set, so there was no check.");
    EXPECT_TRUE(server.requests().empty());
    use_port(server.port());
    EXPECT_TRUE(update_server_configured());
}

TEST_F(update_check_test, no_answer_means_unable_to_connect)
{
    {
        // The body names a newer version, so this fails if the check reads the body without regard
        // to the status.
        version_server server("404 Not Found", "4.4.9");
        use_port(server.port());
        EXPECT_EQ(update_check_result().utf8_string(), "Error: Unable to connect!");
    }
    use_port(closed_port());
    EXPECT_EQ(update_check_result().utf8_string(), "Error: Unable to connect!");
}

TEST_F(update_check_test, the_attempts_wrap_the_request_and_only_a_short_answer_is_read)
{
    settings->set_int("/update/", "attempts", 3);
    {
        version_server server("404 Not Found", "");
        use_port(server.port());
        EXPECT_EQ(update_check_result().utf8_string(), "Error: Unable to connect!");
        EXPECT_EQ(server.requests().size(), 3u);
    }
    // Only the first 64 of the 100000 characters reach the result. They form no version of three
    // parts, so they count as the latest.
    version_server server("200 OK", std::string(100000, 'x'));
    use_port(server.port());
    qvl_recorded_log log;
    EXPECT_EQ(update_check_result().utf8_string(),
              "You have the latest version (web:" + std::string(64, 'x') + " this:4.4.8)");
}
