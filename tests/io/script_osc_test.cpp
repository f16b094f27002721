/*
 * Checks qvl.send_osc from the script that calls it and from the end that receives the message.
 * The fixture writes the port of dump_ into the scripts, and load_scripts runs them as top-level
 * code, so the console holds the answer without a call to frame(). The tests tell three outcomes
 * apart: a message arrives and the host is printed, an error text is printed and nothing arrives,
 * or the script is stopped with a log line and prints nothing.
 */
#include "core/qvl_settings.h"
#include "io/qvl_osc.h"
#include "tests/io/qvl_script_test.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_recorded_log.h"

#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

class script_osc_test : public qvl_script_test {
protected:
    void SetUp() override
    {
        qvl_script_test::SetUp();
        osc_ = std::make_unique<qvl_osc>(); // sends only; receiving is off
    }
    void TearDown() override
    {
        // The sender goes before the base fixture is torn down, the reverse of the order in SetUp.
        osc_.reset();
        qvl_script_test::TearDown();
    }
    // A script line that prints what send_osc answers for the arguments
    // after host and port.
    std::string send_script(const std::string& rest) const
    {
        // rest brings its own leading comma because it is pasted straight after the port number;
        // without it the port and the address would run together into a syntax error.
        return "print_console(qvl.send_osc('127.0.0.1', " + std::to_string(dump_.port()) + rest + "));";
    }

    // The most memory the process has held so far.
    static long peak_memory_kb()
    {
        // ru_maxrss is a high-water mark that does not fall when memory is freed (in KiB on
        // Linux), so only the difference of two readings says something about one test.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    qvl_oscdump dump_;
    std::unique_ptr<qvl_osc> osc_;
};

TEST_F(script_osc_test, send_osc_sends_one_message_of_the_type_tags_and_answers_the_host)
{
    // The tags decide what is sent: d goes out as a float, c as a string, 3.9 is cut to 3, and a
    // value without a tag is left out. In a blob 258 keeps its low byte, 0x2, and 'q' becomes 0. A
    // null blob loses its tag as well, so 'ibi' arrives as ii. The tag é ends the list, so neither
    // 0.5 nor 7 is sent.
    const struct {
        const char* arguments;
        const char* line;
    } cases[] = {
        {", '/x', 'idc', 1, 0.5, 'hé'", "/x ifs 1 0.500000 \"hé\""},
        {", '/y', '', 1", "/y"},
        {", '/z', 'ib', 3.9, [1, 2, 258, 'q']", "/z ib 3 [4b 0x1 0x2 0x2 00]"},
        {", '/w', 'ibi', 4, null, 5", "/w ii 4 5"},
        {", '/v', 'i\\u00e9d', 6, 0.5, 7", "/v i 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        clear_console();
        load_scripts({send_script(c.arguments)});
        EXPECT_EQ(console_text(), "127.0.0.1\n");
        // The message travels through a socket and may arrive after the script has printed its
        // answer, hence the wait.
        EXPECT_TRUE(dump_.wait_for_line(c.line)) << ::testing::PrintToString(dump_.lines());
    }
}

TEST_F(script_osc_test, send_osc_answers_its_error_texts_and_sends_nothing)
{
    const struct {
        const char* script;
        const char* answer;
    } cases[] = {
        {"print_console(qvl.send_osc('127.0.0.1', 1, '/x'));",
         "send_osc error: not enough arguments (host/port/adresspattern/typetags + values)"},
        {"", "send_osc error: not enough arguments (host/port/adresspattern/typetags + values)"},
        {"", "send_osc error:  unknown type tag ( not 'i' or 'd' or 'c' or 'b'"},
        {"print_console(qvl.send_osc('127.0.0.1', Symbol(), '/x', ''));", "send_osc error: cannot read port number"},
        {"", "send_osc error: cannot read argument value"},
        // A port or an int value that is no number counted as 0: the
        // script was told the message went, to port 0.
        {"print_console(qvl.send_osc('127.0.0.1', 'port', '/x', ''));", "send_osc error: cannot read port number"},
        {"print_console(qvl.send_osc('127.0.0.1', undefined, '/x', ''));", "send_osc error: cannot read port number"},
        {"print_console(qvl.send_osc('127.0.0.1', 0, '/x', ''));", "send_osc error: cannot read port number"},
        {"print_console(qvl.send_osc('127.0.0.1', 65536, '/x', ''));", "send_osc error: cannot read port number"},
        {"", "send_osc error: cannot read argument value"},
        {"", "send_osc error: cannot read argument value"},
        {"", "send_osc error: cannot read argument value"},
    };
    // Paired by index with the answers in cases, whose size bounds the loop: a new case needs an
    // entry at the same place in both arrays.
    const std::string scripts[] = {
        cases[0].script,
        send_script(", '/x', 'ii', 1"),
        send_script(", '/x', 'ix', 1, 2"),
        cases[3].script,
        send_script(", '/x', 'ic', 1, Symbol()"),
        cases[5].script,
        cases[6].script,
        cases[7].script,
        cases[8].script,
        send_script(", '/x', 'i', 'seven'"),
        send_script(", '/x', 'i', {}"),
        send_script(", '/x', 'ii', 1, Infinity"),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(scripts[i]);
        clear_console();
        load_scripts({scripts[i]});
        EXPECT_EQ(console_text(), std::string(cases[i].answer) + "\n");
    }
    // One check after the loop covers all the cases, also the last, where the first int was good
    // and only the second was refused: no partial message may go out.
    EXPECT_TRUE(dump_.lines_before_marker().empty());
}

TEST_F(script_osc_test, arguments_longer_than_the_packet_stop_the_script_before_they_are_copied)
{
    // Each entry is too long in a different argument: a blob of 4294967295 elements, a string of
    // 16777216 characters and an address of 9000.
    const char* const arguments[] = {
        ", '/x', 'b', sparse",
        ", '/x', 'c', 'x'.repeat(1 << 24)",
        ", '/'.repeat(9000), ''",
    };
    const long peak_before = peak_memory_kb();
    for (const char* rest : arguments) {
        SCOPED_TRACE(rest);
        start_reports_afresh();
        qvl_recorded_log log;
        // An array of the largest length whose elements are all missing.
        load_scripts({"var sparse = []; sparse.length = 4294967295;\n" + send_script(rest)});
        wxLog::FlushActive();
        // A stopped call gives no answer, so print_console is not reached and the log line is the
        // only trace.
        EXPECT_EQ(log.texts(), std::vector<std::string>{"Javascript error, stop execution"});
        EXPECT_EQ(console_text(), "");
    }
    EXPECT_TRUE(dump_.lines_before_marker().empty());
    // An element for each of the 2^32 - 1 places would take gigabytes.
    EXPECT_LT(peak_memory_kb() - peak_before, 1 << 20) << "KiB more at the peak";
}

} // namespace
