// The one opener of files that a show names: a regular file opens and reads
// whole within its bound; a named pipe, a device, a socket, a folder and a
// missing file are refused with the reason in the user's words, a pipe
// without being opened (its open would wait for a writer for good); the XML
// documents of a show are read through it.
#include "core/qvl_show_file.h"
#include "core/qvl_xml_text.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_watched_fifo.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// A socket bound at the path; closed when it goes.
class show_file_socket {
public:
    explicit show_file_socket(const std::string& path) : descriptor_(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    }
    ~show_file_socket() { close(descriptor_); }

private:
    int descriptor_;
};

} // namespace

TEST(show_file, a_regular_file_opens_and_everything_else_is_refused_by_its_kind)
{
    qvl_temp_resources resources;
    const std::string folder = resources.folder();
    resources.write("show.qvs", "<QuorvelleSet_V2_0/>");
    resources.write("sub/keep", "");
    const qvl_watched_fifo pipe(folder + "/pipe.qvs");
    const show_file_socket socket_file(folder + "/socket.qvs");
    ASSERT_EQ(symlink("/dev/zero", (folder + "/device.qvs").c_str()), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder + "/show.qvs", ""},
        {folder + "/pipe.qvs", "it is a named pipe (FIFO), not a regular file"},
        {folder + "/device.qvs", "it is a device, not a regular file"},
        {"/dev/null", "it is a device, not a regular file"},
        {folder + "/socket.qvs", "it is a socket, not a regular file"},
        {folder + "/sub", "it is a folder, not a regular file"},
        {folder + "/missing.qvs", "there is no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const qvl_show_file file(wxString::FromUTF8(c.path));
        EXPECT_EQ(file.is_open(), c.reason[0] == '\0');
        EXPECT_TRUE(file.refusal().StartsWith(c.reason)) << file.refusal();
        std::string bytes;
        EXPECT_EQ(file.read_all(1024, bytes) == qvl_file_read::complete, file.is_open());
        TiXmlDocument document;
        wxString problem;
        EXPECT_EQ(load_xml_file(wxString::FromUTF8(c.path), document, problem), file.is_open());
        EXPECT_TRUE(problem.StartsWith(c.reason)) << problem;
    }
    EXPECT_EQ(pipe.readers_seen(), 0) << "the pipe was opened";
}

TEST(show_file, a_file_is_read_whole_within_its_bound_and_shared_by_position)
{
    qvl_temp_resources resources;
    resources.write("ten", "0123456789");
    const qvl_show_file file(wxString::FromUTF8(resources.folder() + "/ten"));
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.size(), 10);
    std::string bytes;
    EXPECT_EQ(file.read_all(9, bytes), qvl_file_read::too_large);
    EXPECT_EQ(file.read_all(10, bytes), qvl_file_read::complete);
    EXPECT_EQ(bytes, "0123456789");
    char middle[3] = {};
    EXPECT_EQ(file.read_at(4, middle, sizeof middle), 3);
    EXPECT_EQ(std::string(middle, 3), "456");
    FILE* stream = file.stream();
    ASSERT_NE(stream, nullptr);
    char first[2] = {};
    EXPECT_EQ(std::fread(first, 1, sizeof first, stream), 2u) << "a stream reads from the start";
    EXPECT_EQ(std::string(first, 2), "01");
    std::fclose(stream);
    const qvl_show_file same(wxString::FromUTF8(resources.folder() + "/./ten"));
    EXPECT_EQ(same.identity(), file.identity()) << "one file under two names";
}
