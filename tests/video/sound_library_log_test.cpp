// The sound libraries' own messages on a machine without a sound card.
#include "core/qvl_settings.h"
#include "tests/support/qvl_private_soundserver.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "video/qvl_audiomanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Sends the process's standard error to the file while the object lives.
class captured_stderr {
public:
    explicit captured_stderr(const std::string& file)
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int capture = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(capture, STDERR_FILENO);
        close(capture);
    }
    ~captured_stderr()
    {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    captured_stderr(const captured_stderr&) = delete;
    captured_stderr& operator=(const captured_stderr&) = delete;

private:
    int saved_ = -1;
};

} // namespace

// Probing the devices finds neither a card nor a sound server: the libraries'
// complaints go to the log at its debug level and none reaches the terminal.
TEST(sound_library_log, a_start_without_a_sound_card_prints_no_probe_lines)
{
    const qvl_temp_resources resources;
    const qvl_private_soundserver no_card(qvl_private_soundserver::alsa_null);
    no_card.write_asoundrc("pcm.!default { type hw card 9 }\nctl.!default { type hw card 9 }\n");
    const std::string printed_file = resources.folder() + "/stderr.txt";
    qvl_recorded_log log;
    const wxLogLevel level = wxLog::GetLogLevel();
    wxLog::SetLogLevel(wxLOG_Debug);
    {
        const captured_stderr capture(printed_file);
        qvl_use<qvl_audiomanager> audio;
    }
    wxLog::SetLogLevel(level);
    const std::string printed = qvl_read_file(printed_file);
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("jack server"), std::string::npos) << printed;
    const std::vector<std::string> lines = log.texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("ALSA ", 0) == 0 && line.find("card") != std::string::npos;
    })) << "the library's messages are in the log";
}
