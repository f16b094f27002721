// The events page's files: mapping files loaded and saved through the
// device, the table exported as HTML.
#include "core/qvl_progressdialog.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/tools/qvl_io_dialog_test.h"

#include <wx/eventfilter.h>
#include <wx/gauge.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// What an export writes for a table without lines: the heading row and nothing else. The HTML test
// also builds its longer expectation from this string, so the closing "</table>" and newline must
// stay its last 9 characters.
const std::string empty_export =
    "<table border=\"1\" width=\"100%\" style=\"border-collapse: collapse; border: solid;\"><colgroup><col "
    "width=\"1*\"><col width=\"1*\"><col width=\"1*\"><col width=\"4*\"></colgroup>\n<tr> <th>Action</th> "
    "<th>Receiver</th> <th>Type</th> <th>Comment</th></tr></table>\n";

std::string file_text(const std::string& path)
{
    // Binary mode keeps line ends untranslated, so callers can compare the exact bytes. A file
    // that cannot be opened gives an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// What a progress window showed when it appeared.
class progress_watch : public wxEventFilter {
public:
    // wx keeps the bare pointer in its list of filters, so the destructor has to take it out again
    // before the object is gone.
    progress_watch() { wxEvtHandler::AddFilter(this); }
    ~progress_watch() override { wxEvtHandler::RemoveFilter(this); }

    // Sees the events of the whole application before their handlers do. Other windows fail the
    // cast and are passed over. Event_Skip lets normal handling go on, so watching does not
    // disturb the load.
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_SHOW) {
            if (auto* progress = dynamic_cast<qvl_progressdialog*>(event.GetEventObject()))
                shown.push_back(progress->first_label()->GetLabel().utf8_string() + " / " +
                                std::to_string(progress->gauge()->GetRange()));
        }
        return Event_Skip;
    }

    std::vector<std::string> shown;
};

class event_map_files_test : public qvl_io_dialog_test {
protected:
    void SetUp() override
    {
        qvl_io_dialog_test::SetUp();
        // An output stream creates no folders, so the data folder must exist before a test writes
        // a mapping file into it.
        std::filesystem::create_directories(resources_.data_folder());
    }

    // The keyboard's page with the lines (0, 97) "/qvl/set" and (1, 98)
    // "/qvl/editor", the second with a script.
    qvl_IOdialog& open_keyboard_page()
    {
        // The mapping and the remembered entry are both in place before the dialog opens, so its
        // first listing already shows the keyboard's two lines. The second receiver holds an
        // umlaut, so saving and loading also exercise the encoding.
        make_devices();
        TiXmlElement set("set");
        qvl_iomapline first;
        first.key_a = 0;
        first.key_b = 'a';
        first.receiver = "/qvl/set";
        first.type = 3;
        first.to_xml(set);
        qvl_iomapline second;
        second.key_a = 1;
        second.key_b = 'b';
        second.receiver = wxString::FromUTF8("/qvl/Bühne");
        second.script = "print('b');";
        second.to_xml(set);
        keyboard_->replace_mapping(set);
        settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::keyboard_entry);
        return open_dialog();
    }

    std::string path(const std::string& name) const { return resources_.data_folder() + "/" + name; }
    wxString wx_path(const std::string& name) const { return wxString::FromUTF8(path(name)); }
};

} // namespace

TEST_F(event_map_files_test, load_after_an_edit_asks_first_and_a_cancelled_file_dialog_keeps_the_rows)
{
    open_keyboard_page();
    press(qvl_IOdialog::remove_button_id);
    const std::vector<std::string> edited = rows();
    {
        // Both answered with Cancel: the question, then the file dialog.
        qvl_dialog_counter boxes;
        // Cancel at the question does not stop the load: the file dialog still comes, which makes
        // two boxes. Only cancelling the file dialog leaves the rows alone. The device still has
        // both lines, because the removal was never handed to it.
        press(qvl_IOdialog::load_button_id);
        EXPECT_EQ(boxes.count, 2);
    }
    EXPECT_EQ(rows(), edited);
    EXPECT_EQ(stored_lines(*keyboard_).size(), 2u);

    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the dialog reads it. Key 122 is "z", the text expected in the row.
    std::ofstream(path("other.keyboardmappings"))
        << "<set><iomapline keyA=\"0\" keyB=\"122\" receiver=\"/qvl/render\" type=\"1\"/></set>";
    // Only a file dialog is expected here. The edit was already asked about above, and a second
    // question would fail the test as an unexpected dialog.
    wxTEST_DIALOG(press(qvl_IOdialog::load_button_id), qvl_expect_file_dialog(wx_path("other.keyboardmappings")));
    EXPECT_EQ(rows(), std::vector<std::string>{"z | /qvl/render"});
    EXPECT_EQ(stored_lines(*keyboard_), std::vector<std::string>{"0 122 /qvl/render 1"});
}

TEST_F(event_map_files_test, a_file_that_does_not_load_keeps_the_rows)
{
    qvl_IOdialog& dialog = open_keyboard_page();
    const std::vector<std::string> before = rows();
    // The text breaks off inside a tag, so it cannot be parsed as XML.
    std::ofstream(path("broken.keyboardmappings")) << "<set><iomapline";
    qvl_recorded_log log;
    wxTEST_DIALOG(press(qvl_IOdialog::load_button_id), qvl_expect_file_dialog(wx_path("broken.keyboardmappings")));
    EXPECT_EQ(rows(), before);
    // An assertion, since the next line reads the first entry and needs it to exist.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.texts()[0].find("broken.keyboardmappings"), std::string::npos) << log.texts()[0];
    EXPECT_FALSE(dialog.lines_changed);
}

TEST_F(event_map_files_test, save_writes_the_set_with_the_accepted_edits_and_it_loads_back_into_the_same_rows)
{
    qvl_IOdialog& dialog = open_keyboard_page();
    press(qvl_IOdialog::add_button_id);
    dialog.receiver_combo->SetValue("/qvl/new");
    press(qvl_IOdialog::apply_button_id);
    const std::vector<std::string> saved = rows();
    // The order of the expectations matters: saving first asks about the unsent edit, and after
    // Yes opens the file dialog.
    wxTEST_DIALOG(press(qvl_IOdialog::save_button_id), wxExpectModal<qvl_messagebox>(wxID_YES),
                  qvl_expect_file_dialog(wx_path("saved.keyboardmappings")));

    // Empties the device and has the page read it again, so the rows compared afterwards can only
    // have come from the saved file.
    keyboard_->replace_mapping(TiXmlElement("set"));
    dialog.reload_lines();
    dialog.fill_event_list();
    EXPECT_TRUE(rows().empty());
    wxTEST_DIALOG(press(qvl_IOdialog::load_button_id), qvl_expect_file_dialog(wx_path("saved.keyboardmappings")));
    EXPECT_EQ(rows(), saved);
    select_row(1);
    EXPECT_EQ(dialog.script_text->GetValue(), "print('b');");
    EXPECT_EQ(dialog.receiver_combo->GetValue(), wxString::FromUTF8("/qvl/Bühne"));
}

// The settings store and the mapping files hold UTF-8, whatever the locale.
TEST_F(event_map_files_test, a_receiver_is_handed_back_as_utf8_under_the_c_locale)
{
    // The returned pointer refers to storage that a later setlocale call may overwrite, hence the
    // copy into a string.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    qvl_IOdialog& dialog = open_keyboard_page();
    select_row(0);
    dialog.receiver_combo->SetValue(wxString::FromUTF8("/qvl/Bühne/ü"));
    press(qvl_IOdialog::apply_button_id);
    wxTEST_DIALOG(dialog.notebook->SetSelection(1), wxExpectModal<qvl_messagebox>(wxID_YES));
    // Restored ahead of the checks, because a failing ASSERT leaves the test at once and would let
    // later tests run under the C locale.
    std::setlocale(LC_ALL, previous.c_str());
    const TiXmlElement set = keyboard_->get_current_config_xml();
    ASSERT_NE(set.FirstChildElement("iomapline"), nullptr);
    // The expected bytes are spelled out: "ü" is U+00FC, in UTF-8 the two bytes C3 BC. A
    // conversion that went through the C locale could not produce them.
    EXPECT_STREQ(set.FirstChildElement("iomapline")->Attribute("receiver"), "/qvl/B\xc3\xbchne/\xc3\xbc");
}

TEST_F(event_map_files_test, the_html_export_holds_the_edited_table_with_every_cell_escaped)
{
    make_devices();
    settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::keyboard_entry);
    qvl_IOdialog& dialog = open_dialog();
    wxTEST_DIALOG(press(qvl_IOdialog::save_html_button_id), qvl_expect_file_dialog(wx_path("empty.htm")));
    EXPECT_EQ(file_text(path("empty.htm")), empty_export);

    press(qvl_IOdialog::add_button_id);
    dialog.event_text->ChangeValue("<");
    dialog.receiver_combo->SetValue("/a<b&c\"d>");
    dialog.type_combo->SetValue("go to");
    press(qvl_IOdialog::apply_button_id);
    wxTEST_DIALOG(press(qvl_IOdialog::save_html_button_id), qvl_expect_file_dialog(wx_path("events.htm")));
    // Each of the four special characters in the cells becomes its entity. The type is written as
    // its number, 3 for "go to", and a line without a script gets two blanks as its comment.
    const std::string row = "<tr>\n<td>&lt;</td><td>/a&lt;b&amp;c&quot;d&gt;</td><td>3</td><td>  </td></tr>\n";
    // Cuts off the 9 characters of "</table>" and its newline, puts the row in and closes the
    // table again.
    EXPECT_EQ(file_text(path("events.htm")), empty_export.substr(0, empty_export.size() - 9) + row + "</table>\n");
    EXPECT_TRUE(dialog.lines_changed) << "the export hands nothing back";
    // Cleared so that closing the dialog at the end of the test does not raise the question about
    // unsent edits.
    dialog.lines_changed = false;
}

TEST_F(event_map_files_test, an_html_file_that_cannot_be_written_is_reported_and_the_earlier_one_kept)
{
    make_devices();
    settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::keyboard_entry);
    open_dialog();
    press(qvl_IOdialog::add_button_id);
    std::ofstream(path("events.htm")) << "earlier";
    qvl_recorded_log log;
    {
        // The limit covers the export alone. The earlier file is written before it and read back
        // after it, so neither of these steps can fail because of it.
        const qvl_file_size_limit limit(16);
        wxTEST_DIALOG(press(qvl_IOdialog::save_html_button_id), qvl_expect_file_dialog(wx_path("events.htm")));
    }
    EXPECT_EQ(file_text(path("events.htm")), "earlier");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.texts()[0].find(path("events.htm")), std::string::npos) << log.texts()[0];
    dialog_->lines_changed = false;
}

TEST_F(event_map_files_test, a_large_mapping_file_shows_the_progress_of_its_loading)
{
    make_devices();
    settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::dmx_entry);
    qvl_IOdialog& dialog = open_dialog();
    // Lies 500 lines above the dialog's own threshold, so the test follows if that constant is
    // changed.
    const int count = qvl_IOdialog::progress_line_count + 500;
    {
        std::ofstream file(path("big.dmxmappings"));
        file << "<set>";
        // Each line gets its own keyB, from 0 to count - 1, so no two are equal and none can be
        // dropped as a repeat.
        for (int channel = 0; channel < count; ++channel)
            file << "<iomapline keyA=\"0\" keyB=\"" << channel << "\" receiver=\"/qvl/render\" type=\"1\"/>";
        file << "</set>";
    }
    progress_watch progress;
    wxTEST_DIALOG(press(qvl_IOdialog::load_button_id), qvl_expect_file_dialog(wx_path("big.dmxmappings")));
    // Exactly one progress window is expected, and its gauge range is the number of lines in the
    // file.
    EXPECT_EQ(progress.shown, std::vector<std::string>{"Load mapping file big.dmxmappings / " + std::to_string(count)});
    EXPECT_EQ(dialog.event_list->GetItemCount(), count);
    EXPECT_EQ(dialog.device_choice->GetSelection(), qvl_IOdialog::dmx_entry);

    std::ofstream(path("small.dmxmappings")) << "<set><iomapline keyA=\"0\" keyB=\"1\" receiver=\"/r\"/></set>";
    // Forgets the window of the large file, so an empty list afterwards speaks for the one-line
    // file alone.
    progress.shown.clear();
    wxTEST_DIALOG(press(qvl_IOdialog::load_button_id), qvl_expect_file_dialog(wx_path("small.dmxmappings")));
    EXPECT_TRUE(progress.shown.empty());
}
