// The script console's bound on what it keeps, the events page's checkbox
// that shows it, and the receiver addresses the page offers.
#include "dialogs/tools/qvl_example_addresses.h"
#include "tests/support/qvl_control_pointer.h"
#include "tests/tools/qvl_io_dialog_test.h"

#include <string>

namespace {

// Adds the two things these tests need on top of the dialog fixture: access to the console's text
// field and a click on the checkbox of the events page. The console is looked up anew at each use,
// since it may not exist yet when a test begins.
class script_console_test : public qvl_io_dialog_test {
protected:
    // Gives the first text control among the console's direct children, or null when there is no
    // console or no such child. Tests that read the field without checking it must have printed or
    // shown the console before.
    static wxTextCtrl* console_field()
    {
        qvl_jsconsole* console = find_console();
        if (!console)
            return nullptr;
        for (wxWindow* child : console->GetChildren()) {
            if (auto* field = dynamic_cast<wxTextCtrl*>(child))
                return field;
        }
        return nullptr;
    }

    // The user ticks or clears the checkbox of the events page.
    void click_console_checkbox(bool ticked) const
    {
        wxCheckBox* checkbox = dialog_->console_checkbox;
        // SetValue sends no event, so the click is made by hand. It carries the state in its int
        // as well, as a real click does.
        checkbox->SetValue(ticked);
        wxCommandEvent click(wxEVT_CHECKBOX, checkbox->GetId());
        click.SetEventObject(checkbox);
        click.SetInt(ticked);
        checkbox->ProcessWindowEvent(click);
    }
};

} // namespace

TEST_F(script_console_test, two_mebibytes_printed_leave_at_most_the_last_mebibyte_from_a_line_start)
{
    const long kept = qvl_jsconsole::kept_characters;
    ASSERT_EQ(kept, 1L << 20);
    std::string printed;
    // The run of x grows from 0 to 299 and starts over, so line lengths vary and the bound is
    // unlikely to fall on a line start by chance. The loop ends once two mebibytes or more were
    // printed.
    for (int line = 0; printed.size() < 2 * size_t(kept); ++line) {
        const std::string text = "line " + std::to_string(line) + " " + std::string(line % 300, 'x') + "\n";
        qvl_jsconsole::print(text);
        printed += text;
    }
    const std::string shown = console_field()->GetValue().utf8_string();
    EXPECT_LE(shown.size(), size_t(kept));
    // Cutting at a line start may cost nearly one whole line more than the bound asks. The longest
    // line here has about 311 characters, with 299 of them x, so 400 leaves some room.
    EXPECT_GT(shown.size(), size_t(kept) - 400) << "all but the lines beyond the bound";
    // This must hold before the next checks: with equal sizes, the index of the character before
    // the shown text would wrap around below zero.
    ASSERT_LT(shown.size(), printed.size());
    EXPECT_EQ(printed.substr(printed.size() - shown.size()), shown);
    EXPECT_EQ(printed[printed.size() - shown.size() - 1], '\n') << "a whole line first";
    EXPECT_FALSE(find_console()->IsShown()) << "printing does not show the console";
}

TEST_F(script_console_test, a_line_longer_than_the_bound_keeps_its_end)
{
    const long kept = qvl_jsconsole::kept_characters;
    qvl_jsconsole::print("first line\n");
    std::string line;
    // The line is one and a half times the bound and repeats the alphabet, so a cut that is off by
    // a few characters shows as a mismatch. With no line start to cut at, exactly the last
    // mebibyte stays, and "first line" is gone too.
    for (long i = 0; i < kept + kept / 2; ++i)
        line += static_cast<char>('a' + i % 26);
    qvl_jsconsole::print(line);
    const std::string shown = console_field()->GetValue().utf8_string();
    EXPECT_EQ(shown, line.substr(line.size() - size_t(kept)));
}

TEST_F(script_console_test, the_events_page_checkbox_shows_and_hides_the_console_and_starts_clear)
{
    make_devices();
    qvl_IOdialog& dialog = open_dialog();
    EXPECT_FALSE(dialog.console_checkbox->GetValue());
    EXPECT_EQ(find_console(), nullptr);
    click_console_checkbox(true);
    ASSERT_NE(find_console(), nullptr);
    EXPECT_TRUE(find_console()->IsShown());
    click_console_checkbox(false);
    EXPECT_FALSE(find_console()->IsShown());
    click_console_checkbox(true);
    close_dialog();
    // The console is still shown when the dialog opens again, yet the box starts clear: it does
    // not follow the state of the console.
    EXPECT_FALSE(open_dialog().console_checkbox->GetValue()) << "even while the console shows";
    EXPECT_TRUE(find_console()->IsShown());
}

// The console shown from the events page is cleared and closed with its
// own buttons while the dialog is open.
TEST_F(script_console_test, the_console_shown_from_the_open_dialog_is_cleared_and_closed_pointer)
{
    make_devices();
    qvl_IOdialog& dialog = open_dialog();
    run_modal([&] {
        qvl_pointer_click_control(dialog.console_checkbox);
        // Pointer clicks take effect only as events are handled, so each one is followed by a wait
        // for its result. A failed ASSERT leaves just this lambda, which also keeps a null console
        // from being used below.
        ASSERT_TRUE(qvl_run_events_until([] { return find_console() && find_console()->IsShownOnScreen(); }));
        qvl_jsconsole* console = find_console();
        qvl_jsconsole::print("printed\n");
        qvl_pointer_click_control(console->FindWindow(qvl_jsconsole::clear_button_id));
        EXPECT_TRUE(qvl_run_events_until([] { return console_field()->IsEmpty(); })) << "Clear";
        qvl_pointer_click_control(console->FindWindow(wxID_OK));
        EXPECT_TRUE(qvl_run_events_until([console] { return !console->IsShown(); })) << "Close";
    });
}

TEST_F(script_console_test, the_receiver_box_offers_the_example_addresses_in_order)
{
    make_devices();
    qvl_IOdialog& dialog = open_dialog();
    std::vector<std::string> offered;
    for (unsigned int i = 0; i < dialog.receiver_combo->GetCount(); ++i)
        offered.push_back(dialog.receiver_combo->GetString(i).utf8_string());
    std::vector<std::string> examples;
    for (const wxString& address : qvl_example_addresses())
        examples.push_back(address.utf8_string());
    EXPECT_EQ(offered, examples);
    // The size is asserted before entries are read by fixed index, since a shorter list would make
    // examples[36] read past its end.
    ASSERT_EQ(examples.size(), 90u);
    EXPECT_EQ(examples.front(), "/qvl/keystone_io_animator");
    EXPECT_EQ(examples[7], "/qvl/playlist/gotostart");
    EXPECT_EQ(examples[36], "/qvl/preload/[put no. here]/trigger");
    EXPECT_EQ(examples.back(), "/qvl/keystone/element/1/pivot/col/1/row/1/yposition");
    std::vector<size_t> separators;
    for (size_t i = 0; i < examples.size(); ++i) {
        if (examples[i] == "--------")
            separators.push_back(i);
        else
            EXPECT_EQ(examples[i].rfind("/qvl/", 0), 0u) << examples[i];
    }
    // Entries that are not separators must start with "/qvl/", so these positions fix how the list
    // is grouped. The separator at 6, for example, comes right before the playlist entry checked
    // at 7.
    EXPECT_EQ(separators, (std::vector<size_t>{6, 13, 18, 29, 32, 37, 42, 55, 65, 76, 87}));
}
