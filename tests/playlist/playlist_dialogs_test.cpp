// The playlist's dialogs: inserting a playlist file, the date and time of
// condition cells, the jump target, and the creation wizard.
#include "tests/playlist/qvl_playlist_test.h"
#include "tests/playlist/qvl_dialog_answer.h"

#include "core/qvl_globals.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_preloadbank.h"
#include "playlist/qvl_dialog_insertplaylist.h"
#include "playlist/qvl_dialog_preload2playlist.h"
#include "playlist/qvl_dialog_rowcomment.h"
#include "playlist/qvl_getdateortimefromuser.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A playlist file of one page of columns x rows cells whose IO commands
// name their place and whose comments are "f1", "f2", ...
std::string dialogs_playlist_text(int columns, int rows)
{
    // Columns and rows count from zero in the IO commands but from one in the comments. For 3
    // columns and 20 rows the last cell is "f2.19" and the last comment "f20". The tests read
    // these names to see which cell of the file landed where.
    std::string text = "<quorvelle_playlist_file QuorvellePlaylistVersion2=\"2008\"><QuorvellePlaylistContainerVersion2>";
    for (int c = 0; c < columns; ++c) {
        text += "<PlaylistContainerCol>";
        for (int r = 0; r < rows; ++r)
            text += "<PlaylistItem Type=\"5\" IOCommand=\"f" + std::to_string(c) + "." + std::to_string(r) + "\"/>";
        text += "</PlaylistContainerCol>";
    }
    // The comments follow after the last column, one for a row and not one for a cell, so a file
    // of 3 x 20 cells carries 20 of them.
    for (int r = 0; r < rows; ++r)
        text += "<PlaylistContainerRowComment RowComment=\"f" + std::to_string(r + 1) + "\"/>";
    return text + "</QuorvellePlaylistContainerVersion2></quorvelle_playlist_file>";
}

// The text as UTF-16 bytes, low byte first.
std::string dialogs_utf16le(const std::u16string& text)
{
    // No byte order mark is added here, so a caller that wants one starts its text with U+FEFF,
    // which comes out as FF FE. U+00E9 comes out as E9 00.
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Keeps the text of the message box it answers.
class dialogs_message_seen : public wxExpectModalBase<qvl_messagebox, dialogs_message_seen> {
public:
    // The string belongs to the caller and must outlive the expected dialog. Holding a reference
    // also lets the const OnInvoked write to it.
    explicit dialogs_message_seen(wxString& text) : text_(text) {}

protected:
    int OnInvoked(qvl_messagebox* box) const override
    {
        // The box's direct children are searched for static texts and their labels are appended
        // without a separator. The tests therefore look for parts of the message with find() and
        // do not compare the whole string.
        for (wxWindow* child : box->GetChildren()) {
            if (auto* label = wxDynamicCast(child, wxStaticText))
                text_ += label->GetLabel();
        }
        // Ends the box as if OK had been pressed, so the code that opened it goes on.
        return wxID_OK;
    }

private:
    wxString& text_;
};

// Answers the playlist's dialogs from code. The dialogs count columns and rows from one, while
// cell(column, row) counts from zero, so column 2 in a dialog is cell(1, ...) in the checks.
class playlist_dialogs_test : public qvl_playlist_test {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string file = path(name);
        // Binary mode keeps line ends and encoded bytes exactly as given. The temporary stream
        // closes at the end of this statement, so the bytes have been written out before the
        // caller hands the path to a dialog.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // Runs the wizard, answered by the function, which also sets the mode.
    void run_wizard(const std::function<void(qvl_dialog_preload2playlist&)>& answer)
    {
        // The wizard is modal, so the answer runs inside preload_to_playlist() and the reference
        // to it stays valid. This helper ends the wizard with OK. Tests that cancel, throw or
        // expect a message box as well use wxTEST_DIALOG themselves.
        wxTEST_DIALOG(playlist->preload_to_playlist(), qvl_dialog_answer<qvl_dialog_preload2playlist>(
                                                            [&answer](qvl_dialog_preload2playlist& wizard) {
                                                                answer(wizard);
                                                                return wxID_OK;
                                                            }));
    }

    static void choose_text_mode(qvl_dialog_preload2playlist& wizard)
    {
        // Setting the selection from code sends no event in wxWidgets, so the handler is called by
        // hand below. Without that call the wizard would not be told of the change of mode.
        wizard.wizard_type_box->SetSelection(qvl_dialog_preload2playlist::text_mode);
        wxCommandEvent event;
        wizard.on_wizard_type(event);
    }

    std::vector<std::string> cell_texts(int column) const
    {
        // Cells of other types are skipped, while a trigger cell with an empty title still adds an
        // empty string. The result tells how many text cells the wizard wrote, but not whether
        // there are gaps between them.
        std::vector<std::string> texts;
        for (int r = 0; r < page().row_count(); ++r) {
            const qvl_playlistitem& one = cell(column, r);
            if (one.type == qvl_playlistitem::type_trigger)
                texts.push_back(one.preload_title_text_string.utf8_string());
        }
        return texts;
    }
};

} // namespace

// ---- Insert playlist ----

TEST_F(playlist_dialogs_test, insert_offers_the_places_of_the_narrowest_page_and_merges_without_taking_the_file)
{
    const std::string file = write("insert.qvlplaylist", dialogs_playlist_text(3, 20));
    struct case_t {
        int column;
        int row;
        int columns_after;
        int rows_after;
    };
    // Both cases work on the same page, so their order matters. Column 4 puts the file's 3 columns
    // behind the 3 present ones, which gives 6 x 20. Row 21 then puts its 20 rows under the 20
    // present ones, and its 3 columns fit into the 6, which gives 6 x 40.
    for (const case_t& c : {case_t{4, 1, 6, 20}, case_t{1, 21, 6, 40}}) {
        // Packs the place into one number for the failure output: 401 for column 4, row 1, and 121
        // for column 1, row 21.
        SCOPED_TRACE(c.column * 100 + c.row);
        wxString offered;
        // Two dialogs are expected in this order: first the choice of the file, then the choice of
        // the place. The lambda lets the result, which is assigned inside the macro, end up in a
        // const.
        const bool merged = [&] {
            bool result = false;
            wxTEST_DIALOG(result = playlist->insert_playlist(), qvl_expect_file_dialog(wxString::FromUTF8(file)),
                          qvl_dialog_answer<qvl_dialog_insertplaylist>([&](qvl_dialog_insertplaylist& dialog) {
                              offered = wxString::Format("%d-%d %d-%d %d %d", dialog.column_spin->GetMin(),
                                                         dialog.column_spin->GetMax(), dialog.row_spin->GetMin(),
                                                         dialog.row_spin->GetMax(), dialog.column_spin->GetValue(),
                                                         dialog.row_spin->GetValue());
                              dialog.column_spin->SetValue(c.column);
                              dialog.row_spin->SetValue(c.row);
                              return wxID_OK;
                          }));
            return result;
        }();
        EXPECT_TRUE(merged);
        EXPECT_EQ(page().column_count(), c.columns_after);
        EXPECT_EQ(page().row_count(), c.rows_after);
        EXPECT_TRUE(playlist->is_untitled()) << "the inserted file does not become the playlist's file";
        EXPECT_EQ(playlist->current_file().GetFullPath(), "");
    }
    // The first merge put the file's columns behind the three old ones.
    EXPECT_EQ(cell(0, 0).type, qvl_playlistitem::type_none);
    // The dialog's column 4 is index 3, so the file's column 0 lands there and its column 2 lands
    // at index 5.
    EXPECT_EQ(cell(3, 0).io_command, "f0.0");
    EXPECT_EQ(cell(5, 19).io_command, "f2.19");
    // The second one put its rows below the old ones, with its comments.
    EXPECT_EQ(cell(0, 20).io_command, "f0.0");
    // Row 21 is index 20, so the file's row 19 ends up at 20 + 19 = 39.
    EXPECT_EQ(cell(2, 39).io_command, "f2.19");
    // Index 19 is the last of the old rows. It still has its own "20" and not the file's "f20", so
    // the first merge, which placed the columns beside the old ones, left the row comments alone.
    EXPECT_EQ(page().row_comment_text(19), "20");
    EXPECT_EQ(page().row_comment_text(20), "f1");
    EXPECT_EQ(page().row_comment_text(39), "f20");
}

TEST_F(playlist_dialogs_test, insert_offers_columns_1_to_4_and_rows_1_to_21_on_a_default_page)
{
    // The default page has 3 columns and 20 rows. Both ranges reach one past the end, to 4 and 21,
    // so that a file can also be appended behind the page or below it.
    const std::string file = write("insert.qvlplaylist", dialogs_playlist_text(1, 1));
    wxString offered;
    wxTEST_DIALOG(playlist->insert_playlist(), qvl_expect_file_dialog(wxString::FromUTF8(file)),
                  qvl_dialog_answer<qvl_dialog_insertplaylist>([&](qvl_dialog_insertplaylist& dialog) {
                      offered = wxString::Format("%d-%d %d-%d at %d %d", dialog.column_spin->GetMin(),
                                                 dialog.column_spin->GetMax(), dialog.row_spin->GetMin(),
                                                 dialog.row_spin->GetMax(), dialog.column_spin->GetValue(),
                                                 dialog.row_spin->GetValue());
                      // The ranges are read while the dialog is open, then it is cancelled. A
                      // merge at the preset place 1, 1 would have turned cell(0, 0) into an IO
                      // command.
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(offered, "1-4 1-21 at 1 1");
    EXPECT_EQ(cell(0, 0).type, qvl_playlistitem::type_none) << "a cancelled dialog merges nothing";
}

TEST_F(playlist_dialogs_test, insert_of_a_file_that_cannot_be_read_reports_false_and_changes_nothing)
{
    // The XML breaks off inside a tag. The dialog for the place is expected all the same, so the
    // failure shows in the result after both dialogs have been answered with OK.
    const std::string file = write("broken.qvlplaylist", "<quorvelle_playlist_file><unclosed");
    // A mark in a cell of the page, which would be lost if the failed insert cleared or replaced
    // the page.
    cell(1, 1).io_command = "kept";
    // Starts as true, so the false checked below must come from insert_playlist().
    bool result = true;
    wxTEST_DIALOG(result = playlist->insert_playlist(), qvl_expect_file_dialog(wxString::FromUTF8(file)),
                  qvl_dialog_answer<qvl_dialog_insertplaylist>([](qvl_dialog_insertplaylist&) { return wxID_OK; }));
    EXPECT_FALSE(result);
    EXPECT_EQ(cell(1, 1).io_command, "kept");
    EXPECT_TRUE(playlist->is_untitled());
}

// ---- Date and time ----

TEST(playlist_time_entry, a_time_of_day_is_read_as_hours_minutes_seconds_within_the_day)
{
    struct case_t {
        const char* text;
        int64_t milliseconds; // -1: refused
    };
    // Seconds may be left out: "7:5" is 7 * 3600000 + 5 * 60000 = 25500000. Minutes above 59 carry
    // over, so "1:90:00" is two and a half hours, 9000000. The sum has to stay below 24 hours, a
    // negative part is refused, and parts that are not numbers count as zero.
    const case_t cases[] = {
        {"7:5", 25500000},   {"1:90:00", 9000000}, {"00:00:00", 0},  {"23:59:59", 86399000},
        {"24:00:00", -1},    {"25:00:00", -1},     {"-1:00:00", -1}, {"0:0:-1", -1},
        {"x:y:z", 0},
    };
    for (const case_t& c : cases) {
        const std::optional<int64_t> result = qvl_getdateortimefromuser::time_of_day(c.text);
        // An empty result is turned into -1, which cannot be mistaken for a time because accepted
        // times start at 0.
        EXPECT_EQ(result.value_or(-1), c.milliseconds) << c.text;
    }
}

TEST_F(playlist_dialogs_test, the_date_and_time_dialogs_take_ok_and_refuse_times_outside_the_day)
{
    std::optional<int64_t> date = 0;
    // Starts as true so that the false expected below proves that the dialog was opened and its
    // time field was disabled.
    bool time_enabled = true;
    wxTEST_DIALOG(EXPECT_TRUE(qvl_getdateortimefromuser::ask_date(nullptr, date)),
                  qvl_dialog_answer<qvl_getdateortimefromuser>([&](qvl_getdateortimefromuser& dialog) {
                      time_enabled = dialog.time_text->IsEnabled();
                      // The date is midnight local time. It comes back as milliseconds since 1970
                      // and is formatted in local time again below, so the check holds in whatever
                      // time zone the test runs.
                      dialog.date_picker->SetValue(wxDateTime(1, wxDateTime::Jan, 2040));
                      return wxID_OK;
                  }));
    EXPECT_FALSE(time_enabled);
    // Stops the test here if no date was set, because the next line reads the optional's value.
    ASSERT_TRUE(date);
    EXPECT_EQ(wxDateTime(wxLongLong(*date)).Format("%Y-%m-%d"), "2040-01-01");

    // The last second of the day, 23:59:59, which the dialog must show as its start value. The
    // time dialog is the reverse of the date dialog: here the date picker is disabled.
    int64_t time = 86399000;
    wxString shown;
    bool date_enabled = true;
    wxTEST_DIALOG(EXPECT_TRUE(qvl_getdateortimefromuser::ask_time(nullptr, time)),
                  qvl_dialog_answer<qvl_getdateortimefromuser>([&](qvl_getdateortimefromuser& dialog) {
                      shown = dialog.time_text->GetValue();
                      date_enabled = dialog.date_picker->IsEnabled();
                      dialog.time_text->SetValue("7:5");
                      return wxID_OK;
                  }));
    EXPECT_EQ(shown, "23:59:59");
    EXPECT_FALSE(date_enabled);
    EXPECT_EQ(time, 25500000);

    // OK with a time outside the day opens a message box, and ask_time() returns false without
    // touching the value. The box names both the refused text and the latest time that is
    // accepted.
    wxString message;
    wxTEST_DIALOG(EXPECT_FALSE(qvl_getdateortimefromuser::ask_time(nullptr, time)),
                  qvl_dialog_answer<qvl_getdateortimefromuser>([](qvl_getdateortimefromuser& dialog) {
                      dialog.time_text->SetValue("25:00:00");
                      return wxID_OK;
                  }),
                  dialogs_message_seen(message));
    EXPECT_EQ(time, 25500000) << "the time outside the day is refused";
    EXPECT_NE(message.find("25:00:00"), wxString::npos) << message;
    EXPECT_NE(message.find("23:59:59"), wxString::npos) << message;

    // Cancel and closing the window must act alike. The fields are changed to valid values first,
    // so a dialog that stored them in spite of the answer would show in the two checks after the
    // loop.
    for (int answer : {wxID_CANCEL, wxID_CLOSE}) {
        wxTEST_DIALOG(EXPECT_FALSE(qvl_getdateortimefromuser::ask_time(nullptr, time)),
                      qvl_dialog_answer<qvl_getdateortimefromuser>([answer](qvl_getdateortimefromuser& dialog) {
                          dialog.time_text->SetValue("1:00:00");
                          return answer;
                      }));
        wxTEST_DIALOG(EXPECT_FALSE(qvl_getdateortimefromuser::ask_date(nullptr, date)),
                      qvl_dialog_answer<qvl_getdateortimefromuser>([answer](qvl_getdateortimefromuser& dialog) {
                          dialog.date_picker->SetValue(wxDateTime(2, wxDateTime::Feb, 2030));
                          return answer;
                      }));
    }
    EXPECT_EQ(time, 25500000);
    EXPECT_EQ(wxDateTime(wxLongLong(*date)).Format("%Y-%m-%d"), "2040-01-01");
}

// ---- Jump target ----

TEST_F(playlist_dialogs_test, the_jump_dialog_lists_the_page_s_comments_and_starts_with_the_cell_s_name)
{
    // One column and three rows. The first two rows keep their default comments "1" and "2", and
    // the third gets a text that is not a plain row number.
    page().resize(1, 3);
    page().row_comment(2)->set_text("3.1");
    qvl_playlistitem& condition = cell(0, 0);
    condition.cond_jump_name = "2";
    std::vector<std::string> listed;
    wxString start;
    wxTEST_DIALOG(EXPECT_TRUE(qvl_dialog_rowcomment::ask_jump_name(nullptr, condition)),
                  qvl_dialog_answer<qvl_dialog_rowcomment>([&](qvl_dialog_rowcomment& dialog) {
                      // The entries are expected in row order. The start value is read before the
                      // text is replaced, since GetValue() returns the current text of the field.
                      for (unsigned i = 0; i < dialog.combo->GetCount(); ++i)
                          listed.push_back(dialog.combo->GetString(i).utf8_string());
                      start = dialog.combo->GetValue();
                      // No row has this comment. The jump name is stored as text and is not
                      // checked against the list, so a name without a matching row is kept.
                      dialog.combo->SetValue("nowhere");
                      return wxID_OK;
                  }));
    EXPECT_EQ(listed, (std::vector<std::string>{"1", "2", "3.1"}));
    EXPECT_EQ(start, "2");
    EXPECT_EQ(condition.cond_jump_name, "nowhere") << "typed text is taken as it stands";
    // The second run changes the field to a name that does exist and cancels, so the unchanged
    // cell is due to the cancel and not to the name.
    wxTEST_DIALOG(EXPECT_FALSE(qvl_dialog_rowcomment::ask_jump_name(nullptr, condition)),
                  qvl_dialog_answer<qvl_dialog_rowcomment>([](qvl_dialog_rowcomment& dialog) {
                      dialog.combo->SetValue("1");
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(condition.cond_jump_name, "nowhere");
}

// ---- Wizard ----

TEST_F(playlist_dialogs_test, the_wizard_s_untouched_text_gives_two_cells_of_its_instruction_lines)
{
    // Switches to text mode and leaves the preset text as it is. That text has two lines, and the
    // semicolon in the second one stays in the cell's title unchanged.
    run_wizard(choose_text_mode);
    EXPECT_EQ(cell_texts(0), (std::vector<std::string>{"Drop .txt file here. Every line will be on slide.",
                                                       "Use Semicolon ';' for multiline - slides."}));
    // A text cell has no place in the preloads. It is told apart from a media cell by its "text"
    // source.
    EXPECT_EQ(cell(0, 0).preload_index, qvl_playlistitem::no_preload);
    EXPECT_EQ(cell(0, 0).preload_trigger_text_or_media, "text");
    // Two lines need less than the page's 20 rows, and the page does not shrink to fit them.
    EXPECT_EQ(page().row_count(), 20);
}

TEST_F(playlist_dialogs_test, the_wizard_reads_text_files_of_any_encoding_one_cell_per_line_and_one_more)
{
    struct case_t {
        const char* name;
        std::string bytes;
    };
    // The files differ in encoding and in line ends: LF, CR LF and a lone CR. In Latin-1 the byte
    // E9 followed by a line feed is not valid UTF-8, which sets that file apart from the first.
    // The byte order mark stands in a literal of its own, because the E of "Eins" is a hex digit
    // and would be read as part of the \xBF escape.
    const case_t cases[] = {
        {"utf8.txt", "Eins\nCaf\xC3\xA9\r\nDrei;vier\n"},
        {"utf8bom.txt", "\xEF\xBB\xBF" "Eins\rCaf\xC3\xA9\nDrei;vier"},
        {"utf16.txt", dialogs_utf16le(u"\uFEFFEins\nCaf\u00E9\nDrei;vier")},
        {"latin1.txt", "Eins\nCaf\xE9\nDrei;vier\n"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString file = wxString::FromUTF8(write(c.name, c.bytes));
        run_wizard([&file](qvl_dialog_preload2playlist& wizard) {
            choose_text_mode(wizard);
            wizard.load_text_file(file);
        });
        // The list is the same whether or not the file ends with a line feed: three lines and one
        // empty cell after them. A file's own last line feed must not add a second empty cell.
        EXPECT_EQ(cell_texts(0), (std::vector<std::string>{"Eins", "Caf\xC3\xA9", "Drei;vier", ""}));
    }
}

TEST_F(playlist_dialogs_test, the_wizard_refuses_a_text_file_of_more_lines_than_a_page_holds_naming_it)
{
    std::string lines;
    // One line more than the 1000 that the message names as the limit.
    for (int i = 0; i < 1001; ++i)
        lines += "line\n";
    const wxString file = wxString::FromUTF8(write("long.txt", lines));
    wxString message;
    wxString text_after;
    wxTEST_DIALOG(playlist->preload_to_playlist(),
                  qvl_dialog_answer<qvl_dialog_preload2playlist>([&](qvl_dialog_preload2playlist& wizard) {
                      choose_text_mode(wizard);
                      // A text of the test's own, to show that a refused file leaves the field as
                      // it was and does not empty it or fill it with part of the file.
                      wizard.text->SetValue("mine");
                      wizard.load_text_file(file);
                      text_after = wizard.text->GetValue();
                      // Cancelled, so that the check of cell(0, 0) sees a page the wizard has not
                      // written to.
                      return wxID_CANCEL;
                  }),
                  dialogs_message_seen(message));
    EXPECT_EQ(text_after, "mine");
    EXPECT_NE(message.find(file), wxString::npos) << message;
    EXPECT_NE(message.find("1000"), wxString::npos) << message;
    EXPECT_EQ(cell(0, 0).type, qvl_playlistitem::type_none);
}

TEST_F(playlist_dialogs_test, the_wizard_with_clear_makes_one_row_per_typed_line)
{
    run_wizard([](qvl_dialog_preload2playlist& wizard) {
        choose_text_mode(wizard);
        wxString text;
        // The last line gets no line feed, so the text is exactly 25 lines long and must give 25
        // rows.
        for (int i = 1; i <= 25; ++i)
            text += wxString::Format(i < 25 ? "L%d\n" : "L%d", i);
        wizard.text->SetValue(text);
    });
    // The page grows from 20 to 25 rows to hold the text and keeps its 3 columns. The last line is
    // at index 24.
    EXPECT_EQ(page().row_count(), 25);
    EXPECT_EQ(page().column_count(), 3);
    EXPECT_EQ(cell(0, 24).preload_title_text_string, "L25");
}

TEST_F(playlist_dialogs_test, the_wizard_fills_cells_of_consecutive_preload_places_with_its_settings)
{
    // Fills places 0 to 2 and leaves the next one empty, which is where the wizard's preset amount
    // of 3 comes from.
    for (int place = 0; place < 3; ++place)
        preload_colour(place, red);
    int preset = 0;
    // Three cells written from the top of column index 1 take rows 0 to 2. This mark is in the
    // first row after them and shows a write that runs too far.
    cell(1, 3).io_command = "below the range";
    run_wizard([&preset](qvl_dialog_preload2playlist& wizard) {
        preset = wizard.amount_spin->GetValue();
        wizard.column_spin->SetValue(2);
        wizard.start_spin->SetValue(5);
        wizard.amount_spin->SetValue(3);
        wizard.fade_in_spin->SetValue(250);
        wizard.fade_out_spin->SetValue(750);
        // Clearing has to be off here, or the mark below the range would not tell whether the
        // wizard kept to its amount.
        wizard.clear_playlist->SetValue(false);
    });
    EXPECT_EQ(preset, 3) << "the filled places before the first empty one";
    for (int j = 0; j < 3; ++j) {
        const qvl_playlistitem& written = cell(1, j);
        EXPECT_EQ(written.type, qvl_playlistitem::type_trigger);
        // The start value goes into the cells as it is and rises by one from row to row, giving 5,
        // 6 and 7. It does not matter that just the places 0 to 2 have been filled.
        EXPECT_EQ(written.preload_index, 5 + j);
        EXPECT_EQ(written.preload_trigger_text_or_media, "media");
        EXPECT_EQ(written.fade_in_time, 250);
        EXPECT_EQ(written.fade_out_time, 750);
        EXPECT_EQ(written.clip_play_mode, "oneshot");
        EXPECT_EQ(written.clip_trigger_mode, "manual");
        EXPECT_TRUE(written.clear_on_end);
    }
    EXPECT_EQ(cell(1, 3).io_command, "below the range");
    EXPECT_EQ(cell(0, 0).type, qvl_playlistitem::type_none);

    // The second run leaves the column at its preset, so it writes to column index 0. The
    // selections 1 and 3 must arrive as the strings the cell stores.
    run_wizard([](qvl_dialog_preload2playlist& wizard) {
        wizard.loop_mode->SetSelection(1);
        wizard.fade_mode->SetSelection(3);
        wizard.amount_spin->SetValue(1);
    });
    EXPECT_EQ(cell(0, 0).clip_play_mode, "loop");
    EXPECT_EQ(cell(0, 0).clip_trigger_mode, "manual, end clip");
}

TEST_F(playlist_dialogs_test, the_wizard_checks_the_column_against_the_page_not_the_grid_setting)
{
    // Loads a page wider than the default 3 columns. Column 5 must be accepted because the page
    // itself has 6.
    ASSERT_TRUE(playlist->load_file(wxString::FromUTF8(write("six.qvlplaylist", dialogs_playlist_text(6, 4))), -1, -1));
    run_wizard([](qvl_dialog_preload2playlist& wizard) {
        wizard.clear_playlist->SetValue(false);
        wizard.column_spin->SetValue(5);
        wizard.amount_spin->SetValue(2);
    });
    EXPECT_EQ(cell(4, 0).type, qvl_playlistitem::type_trigger) << "column 5 of a 6-column page";
    // The start value is left at its preset here, and the second cell gets index 2, so the count
    // began at 1.
    EXPECT_EQ(cell(4, 1).preload_index, 2);

    // Shrinks the page to 2 columns, which also drops the cells written above. Column 3 is now one
    // too many, so OK must lead to the message and write nothing.
    page().resize(2, 4);
    wxString message;
    wxTEST_DIALOG(playlist->preload_to_playlist(),
                  qvl_dialog_answer<qvl_dialog_preload2playlist>([](qvl_dialog_preload2playlist& wizard) {
                      wizard.clear_playlist->SetValue(false);
                      wizard.column_spin->SetValue(3);
                      return wxID_OK;
                  }),
                  dialogs_message_seen(message));
    EXPECT_NE(message.find("Requested column is outside playlist"), wxString::npos) << message;
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(cell(c, 0).type, qvl_playlistitem::type_none);
}

TEST_F(playlist_dialogs_test, drawing_pauses_while_the_wizard_runs_and_resumes_however_it_ends)
{
    // The count is compared with its value before the wizard, not with zero, so the test does not
    // depend on whether something else holds a pause.
    const int before = drawing_paused.load();
    int during = before;
    run_wizard([&during](qvl_dialog_preload2playlist&) { during = drawing_paused.load(); });
    EXPECT_GT(during, before);
    EXPECT_EQ(drawing_paused.load(), before);
    // The exception leaves the modal dialog and passes through preload_to_playlist(). The pause
    // must be taken back on that way too, or drawing would stay paused after the error.
    EXPECT_THROW(wxTEST_DIALOG(playlist->preload_to_playlist(),
                               qvl_dialog_answer<qvl_dialog_preload2playlist>(
                                   [](qvl_dialog_preload2playlist&) -> int { throw std::runtime_error("broken"); })),
                 std::runtime_error);
    EXPECT_EQ(drawing_paused.load(), before);
}
