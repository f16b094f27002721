// The shader management dialog: its window, switching packs between active
// and inactive, and downloading packs from a real HTTPS server on 127.0.0.1.
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_dialog_downloading.h"
#include "dialogs/tools/qvl_dialog_shaders.h"
#include "dialogs/tools/qvl_fxpack_download.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_https_server.h"
#include "tests/support/qvl_recorded_log.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/listctrl.h>
#include <wx/timer.h>


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using shader_rows = std::vector<std::pair<std::string, std::string>>;

// Copies the name and status columns into plain strings, so the result stays usable after the list
// and its dialog are destroyed.
shader_rows rows_of(const wxListCtrl& list)
{
    shader_rows rows;
    for (long row = 0; row < list.GetItemCount(); ++row)
        rows.emplace_back(list.GetItemText(row, 0).utf8_string(), list.GetItemText(row, 1).utf8_string());
    return rows;
}

// Binary mode keeps line-end bytes as they are. A file that cannot be opened reads as an empty
// string, so a missing pack shows up as a difference in the comparison.
std::string file_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An existing file is replaced. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before the server or the dialog looks for them.
void write_bytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// A pack's bytes that differ from every other pack's.
std::string pack_bytes(const std::string& name, size_t size = 4096)
{
    // The name and the running offset are repeated, so "first" begins "first:0;first:8;first:16;".
    // Bytes shifted, repeated or taken from another pack therefore do not compare equal. The last
    // piece is cut to reach the exact size.
    std::string bytes;
    while (bytes.size() < size)
        bytes += name + ":" + std::to_string(bytes.size()) + ";";
    bytes.resize(size);
    return bytes;
}

// Keeps the rows of the download's progress dialog as they were before each
// event, so that they are there to look at after the download has ended, and
// clicks its Cancel once the condition holds. A timer keeps events coming
// while the transfer waits for the network.
class download_watch : public wxEventFilter {
public:
    using condition = std::function<bool(const shader_rows&)>;

    // The timer is given ticks_ as its owner, so ticks_ must be declared before timer_: it is then
    // built first and destroyed last.
    explicit download_watch(qvl_dialog_shaders& dialog, condition cancel_when = {})
        : dialog_(dialog), cancel_when_(std::move(cancel_when)), timer_(&ticks_)
    {
        wxEvtHandler::AddFilter(this);
        // The handler does nothing; the tick matters only because it passes through FilterEvent,
        // where the rows are read and the condition is tested.
        ticks_.Bind(wxEVT_TIMER, [](wxTimerEvent&) {});
        timer_.Start(tick_ms);
    }
    ~download_watch() override
    {
        // The library keeps a bare pointer to the filter, so it has to be taken out before the
        // object goes. The timer stops first, so no more ticks are started.
        timer_.Stop();
        wxEvtHandler::RemoveFilter(this);
    }

    // Sees events before their handlers do and returns Event_Skip throughout, so watching does not
    // hold back any event. Outside a download there is no progress dialog, and the rows last seen
    // stay as they were.
    int FilterEvent(wxEvent&) override
    {
        qvl_dialog_downloading* progress = dialog_.downloading;
        if (!progress)
            return Event_Skip;
        rows = rows_of(*progress->pack_list);
        // The flag is set before the cancel is sent, so later events, which may still find the
        // condition true, do not send a second one.
        if (cancel_when_ && !cancelled_ && cancel_when_(rows)) {
            cancelled_ = true;
            if (close_box) {
                // The close is queued and runs after the current event. Closing right here would
                // act on the dialog in the middle of an event that has yet to reach its handler.
                progress->CallAfter([progress] { progress->Close(); });
                return Event_Skip;
            }
            wxCommandEvent click(wxEVT_BUTTON, qvl_dialog_downloading::id_cancel);
            click.SetEventObject(progress->cancel_button);
            // Posted rather than processed for the same reason: the click is handled on a later
            // turn of the event loop.
            wxPostEvent(progress, click);
        }
        return Event_Skip;
    }

    // Stays empty if no progress dialog was ever seen, which is how the tests recognise a download
    // that failed before its first row.
    shader_rows rows;
    // Cancels with the window's close box instead of the button.
    bool close_box = false;

private:
    static constexpr int tick_ms = 10;
    qvl_dialog_shaders& dialog_;
    condition cancel_when_;
    bool cancelled_ = false;
    wxEvtHandler ticks_;
    wxTimer timer_;
};

class shader_dialog_test : public qvl_gui_resources_test {
protected:
    void SetUp() override
    {
        qvl_gui_resources_test::SetUp();
        // The server is a member and already built at this point. A server that did not start ends
        // the set-up here, before the tests can fail for less clear reasons.
        ASSERT_EQ(server.problem(), "");
        effects = fs::path(resources.folder()) / "effects";
        fs::create_directories(effects);
        settings_->set_string("/shaders/", "server", server.host());
        settings_->set_string("/shaders/", "ca_file", server.ca_file());
        log = std::make_unique<qvl_recorded_log>();
    }

    // Offers the pack on the server.
    void serve(const std::string& name, const std::string& bytes) const
    {
        write_bytes(fs::path(server.root()) / name, bytes);
    }
    void serve_list(const std::string& text) const { write_bytes(fs::path(server.root()) / "fxpack.txt", text); }

    // Runs "Update Shaders From" with the server text; the progress rows.
    shader_rows update(const wxString& server_text, download_watch::condition cancel_when = {},
                       bool close_box = false)
    {
        qvl_dialog_shaders dialog(nullptr, wxID_ANY, "Shaders");
        // Appending an empty path adds a trailing separator, so the dialog is given a folder name
        // to which a file name can be joined directly.
        dialog.effects_folder = wxString::FromUTF8((effects / "").string());
        dialog.server_box->SetValue(server_text);
        // Declared after the dialog, so it is destroyed before it; the watch holds a reference to
        // the dialog and reads it on each event.
        download_watch watch(dialog, std::move(cancel_when));
        watch.close_box = close_box;
        wxCommandEvent click(wxEVT_BUTTON, qvl_dialog_shaders::id_update);
        click.SetEventObject(dialog.update_button);
        // The whole download runs inside this call, with its own event handling. When it returns,
        // the progress dialog must be gone and the watch holds the rows it saw last.
        dialog.GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(dialog.downloading, nullptr);
        return watch.rows;
    }
    shader_rows update() { return update(wxString::FromUTF8(server.host())); }

    // The names in the effects folder.
    std::set<std::string> installed() const
    {
        std::set<std::string> names;
        // Whatever lies in the folder is listed, not just packs, so a temporary file left behind
        // makes the comparison with the expected names fail.
        for (const fs::directory_entry& entry : fs::directory_iterator(effects))
            names.insert(entry.path().filename().string());
        return names;
    }

    qvl_https_server server;
    fs::path effects;
    qvl_use<qvl_settings> settings_;
    // Made once the windowing library runs, which replaces the log target.
    std::unique_ptr<qvl_recorded_log> log;
};

// Looks for the text anywhere within a single recorded line, so tests need not repeat the whole
// message.
bool logged(const qvl_recorded_log& log, const std::string& text)
{
    const std::vector<std::string> lines = log.texts();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace

TEST_F(shader_dialog_test, its_own_title_size_and_server_row)
{
    // Stored before the dialog is built, because the server box takes its value from the settings
    // when it opens.
    settings_->set_string("/shaders/", "server", "packs.example.org");
    qvl_dialog_shaders dialog(nullptr, wxID_ANY, "Shaders");
    EXPECT_EQ(dialog.GetTitle(), "Shader Management");
    EXPECT_EQ(dialog.GetSize(), wxSize(900, 500));
    EXPECT_EQ(dialog.shader_list->GetId(), 20011);
    EXPECT_TRUE(dialog.shader_list->InReportView());
    EXPECT_EQ(dialog.update_button->GetLabel(), "Update Shaders From");
    EXPECT_EQ(dialog.server_box->GetCount(), 1u);
    EXPECT_EQ(dialog.server_box->GetValue(), "packs.example.org");
    EXPECT_EQ(dialog.FindWindow(wxID_OK), dialog.ok_button);
    EXPECT_EQ(dialog.FindWindow(wxID_CANCEL), dialog.cancel_button);
}

TEST_F(shader_dialog_test, a_double_click_toggles_activation_except_of_system_packs)
{
    struct toggle_case {
        const char* name;
        const char* after_one;
        const char* after_two;
        bool refused;
    };
    // A leading underscore marks a pack as inactive, and a double click adds or removes it. "sysx"
    // and "mysystem" show that only the prefix "sys_" makes a system pack, not the letters alone;
    // "0-No-Effect.fxpack" is refused by its name.
    const toggle_case cases[] = {
        {"foo.fxpack", "_foo.fxpack", "foo.fxpack", false},
        {"_bar.fxpack", "bar.fxpack", "_bar.fxpack", false},
        {"sysx.fxpack", "_sysx.fxpack", "sysx.fxpack", false},
        {"mysystem.fxpack", "_mysystem.fxpack", "mysystem.fxpack", false},
        {"sys_blur.fxpack", "sys_blur.fxpack", "sys_blur.fxpack", true},
        {"0-No-Effect.fxpack", "0-No-Effect.fxpack", "0-No-Effect.fxpack", true},
    };
    for (const toggle_case& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_dialog_shaders dialog(nullptr, wxID_ANY, "Shaders");
        dialog.shader_list->InsertColumn(0, "Shader name");
        dialog.shader_list->InsertColumn(1, "active/inactive/system");
        dialog.shader_list->InsertItem(0, "other.fxpack");
        dialog.shader_list->InsertItem(1, c.name);
        dialog.shader_list->SetItem(1, 1, "status");
        // A recorder for each case starts empty, so messages from an earlier case are not counted
        // here.
        qvl_recorded_log errors;
        std::vector<std::string> names;
        for (int click = 0; click < 2; ++click) {
            wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, qvl_dialog_shaders::id_shader_list);
            // The row is taken from the event, not from a selection. Row 1 is used so that a
            // handler that changed the first row instead would be caught by the check on
            // "other.fxpack".
            activated.m_itemIndex = 1;
            activated.SetEventObject(dialog.shader_list);
            dialog.shader_list->GetEventHandler()->ProcessEvent(activated);
            names.push_back(dialog.shader_list->GetItemText(1).utf8_string());
        }
        EXPECT_EQ(names, (std::vector<std::string>{c.after_one, c.after_two}));
        EXPECT_EQ(dialog.shader_list->GetItemText(1, 1), "status");
        EXPECT_EQ(dialog.shader_list->GetItemText(0), "other.fxpack");
        // A refused pack gives one message for each of the two clicks; the other packs give none.
        const std::vector<std::string> expected_errors(
            c.refused ? 2 : 0, "Please do not delete or alter this system shader");
        EXPECT_EQ(errors.texts(), expected_errors);
    }
}

TEST_F(shader_dialog_test, downloads_the_listed_packs_and_marks_the_missing_one)
{
    const std::string first = pack_bytes("first", 100000);
    const std::string third = pack_bytes("third");
    serve("first.fxpack", first);
    serve("third.fxpack", third);
    // The list mixes both line endings, an empty line, and names with and without a SHA-256 after
    // them. The empty line must give no row, and the failure of the middle pack must not stop the
    // third.
    serve_list("first.fxpack " + qvl_sha256_hex(first) + "\r\nmissing.fxpack\r\n\r\nthird.fxpack\n");
    EXPECT_EQ(update(), (shader_rows{{"first.fxpack", "success"}, {"missing.fxpack", "fail"},
                                     {"third.fxpack", "success"}}));
    EXPECT_EQ(installed(), (std::set<std::string>{"first.fxpack", "third.fxpack"}));
    EXPECT_EQ(file_bytes(effects / "first.fxpack"), first);
    EXPECT_EQ(file_bytes(effects / "third.fxpack"), third);
    ASSERT_EQ(log->texts().size(), 1u) << ::testing::PrintToString(log->texts());
    EXPECT_TRUE(logged(*log, "'missing.fxpack'")) << log->texts()[0];
}

TEST_F(shader_dialog_test, names_that_are_not_plain_pack_names_fetch_nothing)
{
    serve("good.fxpack", pack_bytes("good"));
    // The names cover a way out of the folder, a subfolder, a hidden file, system packs in active
    // and inactive form, a wrong extension, and a checksum that is not 64 hex digits long. The
    // last one's row shows the full text of its line, "1234" included.
    const std::vector<std::string> refused{"../evil.fxpack",   "sub/evil.fxpack",    ".evil.fxpack",
                                           "sys_evil.fxpack",  "0-No-Effect.fxpack", "_sys_blur.fxpack",
                                           "evil.zip",         "evil.fxpack 1234"};
    std::string list;
    for (const std::string& name : refused)
        list += name + "\n";
    serve_list(list + "good.fxpack\n");
    shader_rows expected;
    for (const std::string& name : refused)
        expected.emplace_back(name, "fail");
    expected.emplace_back("good.fxpack", "success");
    EXPECT_EQ(update(), expected);
    EXPECT_EQ(installed(), std::set<std::string>{"good.fxpack"});
    // This is where "../evil.fxpack" would land. The list of installed names covers only the
    // effects folder and would miss it.
    EXPECT_FALSE(fs::exists(effects.parent_path() / "evil.fxpack"));
    // Refused names must be sorted out before any transfer: the server sees a request for the list
    // and one for the good pack.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/fxpack.txt", "/good.fxpack"}));
    for (const std::string& name : refused)
        EXPECT_TRUE(logged(*log, "'" + name + "'")) << name;
}

TEST_F(shader_dialog_test, a_cut_or_wrong_pack_leaves_the_older_one_and_no_temporary_file)
{
    const std::string older = pack_bytes("older", 3000);
    write_bytes(effects / "cut.fxpack", older);
    write_bytes(effects / "wrong.fxpack", older);
    serve("cut.fxpack", pack_bytes("cut", 200000));
    // An empty marker file beside the pack, named after it with ".cut", tells the test server to
    // break off while sending it.
    write_bytes(fs::path(server.root()) / "cut.fxpack.cut", "");
    serve("wrong.fxpack", pack_bytes("wrong"));
    // The digest is well formed but belongs to other bytes, so the pack arrives whole and fails
    // only when the sums are compared.
    serve_list("cut.fxpack\nwrong.fxpack " + qvl_sha256_hex("something else") + "\n");
    EXPECT_EQ(update(), (shader_rows{{"cut.fxpack", "fail"}, {"wrong.fxpack", "fail"}}));
    EXPECT_EQ(installed(), (std::set<std::string>{"cut.fxpack", "wrong.fxpack"}));
    EXPECT_EQ(file_bytes(effects / "cut.fxpack"), older);
    EXPECT_EQ(file_bytes(effects / "wrong.fxpack"), older);
    EXPECT_TRUE(logged(*log, "SHA-256")) << ::testing::PrintToString(log->texts());
}

// A pack replaces the older one only when it came whole and holds something:
// a body without a length that ends early, an empty body and one announced
// above the largest pack leave the older pack; a body in chunks is whole
// once its last chunk came.
TEST_F(shader_dialog_test, only_a_whole_pack_that_holds_something_replaces_the_older_one)
{
    // The marker is a suffix for a file beside the pack that changes how the server sends it, and
    // marker_text is what that file holds. An empty marker means none is written, and an empty
    // reason means no message is looked for.
    struct pack_case {
        std::string name;
        std::string bytes;
        std::string marker;
        std::string marker_text;
        std::string row;
        std::string reason;
    };
    // The huge pack has just 4096 bytes; what fails it is the announced length of 268435457, one
    // above the limit. The chunked pack also comes without a length, yet its last chunk proves it
    // whole, while the unsized one has nothing to show that it is complete.
    const pack_case cases[] = {
        {"unsized.fxpack", pack_bytes("unsized", 200000), ".unsized", "", "fail", "did not give the length"},
        {"empty.fxpack", "", "", "", "fail", "the server sent an empty file"},
        {"huge.fxpack", pack_bytes("huge"), ".length", std::to_string(qvl_fxpack_download::max_pack_bytes + 1),
         "fail", "larger than 268435456 bytes"},
        {"chunked.fxpack", pack_bytes("chunked", 200000), ".chunked", "", "success", ""},
    };
    const std::string older = pack_bytes("older", 3000);
    std::string list;
    shader_rows expected;
    for (const pack_case& c : cases) {
        write_bytes(effects / c.name, older);
        serve(c.name, c.bytes);
        if (!c.marker.empty())
            write_bytes(fs::path(server.root()) / (c.name + c.marker), c.marker_text);
        list += c.name + "\n";
        expected.emplace_back(c.name, c.row);
    }
    serve_list(list);
    EXPECT_EQ(update(), expected);
    for (const pack_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A success must bring exactly the served bytes, and a failure must leave the older ones
        // untouched. Both are checked by content because the file name is the same either way.
        EXPECT_EQ(file_bytes(effects / c.name), c.row == "success" ? c.bytes : older);
        if (!c.reason.empty()) {
            EXPECT_TRUE(logged(*log, c.reason)) << ::testing::PrintToString(log->texts());
        }
    }
    // There are four cases, and an older pack was put in place for each, so any further file would
    // be a leftover.
    EXPECT_EQ(installed().size(), std::size(cases)) << "no temporary file stays";
}

TEST_F(shader_dialog_test, cancel_during_the_second_of_five_packs_fetches_no_more)
{
    std::string list;
    for (int n = 1; n <= 5; ++n) {
        const std::string name = "pack" + std::to_string(n) + ".fxpack";
        // The second trickles in slower than anyone would wait for it.
        serve(name, pack_bytes(name, n == 2 ? 1 << 20 : 4096));
        list += name + "\n";
    }
    // The ".stall" marker makes the server hold back the second pack, so that the cancel reaches a
    // transfer that is still running.
    write_bytes(fs::path(server.root()) / "pack2.fxpack.stall", "");
    serve_list(list);
    for (bool close_box : {false, true}) {
        SCOPED_TRACE(close_box ? "close box" : "Cancel");
        // The folder is emptied for each round. Otherwise the first pack from the Cancel round
        // would still be there and satisfy the check in the close box round.
        fs::remove_all(effects);
        fs::create_directories(effects);
        log.reset(); // the next recorder takes the place of the log target
        log = std::make_unique<qvl_recorded_log>();
        // The server's record of requests runs on over both rounds: the first starts at 0 and the
        // second at 3. What is compared later begins at this offset.
        const size_t earlier_requests = server.requests().size();
        // Cancel once the second pack is on its way.
        const shader_rows rows = update(
            wxString::FromUTF8(server.host()),
            [&](const shader_rows& shown) {
                // Three new requests are the list, the first pack and the second pack. The second
                // row alone would not do, since it may appear before its request has reached the
                // server.
                return shown.size() == 2 && server.requests().size() == earlier_requests + 3;
            },
            close_box);
        // Packs three to five have no rows at all, as a row appears only when its pack's turn
        // comes. The pack that was cancelled counts as failed, but the log holds just the one line
        // about the abort.
        EXPECT_EQ(rows, (shader_rows{{"pack1.fxpack", "success"}, {"pack2.fxpack", "fail"}}));
        EXPECT_EQ(log->texts(), std::vector<std::string>{"Download aborted"});
        EXPECT_EQ(installed(), std::set<std::string>{"pack1.fxpack"});
        const std::vector<std::string> requests = server.requests();
        EXPECT_EQ(std::vector<std::string>(requests.begin() + long(earlier_requests), requests.end()),
                  (std::vector<std::string>{"/fxpack.txt", "/pack1.fxpack", "/pack2.fxpack"}));
    }
}

TEST_F(shader_dialog_test, a_server_that_cannot_be_trusted_or_reached_gives_one_error_and_no_rows)
{
    qvl_https_server plain_server(qvl_https_server::transport::plain);
    ASSERT_EQ(plain_server.problem(), "");
    write_bytes(fs::path(plain_server.root()) / "fxpack.txt", "good.fxpack\n");
    write_bytes(fs::path(plain_server.root()) / "good.fxpack", pack_bytes("good"));
    // Both servers offer the same list and pack, so if the connection were accepted by mistake,
    // the pack would be installed and the checks after the loop would fail.
    serve("good.fxpack", pack_bytes("good"));
    serve_list("good.fxpack\n");
    const std::string host = server.host();
    struct server_case {
        std::string text;
        std::string ca_file;
        std::string reason;
    };
    // The first two cases differ only in the CA file, the third uses plain HTTP, the fourth a port
    // that cannot be reached, and the last a folder without a list. The last one gets through the
    // TLS handshake, so its failure comes from the missing file.
    const server_case cases[] = {
        {host, server.other_ca_file(), "An error occurred during negotiation"},
        {host, "", "An error occurred during negotiation"},
        {"http://" + plain_server.host(), server.ca_file(), "A generic network error occurred."},
        {"https://127.0.0.1:1", server.ca_file(), "The client failed to connect the server"},
        {"https://" + host + "/nothing/", server.ca_file(), "The remote file doesn't exist"},
    };
    for (const server_case& c : cases) {
        SCOPED_TRACE(c.text);
        settings_->set_string("/shaders/", "ca_file", wxString::FromUTF8(c.ca_file));
        qvl_recorded_log errors;
        EXPECT_EQ(update(wxString::FromUTF8(c.text)), shader_rows{});
        ASSERT_EQ(errors.texts().size(), 1u);
        // Searching backwards from position 0 matches only at the start of the line, so further
        // detail may follow the reason without breaking the test.
        EXPECT_EQ(errors.texts()[0].rfind("Downloading shaders from " + c.text + " failed: " + c.reason, 0), 0u)
            << errors.texts()[0];
    }
    EXPECT_EQ(installed(), std::set<std::string>{});
    // The plain server must not even be asked for the list: the refusal has to come before a
    // request is sent, not after a reply.
    EXPECT_EQ(plain_server.requests(), std::vector<std::string>{});
}
