// The program as it runs, except that its log window passes every line on to
// stderr instead of to the windowing library's own target (as the app
// runner's child has it): a tool that watches the running program from
// outside reads there what its log window shows. Each line starts with the
// level it was logged at.
//
// With QVL_LOGGED_MIDI_PORT set to a UDP port, the program has PortMidi's
// loopback pair "QVL Loop" as a MIDI device, and what arrives on that port
// of 127.0.0.1 comes in on the pair's input: a datagram that starts with
// 0xF0 as system-exclusive bytes, any other as MIDI words of four bytes each
// (little-endian, as PortMidi packs them).
#include "app/qvlApp.h"
#include "app/qvl_huge_pages.h"
#include "app/qvl_stop.h"
#include "core/qvl_kept_memory.h"
#include "tests/support/qvl_midi_loop.h"

#include <wx/log.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr unsigned char sysex_start = 0xF0;
constexpr size_t word_bytes = 4;
constexpr size_t largest_datagram = 65536;

const char* level_word(wxLogLevel level)
{
    switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error:
        return "error";
    case wxLOG_Warning:
        return "warning";
    default:
        return "note";
    }
}

class stderr_log : public wxLog {
protected:
    // One record, one line: the lines of a record of several (a message and
    // the file it concerns) are joined, so that a reader of the log takes
    // the record whole.
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        wxString line = text;
        line.Replace("\n", " | ");
        std::fprintf(stderr, "log %s: %s\n", level_word(level), line.utf8_string().c_str());
        std::fflush(stderr);
    }
};

// The log target is set where the app runner sets it: the windowing
// library sets up its own while it starts.
class logged_app : public qvlApp {
public:
    bool OnInit() override
    {
        delete wxLog::SetActiveTarget(new stderr_log);
        return qvlApp::OnInit();
    }
};

void pass_datagram(const std::vector<unsigned char>& datagram)
{
    if (!datagram.empty() && datagram[0] == sysex_start) {
        qvl_midi_loop::receive_sysex(datagram);
        return;
    }
    for (size_t at = 0; at + word_bytes <= datagram.size(); at += word_bytes) {
        uint32_t word = 0;
        for (size_t i = 0; i < word_bytes; ++i)
            word |= static_cast<uint32_t>(datagram[at + i]) << (8 * i);
        qvl_midi_loop::receive(static_cast<PmMessage>(word));
    }
}

// Adds the loopback pair and passes on what the port receives, for the
// life of the process.
void open_midi_port(const char* port_text)
{
    const long port = std::strtol(port_text, nullptr, 10);
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (receiver < 0 || bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "qvl_logged_program: cannot receive MIDI on port %ld: %s\n", port, std::strerror(errno));
        return;
    }
    qvl_midi_loop::add();
    std::thread([receiver] {
        std::vector<unsigned char> datagram(largest_datagram);
        for (;;) {
            const ssize_t length = recv(receiver, datagram.data(), datagram.size(), 0);
            if (length < 0)
                continue;
            pass_datagram(std::vector<unsigned char>(datagram.begin(), datagram.begin() + length));
        }
    }).detach();
}

} // namespace

// Starts and ends as the program itself does: a stop may come from the first
// line on, and the process ends through the stop's end, never through the
// libraries' destructors, which the stop's deadline would otherwise meet half
// done.
int main(int argc, char** argv)
{
    qvl_huge_pages::ask_for_them(argv);
    qvl_kept_memory::keep();
    qvl_stop::take_signals();
    if (const char* port = std::getenv("QVL_LOGGED_MIDI_PORT"))
        open_midi_port(port);
    wxApp::SetInstance(new logged_app);
    qvl_stop::end_process(wxEntry(argc, argv));
}
