// A stop (SIGTERM, SIGINT) of the program as a user runs it: it begins at
// once in every state, closes every box, keeps the settings and ends the
// process with exit status 0, within the stop's time by the program's own
// clock (the line it ends with).
#include "app/qvl_huge_pages.h"
#include "app/qvl_stop.h"
#include "core/qvl_settings.h"
#include "core/qvl_xml_text.h"
#include "io/qvl_iomapline.h"
#include "io/qvl_scripttext.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_command_output.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_private_display.h"
#include "tests/support/qvl_running_program.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The longest a stop may take, from the signal to the end of the process.
constexpr long stop_limit_ms = 5000;

// Settings that a start on defaults would lose (OSC receiving), with the
// output window beside the main window, and further settings.
void write_settings_of_a_show_machine(const std::string& home, const std::string& more = "")
{
    std::filesystem::create_directories(home + "/.config/quorvelle");
    std::ofstream(home + "/.config/quorvelle/config.xml")
        << "<QuorvelleConfiguration20><Configuration0><windows><out posX=\"1250\" posY=\"700\"/></windows>"
           "<osc receive=\"1\"><receiving port=\"" +
               std::to_string(qvl_free_udp_port()) + "\" address=\"127.0.0.1\"/></osc>" + more +
               "</Configuration0></QuorvelleConfiguration20>";
}

// A setting in the home folder's config.xml, as the next start reads it;
// "unreadable" when the file is not read.
std::string saved_setting(const std::string& home, const char* element, const char* key)
{
    TiXmlDocument document;
    wxString problem;
    if (!load_xml_file(home + "/.config/quorvelle/config.xml", document, problem))
        return "unreadable: " + problem.utf8_string();
    const TiXmlElement* root = document.FirstChildElement("QuorvelleConfiguration20");
    const TiXmlElement* configuration = root ? root->FirstChildElement("Configuration0") : nullptr;
    const TiXmlElement* parent = configuration ? configuration->FirstChildElement(element) : nullptr;
    const char* value = parent ? parent->Attribute(key) : nullptr;
    return value ? value : "missing";
}

// How long after its beginning the stop ended, by the program's own clock
// (its last line); -1 when it did not say.
long stop_time_ms(const std::string& log)
{
    static const std::regex line("The program ends ([0-9]+) ms after it was asked to end(, at the stop's deadline)?\\.");
    const std::string text = qvl_read_file(log);
    long time = -1;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), line); match != std::sregex_iterator(); ++match)
        time = std::stol((*match)[1]);
    return time;
}

// Whether the program said that it ended at the stop's deadline.
bool ended_at_the_deadline(const std::string& log)
{
    return qvl_read_file(log).find("at the stop's deadline") != std::string::npos;
}

// Whether both windows of the program show and the output a picture.
bool the_show_plays(Display* display)
{
    const auto output = qvl_program_window(display, true);
    const auto main = qvl_program_window(display, false);
    return output && main && qvl_window_shows_a_picture(display, *output);
}

// The program of this build.
std::string built_program()
{
    return std::string(QVL_BUILD_FOLDER) + "/bin/quorvelle";
}

// The process's name as ps shows it; empty when ps finds no such process.
std::string process_name(pid_t process)
{
    const std::string shown = qvl_command_output("ps -o comm= -p " + std::to_string(process)).value_or("");
    return shown.substr(0, shown.find('\n'));
}

// Whether pgrep finds the process by its exact name.
bool pgrep_finds(pid_t process, const std::string& name)
{
    const std::string found = qvl_command_output("pgrep -x '" + name + "'").value_or("");
    return ("\n" + found).find("\n" + std::to_string(process) + "\n") != std::string::npos;
}

// Starts the program (the given file, its name as a user types it) with the
// home folder and the arguments, waits until the screen shows what is
// awaited, looks at the screen then, and stops the program with the signal:
// it ends with exit status 0 within the stop's time by its own clock,
// nothing holding it until the deadline. Once started again with huge pages,
// the process keeps the name it was started by.
void stop_once_shown(int signal, const std::string& root, const std::string& home, const std::string& program_file,
                     const std::vector<std::string>& arguments, const std::function<bool(Display*)>& awaited,
                     const std::function<void(Display*)>& then)
{
    const std::string log = root + "/quorvelle.log";
    const pid_t program = qvl_start_user_program(program_file, root, home, log, arguments);
    ASSERT_GT(program, 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(qvl_wait_for([&] { return awaited(display); })) << qvl_read_file(log);
    then(display);
    XCloseDisplay(display);
    const std::string huge_pages = std::string(qvl_huge_pages::tunables_variable) + "=" + qvl_huge_pages::tunable;
    EXPECT_NE(qvl_read_file("/proc/" + std::to_string(program) + "/environ").find(huge_pages), std::string::npos)
        << "the program started itself again with huge pages";
    const std::string name = std::filesystem::path(program_file).filename().string();
    EXPECT_EQ(process_name(program), name);
    EXPECT_TRUE(pgrep_finds(program, name)) << "pgrep -x " << name;
    kill(program, signal);
    EXPECT_EQ(qvl_child_result_within(program, qvl_wait_limit_ms), 0) << qvl_read_file(log);
    const long stop_time = stop_time_ms(log);
    EXPECT_GE(stop_time, 0) << qvl_read_file(log);
    EXPECT_LE(stop_time, stop_limit_ms);
    EXPECT_FALSE(ended_at_the_deadline(log)) << "the stop was held";
}

// The same once a box of the program shows, which does not hold the stop.
void stop_with_a_box_open(int signal, const std::string& root, const std::string& home, const std::string& program_file,
                          const std::vector<std::string>& arguments, const std::function<void(Display*)>& at_the_box)
{
    stop_once_shown(signal, root, home, program_file, arguments, qvl_a_dialog_shows, at_the_box);
}

// A stop once the show plays, while the keyboard's mapping set (as the
// settings keep it) holds 256 lines of the script.
void stop_with_256_scripts(const char* script)
{
    qvl_own_display_if_asked();
    const qvl_temp_folder root;
    const std::string home = root.path() + "/home";
    const std::string packed = encode_script_text(script).utf8_string();
    std::string lines;
    for (int n = 0; n < int(qvl_iomapline::most_file_scripts); ++n)
        lines += "<iomapline keyA=\"1\" keyB=\"" + std::to_string(n) + "\" receiver=\"/qvl/none\" script=\"" +
                 packed + "\"/>";
    write_settings_of_a_show_machine(home, "<keyboardmappings currentconfig=\"0\"><config0>" + lines +
                                               "</config0></keyboardmappings>");
    stop_once_shown(SIGTERM, root.path(), home, built_program(), {}, the_show_plays, [](Display*) {});
}

} // namespace

// A start document that cannot be loaded (a packed show that is no archive)
// no longer hides the start: the program comes up and plays what a start
// without it plays, and then tells the refusal in a box over the running
// show. A stop with that box open closes it and ends the program, keeping
// its settings.
TEST(stop, own_display_a_stop_closes_the_box_of_a_refused_start_document)
{
    qvl_own_display_if_asked();
    const qvl_temp_folder root;
    const std::string home = root.path() + "/home";
    write_settings_of_a_show_machine(home);
    const std::string show = root.path() + "/refused.qvl";
    std::ofstream(show) << "no archive";
    stop_with_a_box_open(SIGTERM, root.path(), home, built_program(), {show}, [](Display* display) {
        EXPECT_TRUE(qvl_wait_for([&] { return the_show_plays(display); })) << "the show plays under the box";
    });
    EXPECT_EQ(saved_setting(home, "osc", "receive"), "1");
    EXPECT_EQ(saved_setting(home, "stability", "runcount"), "1") << "the shutdown ran";
}

// A box that the toolkit runs itself (here the start-up protocol's, which
// the settings ask for) is closed by a stop, which then ends the start. The
// program runs under a name of the operator's (a link to it).
TEST(stop, own_display_a_stop_closes_a_box_the_toolkit_runs_at_start_up)
{
    qvl_own_display_if_asked();
    const qvl_temp_folder root;
    const std::string home = root.path() + "/home";
    std::filesystem::create_directories(home + "/.config/quorvelle");
    std::ofstream(home + "/.config/quorvelle/config.xml")
        << "<QuorvelleConfiguration20><Configuration0><stability show_message_during_startup=\"1\"/>"
           "</Configuration0></QuorvelleConfiguration20>";
    const std::string link = root.path() + "/show-machine";
    std::filesystem::create_symlink(built_program(), link);
    stop_with_a_box_open(SIGINT, root.path(), home, link, {}, [](Display*) {});
}

// A stop that came before the program's main ran (whoever started it held
// the signal back) ends the start at once, with exit status 0, also across
// the program's start again with huge pages.
TEST(stop, own_display_a_stop_before_main_ends_the_start)
{
    qvl_own_display_if_asked();
    const qvl_temp_folder root;
    const std::string home = root.path() + "/home";
    write_settings_of_a_show_machine(home);
    const std::string log = root.path() + "/quorvelle.log";
    const pid_t program = qvl_start_user_program(built_program(), root.path(), home, log, {}, [] {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigprocmask(SIG_BLOCK, &held, nullptr);
        raise(SIGINT);
    });
    ASSERT_GT(program, 0);
    EXPECT_EQ(qvl_child_result_within(program, qvl_wait_limit_ms), 0) << qvl_read_file(log);
    const long stop_time = stop_time_ms(log);
    EXPECT_GE(stop_time, 0) << qvl_read_file(log);
    EXPECT_LE(stop_time, stop_limit_ms);
    EXPECT_EQ(saved_setting(home, "osc", "receive"), "1");
}

// A main thread that never comes back to a loop after a stop began (here
// held by a script; on a loaded machine an X server that does not answer)
// does not hold the stop: at its deadline the process ends with exit status
// 0, the settings written.
TEST(stop, a_main_thread_that_does_not_come_back_ends_at_the_deadline_with_the_settings_kept)
{
    qvl_temp_resources resources;
    EXPECT_EQ(qvl_run_app([] {
                  qvl_use<qvl_settings> settings;
                  settings->set_string("/osc/", "receive", "1");
                  raise(SIGTERM);
                  for (;;)
                      std::this_thread::sleep_for(qvl_stop::deadline);
              }),
              0);
    EXPECT_NE(resources.read_settings("config.xml").find("<osc receive=\"1\""), std::string::npos)
        << resources.read_settings("config.xml");
}

// A stop while the keyboard's mapping set (as the settings keep it) holds 256
// lines whose on_always each spins for 40 ms: the scripts share 20 ms of each
// frame step, which no longer holds the main thread for their 10 s, and the
// stop ends the program within its time, not at its deadline.
TEST(stop, own_display_a_stop_while_256_scripts_of_40_ms_run_ends_within_its_time)
{
    stop_with_256_scripts("function on_always(){ var t=Date.now(); while(Date.now()-t<40){} }");
}

// A stop while the keyboard's 256 scripts (as the settings keep them) still
// start, each top level spinning for 40 ms, so that the frame steps take one
// start each for some seconds: the stop ends the program within its time,
// not at its deadline.
TEST(stop, own_display_a_stop_while_256_scripts_start_ends_within_its_time)
{
    stop_with_256_scripts("var t = Date.now(); while (Date.now() - t < 40) {}");
}

// A closed terminal or a dropped remote session (SIGHUP) is a stop like
// SIGTERM: the shutdown runs and keeps the settings.
TEST(stop, own_display_a_hangup_is_a_stop_that_keeps_the_settings)
{
    qvl_own_display_if_asked();
    const qvl_temp_folder root;
    const std::string home = root.path() + "/home";
    write_settings_of_a_show_machine(home);
    stop_once_shown(SIGHUP, root.path(), home, built_program(), {}, the_show_plays, [](Display*) {});
    EXPECT_EQ(saved_setting(home, "osc", "receive"), "1");
    EXPECT_EQ(saved_setting(home, "stability", "runcount"), "1") << "the shutdown ran";
}

// The display lost, as its X server ends or as xkill closes the program's
// connection: the program says so on the standard error, writes the
// settings (which it held since its start) and the show's state as it was
// kept, and ends with status 1 within the stop's time.
TEST(stop, own_display_a_lost_display_writes_the_settings_and_the_show_before_the_end)
{
    const struct {
        const char* name;
        bool server_ends;
    } cases[] = {{"the X server ends", true}, {"xkill", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_private_display display;
        ASSERT_TRUE(display.running());
        const qvl_temp_folder root;
        const std::string home = root.path() + "/home";
        write_settings_of_a_show_machine(home);
        const std::string log = root.path() + "/quorvelle.log";
        const pid_t program = qvl_start_user_program(built_program(), root.path(), home, log);
        ASSERT_GT(program, 0);
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        const std::string last_set = home + "/.local/share/quorvelle/.lastset.qvs";
        EXPECT_TRUE(qvl_wait_for([&] { return the_show_plays(x) && std::filesystem::exists(last_set); }))
            << qvl_read_file(log);
        if (c.server_ends) {
            XCloseDisplay(x);
            kill(display.server(), SIGKILL);
        } else {
            const auto output = qvl_program_window(x, true);
            ASSERT_TRUE(output);
            XKillClient(x, *output);
            XSync(x, False);
            XCloseDisplay(x);
        }
        EXPECT_EQ(qvl_child_result_within(program, qvl_wait_limit_ms), 1) << qvl_read_file(log);
        EXPECT_NE(qvl_read_file(log).find("The display is lost"), std::string::npos) << qvl_read_file(log);
        const long stop_time = stop_time_ms(log);
        EXPECT_GE(stop_time, 0) << qvl_read_file(log);
        EXPECT_LE(stop_time, stop_limit_ms);
        EXPECT_EQ(saved_setting(home, "stability", "lasterror"), "noerror") << "the settings were written";
        EXPECT_EQ(saved_setting(home, "osc", "receive"), "1");
        EXPECT_NE(qvl_read_file(last_set).find("QuorvellePatch_V2_0"), std::string::npos) << "the show's set is kept";
    }
}
