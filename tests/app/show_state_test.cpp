// The show's state as it changes: a document is looked at once every few
// hundred milliseconds of the clock the frame step gives, a change is in its
// file a few looks later, and nothing is taken while a load is under way. A
// start brings a document back from its file, or, when that file does not
// load, from the copy that loaded at an earlier start; the file that did
// not load is kept aside and named in one line of the log.
#include "core/qvl_background_writer.h"
#include "core/qvl_load_under_way.h"
#include "core/qvl_show_state.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_test_files.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr std::chrono::seconds write_limit{60};
constexpr int64_t look = qvl_show_state::look_interval_ms;

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A document of the show, with a key of its own (its text again) or none.
struct shown_document {
    std::string text = "first";
    bool kept = true;
    bool own_key = true;

    qvl_show_state::document in(const std::string& file)
    {
        std::function<std::string()> key;
        if (own_key)
            key = [this] { return text; };
        return {wxString::FromUTF8(file), [this] { return kept; }, key,
                [this] { return std::optional<std::string>(text); }};
    }
};

// Looks until the file holds the text, on the clock from the time given;
// the number of looks it took, or -1 when it did not within 100.
int looks_until_written(qvl_show_state& state, int64_t& now, const std::string& file, const std::string& text)
{
    for (int looks = 1; looks <= 100; ++looks) {
        now += look;
        state.step(now);
        state.write_taken(write_limit);
        if (qvl_read_file(file) == text)
            return looks;
    }
    return -1;
}

} // namespace

// Two documents, looked at in turn (the second one without a key of its
// own): a change of either is written within two looks, and only a change
// is written.
TEST(show_state, a_change_is_in_its_file_within_a_look_of_each_document)
{
    const qvl_temp_folder folder;
    const std::string set_file = folder.path() + "/set";
    const std::string layout_file = folder.path() + "/layout";
    shown_document set;
    shown_document layout;
    layout.own_key = false;
    qvl_show_state state;
    state.add(set.in(set_file));
    state.add(layout.in(layout_file));
    int64_t now = 0;
    for (int i = 0; i < 10; ++i)
        state.step(now += look);
    state.write_taken(write_limit);
    EXPECT_FALSE(std::filesystem::exists(set_file)) << "what came back counts as written";
    EXPECT_FALSE(std::filesystem::exists(layout_file));

    for (const auto& [document, file] : {std::pair{&set, set_file}, std::pair{&layout, layout_file}}) {
        SCOPED_TRACE(file);
        document->text = "changed " + file;
        const int looks = looks_until_written(state, now, file, document->text);
        EXPECT_GE(looks, 1);
        EXPECT_LE(looks, 2);
    }
}

// One document kept in its file.
struct show_state_of_one_document : testing::Test {
    show_state_of_one_document() { state.add(set.in(file)); }

    const qvl_temp_folder folder;
    const std::string file = folder.path() + "/set";
    shown_document set;
    qvl_show_state state;
};

// A frame step closer to the last look than the interval looks at nothing.
TEST_F(show_state_of_one_document, frame_steps_between_looks_take_nothing)
{
    int64_t now = 1000;
    state.step(now);
    set.text = "changed";
    for (int64_t step = 1; step < look; step += 7)
        state.step(now + step);
    state.write_taken(write_limit);
    EXPECT_FALSE(std::filesystem::exists(file));
    state.step(now + look);
    state.write_taken(write_limit);
    EXPECT_EQ(qvl_read_file(file), "changed");
}

// While a load is under way (one that runs in one call, or the steps of a
// packed show that wait) nothing is taken; a document that is not kept now
// (the set with another start set) is not taken either. A stop takes every
// kept document.
TEST_F(show_state_of_one_document, nothing_is_taken_while_a_load_is_under_way_nor_of_a_document_not_kept)
{
    int64_t now = 0;
    {
        auto steps_waiting = std::make_shared<qvl_load_under_way>();
        set.text = "half loaded";
        for (int i = 0; i < 10; ++i)
            state.step(now += look);
        state.write_now(write_limit);
        EXPECT_FALSE(std::filesystem::exists(file)) << "neither a look nor a stop";
    }
    set.text = "loaded";
    EXPECT_EQ(looks_until_written(state, now, file, "loaded"), 1);

    set.kept = false;
    set.text = "not kept";
    for (int i = 0; i < 10; ++i)
        state.step(now += look);
    state.write_now(write_limit);
    EXPECT_EQ(qvl_read_file(file), "loaded");
    set.kept = true;
    state.write_now(write_limit);
    EXPECT_EQ(qvl_read_file(file), "not kept");
}

// A document whose text takes three calls, as a large one printed a part at
// a time: what it gives is the text as it was when its print began.
struct printed_over_calls {
    std::string text = "first";
    int calls = 0;

    std::optional<std::string> next()
    {
        if (done == 0)
            printing = text;
        if (++done < print_calls)
            return std::nullopt;
        done = 0;
        return printing;
    }

    qvl_show_state::document in(const std::string& file)
    {
        return {wxString::FromUTF8(file), {}, [this] { return text; }, [this] {
                    ++calls;
                    return next();
                }};
    }

    static constexpr int print_calls = 3;
    std::string printing;
    int done = 0;
};

// The look goes on with a text under way every going_on_interval_ms, not at
// the next look, and the other documents wait for it; a change made while
// it was under way is taken at a later look; a stop finishes a text under
// way.
TEST(show_state, a_text_printed_over_calls_goes_on_soon_and_a_change_meanwhile_is_taken_later)
{
    const qvl_temp_folder folder;
    const std::string layout_file = folder.path() + "/layout";
    const std::string set_file = folder.path() + "/set";
    printed_over_calls layout;
    shown_document set;
    qvl_show_state state;
    state.add(layout.in(layout_file));
    state.add(set.in(set_file));
    int64_t now = 0;
    for (int i = 0; i < 4; ++i)
        state.step(now += look);
    layout.text = "second";
    for (int i = 0; i < 4 && layout.calls == 0; ++i)
        state.step(now += look);
    ASSERT_EQ(layout.calls, 1);
    set.text = "changed";
    state.step(now += qvl_show_state::going_on_interval_ms / 2);
    EXPECT_EQ(layout.calls, 1) << "sooner than the interval";
    layout.text = "third";
    state.step(now += qvl_show_state::going_on_interval_ms / 2);
    EXPECT_EQ(layout.calls, 2);
    state.write_taken(write_limit);
    EXPECT_FALSE(std::filesystem::exists(set_file)) << "the set waits for the layout's text";
    state.step(now += qvl_show_state::going_on_interval_ms);
    state.write_taken(write_limit);
    EXPECT_EQ(qvl_read_file(layout_file), "second");

    const int looks = looks_until_written(state, now, layout_file, "third");
    EXPECT_GE(looks, printed_over_calls::print_calls);
    EXPECT_LE(looks, printed_over_calls::print_calls + 2);
    EXPECT_EQ(qvl_read_file(set_file), "changed");

    layout.text = "fourth";
    for (int i = 0; i < 4 && layout.done == 0; ++i)
        state.step(now += look);
    ASSERT_EQ(layout.done, 1);
    state.write_now(write_limit);
    EXPECT_EQ(qvl_read_file(layout_file), "fourth");
}

// A document whose key, as its text, takes three calls (a large layout's):
// the look goes on with the key every going_on_interval_ms while the other
// documents wait, no key is made while the text is under way, and a stop
// finishes a key under way.
TEST(show_state, a_key_printed_over_calls_goes_on_soon_and_none_is_made_while_the_text_is_under_way)
{
    const qvl_temp_folder folder;
    const std::string layout_file = folder.path() + "/layout";
    const std::string set_file = folder.path() + "/set";
    std::string layout = "first";
    printed_over_calls key_print;
    printed_over_calls text_print;
    int key_calls = 0;
    int key_calls_while_text = 0;
    const auto key = [&] {
        ++key_calls;
        key_calls_while_text += text_print.done != 0 ? 1 : 0;
        key_print.text = layout;
        return key_print.next();
    };
    const auto text = [&] {
        text_print.text = layout;
        return text_print.next();
    };
    shown_document set;
    qvl_show_state state;
    state.add({wxString::FromUTF8(layout_file), {}, key, text});
    state.add(set.in(set_file));
    const int64_t going_on = qvl_show_state::going_on_interval_ms;
    int64_t now = 0;
    key_calls = 0;
    layout = "second";
    set.text = "changed";
    state.step(now += look);
    EXPECT_EQ(key_calls, 1);
    state.step(now += going_on / 2);
    EXPECT_EQ(key_calls, 1) << "sooner than the interval";
    for (int i = 0; i < 2 * printed_over_calls::print_calls - 1; ++i)
        state.step(now += going_on);
    EXPECT_EQ(key_calls, printed_over_calls::print_calls);
    EXPECT_EQ(key_calls_while_text, 0);
    state.write_taken(write_limit);
    EXPECT_EQ(qvl_read_file(layout_file), "second");
    EXPECT_FALSE(std::filesystem::exists(set_file)) << "the set waits for the layout's key and text";
    EXPECT_EQ(looks_until_written(state, now, set_file, "changed"), 1);

    layout = "third";
    state.step(now += look);
    ASSERT_EQ(key_print.done, 1) << "a key under way";
    state.write_now(write_limit);
    EXPECT_EQ(qvl_read_file(layout_file), "third");
}

// A start: what loads, what is kept aside, what the log says.
TEST(show_state, a_file_that_does_not_load_gives_way_to_the_copy_of_an_earlier_start)
{
    const struct {
        const char* name;
        const char* file;  // none: missing
        const char* good;  // none: missing
        bool restored;
        const char* loaded;
        const char* bad;   // what is kept aside
        const char* file_after;
        const char* good_after;
        size_t lines;
    } cases[] = {
        {"none yet", nullptr, nullptr, false, "", nullptr, nullptr, nullptr, 0},
        {"gone, though a copy is there", nullptr, "good 1", false, "", nullptr, nullptr, "good 1", 0},
        {"loads", "good 2", "good 1", true, "good 2", nullptr, "good 2", "good 2", 0},
        {"damaged", "<cut in ha", "good 1", true, "good 1", "<cut in ha", "good 1", "good 1", 1},
        {"damaged, no copy", "<cut in ha", nullptr, false, "", "<cut in ha", nullptr, nullptr, 1},
        {"damaged, the copy too", "<cut in ha", "<cut", false, "", "<cut in ha", nullptr, "<cut", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qvl_temp_folder folder;
        const std::string file = folder.path() + "/.lastset.qvs";
        const wxString name = wxString::FromUTF8(file);
        if (c.file)
            write_file(file, c.file);
        if (c.good)
            write_file(qvl_show_state::good_copy(name).utf8_string(), c.good);
        std::string loaded;
        const qvl_show_state::loader load = [&loaded](const wxString& path, wxString& problem) {
            const std::string text = qvl_read_file(path.utf8_string());
            if (text.rfind("good", 0) != 0) {
                problem = "it is cut short";
                return false;
            }
            loaded = text;
            return true;
        };
        qvl_recorded_log log;
        EXPECT_EQ(qvl_show_state::restore("The last set", name, load), c.restored);
        EXPECT_EQ(loaded, c.loaded);
        const auto held = [](const wxString& path, const char* expected) {
            if (expected)
                EXPECT_EQ(qvl_read_file(path.utf8_string()), expected) << path;
            else
                EXPECT_FALSE(wxFileExists(path)) << path;
        };
        held(qvl_show_state::kept_aside(name), c.bad);
        held(name, c.file_after);
        held(qvl_show_state::good_copy(name), c.good_after);
        ASSERT_EQ(log.lines.size(), c.lines);
        if (c.lines > 0) {
            const std::string line = log.lines.front().utf8_string();
            EXPECT_EQ(line.rfind("The last set " + file + " cannot be loaded: it is cut short. It is kept as " + file +
                                     ".bad for a look",
                                 0),
                      0u)
                << line;
        }
    }
}

// The newest text handed for a file is the one it holds; a file that
// cannot be written (the disk full) keeps what it held, is named in the log
// once however often it fails, and is written once it can be.
TEST(show_state, the_writer_keeps_the_newest_text_and_names_a_file_it_cannot_write_once)
{
    const qvl_temp_folder folder;
    const std::string file = folder.path() + "/set";
    qvl_recorded_log log;
    qvl_background_writer writer;
    for (int i = 0; i < 100; ++i)
        writer.hand(wxString::FromUTF8(file), "text " + std::to_string(i));
    ASSERT_TRUE(writer.wait_until_written(write_limit));
    EXPECT_EQ(qvl_read_file(file), "text 99");
    {
        const qvl_file_size_limit full_disk(16);
        for (int i = 0; i < 3; ++i) {
            writer.hand(wxString::FromUTF8(file), std::string(64, 'x'));
            ASSERT_TRUE(writer.wait_until_written(write_limit));
        }
    }
    EXPECT_EQ(qvl_read_file(file), "text 99");
    wxLog::FlushActive();
    const std::string named = file + " could not be written: ";
    const auto lines_naming_the_file = [&] {
        size_t count = 0;
        for (const std::string& line : log.texts())
            count += line.rfind(named, 0) == 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(lines_naming_the_file(), 1u) << testing::PrintToString(log.texts());
    writer.hand(wxString::FromUTF8(file), "room again");
    ASSERT_TRUE(writer.wait_until_written(write_limit));
    EXPECT_EQ(qvl_read_file(file), "room again");
    wxLog::FlushActive();
    EXPECT_EQ(lines_naming_the_file(), 1u);
}
