// The script console's bound on what it keeps, the events page's checkbox
// that shows it, and the receiver addresses the page offers.
#include "dialogs/tools/qvl_example_addresses.h"
#include "tests/tools/qvl_io_dialog_test.h"

#include <string>

namespace {

const char* const offered_addresses[] = {
    "/qvl/keystone_io_animator",
    "/qvl/set",
    "/qvl/editor",
    "/qvl/trackmanager",
    "/qvl/layermanager",
    "/qvl/beatbutton",
    "--------",
    "/qvl/playlist/gotostart",
    "/qvl/playlist/gotoprev",
    "/qvl/playlist/play",
    "/qvl/playlist/pause",
    "/qvl/playlist/gotonext",
    "/qvl/playlist/gotocue",
    "--------",
    "/qvl/set/first",
    "/qvl/set/prev",
    "/qvl/set/play",
    "/qvl/set/next",
    "--------",
    "/qvl/render",
    "/qvl/render/opacity",
    "/qvl/render/scale",
    "/qvl/render/scalexy",
    "/qvl/render/translationx",
    "/qvl/render/translationy",
    "/qvl/render/rotation",
    "/qvl/render/aspectratio",
    "/qvl/render/reset",
    "/qvl/render/effect/1/param/1",
    "--------",
    "/qvl/track/1",
    "/qvl/track/active",
    "--------",
    "/qvl/preload/1/trigger",
    "/qvl/preload/2/trigger",
    "/qvl/preload/3/trigger",
    "/qvl/preload/[put no. here]/trigger",
    "--------",
    "/qvl/preload/1/flipflop",
    "/qvl/preload/2/flipflop",
    "/qvl/preload/3/flipflop",
    "/qvl/preload/[put no. here]/flipflop",
    "--------",
    "/qvl/fixture/1/opacity",
    "/qvl/fixture/2/scale",
    "/qvl/fixture/3/scalexy",
    "/qvl/fixture/4/translationx",
    "/qvl/fixture/5/translationy",
    "/qvl/fixture/6/rotation",
    "/qvl/fixture/7/mode",
    "/qvl/fixture/8/aspectratio",
    "/qvl/fixture/9/reset",
    "/qvl/fixture/10/clip/speed",
    "/qvl/fixture/11/clip/position",
    "/qvl/fixture/12/clip/reset",
    "--------",
    "/qvl/track/active/layer/active/opacity",
    "/qvl/track/active/layer/active/scale",
    "/qvl/track/active/layer/active/scalexy",
    "/qvl/track/active/layer/active/translationx",
    "/qvl/track/active/layer/active/translationy",
    "/qvl/track/active/layer/active/rotation",
    "/qvl/track/active/layer/active/mode",
    "/qvl/track/active/layer/active/aspectratio",
    "/qvl/track/active/layer/active/reset",
    "--------",
    "/qvl/track/active/layer/active/clip/keyin",
    "/qvl/track/active/layer/active/clip/keyout",
    "/qvl/track/active/layer/active/clip/speed",
    "/qvl/track/active/layer/active/clip/position",
    "/qvl/track/active/layer/active/clip/mode",
    "/qvl/track/active/layer/active/clip/reset",
    "/qvl/track/active/layer/active/clip/effect",
    "/qvl/track/active/layer/active/clip/moreeffects",
    "/qvl/track/active/layer/active/clip/effectbatch",
    "/qvl/track/active/layer/active/clip/clips",
    "--------",
    "/qvl/track/active/layer/active/clip/effect/1/param/1",
    "/qvl/track/active/layer/active/clip/effect/1/param/2",
    "/qvl/track/active/layer/active/clip/effect/2/param/1",
    "/qvl/track/active/layer/active/clip/effect/1/color/1/red",
    "/qvl/track/active/layer/active/clip/effect/1/color/1/green",
    "/qvl/track/active/layer/active/clip/effect/1/color/1/blue",
    "/qvl/track/active/layer/active/clip/effect/1/color/1/hue",
    "/qvl/track/active/layer/active/clip/effect/1/color/1/saturation",
    "/qvl/track/active/layer/active/clip/effect/1/color/1/value",
    "/qvl/track/1/layer/1/clip/effect/3/param/2",
    "--------",
    "/qvl/keystone/element/1/pivot/col/1/row/1/xposition",
    "/qvl/keystone/element/1/pivot/col/1/row/1/yposition",
};

class script_console_test : public qvl_io_dialog_test {
protected:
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
    for (int line = 0; printed.size() < 2 * size_t(kept); ++line) {
        const std::string text = "line " + std::to_string(line) + " " + std::string(line % 300, 'x') + "\n";
        qvl_jsconsole::print(text);
        printed += text;
    }
    const std::string shown = console_field()->GetValue().utf8_string();
    EXPECT_LE(shown.size(), size_t(kept));
    EXPECT_GT(shown.size(), size_t(kept) - 400) << "all but the lines beyond the bound";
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
    EXPECT_FALSE(open_dialog().console_checkbox->GetValue()) << "even while the console shows";
    EXPECT_TRUE(find_console()->IsShown());
}

TEST_F(script_console_test, the_receiver_box_offers_the_example_addresses_in_order)
{
    make_devices();
    qvl_IOdialog& dialog = open_dialog();
    std::vector<std::string> expected(std::begin(offered_addresses), std::end(offered_addresses));
    ASSERT_EQ(expected.size(), 90u);
    std::vector<std::string> offered;
    for (unsigned int i = 0; i < dialog.receiver_combo->GetCount(); ++i)
        offered.push_back(dialog.receiver_combo->GetString(i).utf8_string());
    EXPECT_EQ(offered, expected);
    std::vector<std::string> listed;
    for (const wxString& address : qvl_example_addresses())
        listed.push_back(address.utf8_string());
    EXPECT_EQ(listed, expected);
}
