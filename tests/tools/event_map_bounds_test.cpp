// The events page refuses what a mapping set cannot hold where it is typed:
// a time or value beyond the range of a mapping line is marked at once, and
// "Apply" and OK name the field in a box; a line beyond the lines a mapping
// set holds, or a script beyond its lines with a script, is refused by the
// bound.
#include "core/qvl_number_validator.h"
#include "io/qvl_iomapline.h"
#include "io/qvl_scripttext.h"
#include "tests/support/qvl_control_pointer.h"
#include "tests/tools/qvl_io_dialog_test.h"

#include <string>
#include <vector>

namespace {

class event_map_bounds_test : public qvl_io_dialog_test {
protected:
    // The keyboard's page with the lines of the set, the first selected.
    qvl_IOdialog& open_keyboard_page(const TiXmlElement& set)
    {
        make_devices();
        settings_->set_children("/keyboardmappings/config0/", set);
        settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::keyboard_entry);
        settings_->set_int("/io/dialogsettings/", "lastselected", 0);
        return open_dialog();
    }

    // Lines of the key pairs (0, i), of type "go to", each with the script
    // when one is given.
    static TiXmlElement set_of(int count, const wxString& script = wxString())
    {
        TiXmlElement set("set");
        for (int i = 0; i < count; ++i) {
            TiXmlElement line("iomapline");
            line.SetAttribute("keyA", 0);
            line.SetAttribute("keyB", i);
            line.SetAttribute("receiver", "/qvl/set");
            line.SetAttribute("type", qvl_iomapline::linear);
            if (!script.empty())
                line.SetAttribute("script", encode_script_text(script).utf8_string());
            set.InsertEndChild(line);
        }
        return set;
    }

    // A click on the button with the real pointer; what the box that opens
    // then says ("title | message"), or nothing.
    std::string box_after_click(wxWindow* button) const
    {
        std::vector<std::string> shown;
        wxTEST_DIALOG(
            {
                qvl_pointer_click_control(button);
                EXPECT_TRUE(qvl_run_events_until([&] { return !shown.empty(); })) << "a box says what is wrong";
            },
            qvl_box_answer(wxID_OK, &shown));
        return shown.empty() ? std::string() : shown.front();
    }

    // The same with a button's click event, without the pointer.
    std::string box_after_press(int id) const
    {
        std::vector<std::string> shown;
        wxTEST_DIALOG(press(id), qvl_box_answer(wxID_OK, &shown));
        return shown.empty() ? std::string() : shown.front();
    }
};

} // namespace

TEST_F(event_map_bounds_test, a_time_or_value_beyond_a_mapping_line_is_refused_where_typed_pointer)
{
    qvl_IOdialog& dialog = open_keyboard_page(set_of(1));
    const struct {
        wxComboBox* field;
        const char* typed;
        const char* says;
    } refused[] = {
        {dialog.time_combo, "172800000", "Time: \"172800000\" is not a number from -86400000 to 86400000."},
        {dialog.value_combo, "-1000001", "Value: \"-1000001\" is not a number from -1000000 to 1000000."},
        {dialog.value_combo, "abc", "Value: \"abc\" is not a number from -1000000 to 1000000."},
    };
    run_modal([&] {
        ASSERT_EQ(dialog.selected_line, 0);
        ASSERT_TRUE(dialog.time_combo->IsEnabled()) << "the line's type takes a time";
        for (const auto& value : refused) {
            SCOPED_TRACE(value.typed);
            qvl_pointer_type_into(value.field, value.typed);
            EXPECT_EQ(value.field->GetBackgroundColour(), qvl_number_validator::marked_colour) << "marked at once";
            EXPECT_EQ(value.field->GetToolTipText(), value.says);
            EXPECT_EQ(box_after_click(dialog.apply_button), std::string("Quorvelle: Value not taken | ") + value.says);
            EXPECT_EQ(dialog.lines[0].time, 0) << "the line stays";
            EXPECT_EQ(dialog.lines[0].delta, 0);
            EXPECT_FALSE(dialog.lines_changed);
            EXPECT_EQ(box_after_click(dialog.ok_button), std::string("Quorvelle: Value not taken | ") + value.says);
            ASSERT_TRUE(dialog.IsModal()) << "OK keeps the dialog open";
            EXPECT_EQ(value.field->GetValue(), value.typed) << "the field keeps what was typed";
            qvl_pointer_type_into(value.field, "0");
            EXPECT_NE(value.field->GetBackgroundColour(), qvl_number_validator::marked_colour);
        }
        qvl_pointer_type_into(dialog.time_combo, "86400000");
        qvl_pointer_type_into(dialog.value_combo, "-1000000");
        qvl_pointer_click_control(dialog.apply_button);
        EXPECT_TRUE(qvl_run_events_until([&] { return dialog.lines_changed; })) << "the bounds themselves are taken";
        EXPECT_EQ(dialog.lines[0].time, qvl_iomapline::longest_time);
        EXPECT_EQ(dialog.lines[0].delta, -qvl_iomapline::largest_delta);
        wxTEST_DIALOG(dialog.notebook->SetSelection(1), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_TRUE(keyboard_->has_lines(0, 0)) << "the device takes the line";
}

TEST_F(event_map_bounds_test, a_line_or_a_script_beyond_what_a_mapping_set_holds_is_refused_naming_the_bound)
{
    qvl_IOdialog& dialog = open_keyboard_page(set_of(int(qvl_iomapline::most_file_lines)));
    EXPECT_EQ(box_after_press(qvl_IOdialog::add_button_id),
              "Quorvelle: Line not taken | A mapping set holds at most 5000 lines. Remove a line first.");
    EXPECT_EQ(dialog.lines.size(), int(qvl_iomapline::most_file_lines));
    EXPECT_FALSE(dialog.lines_changed);
    close_dialog();

    TiXmlElement scripted = set_of(int(qvl_iomapline::most_file_scripts), "var x = 1;");
    TiXmlElement plain("iomapline");
    plain.SetAttribute("keyA", 1);
    plain.SetAttribute("keyB", 1);
    scripted.InsertEndChild(plain);
    qvl_IOdialog& scripts = open_keyboard_page(scripted);
    const int last = int(qvl_iomapline::most_file_scripts);
    select_row(last);
    ASSERT_EQ(scripts.selected_line, last);
    scripts.script_text->SetValue("var y = 2;");
    EXPECT_EQ(box_after_press(qvl_IOdialog::apply_button_id),
              "Quorvelle: Line not taken | A mapping set holds at most 256 lines with a script. Remove the script of another "
              "line first.");
    EXPECT_EQ(scripts.lines[last].script, "");
    EXPECT_FALSE(scripts.lines_changed);

    select_row(0);
    scripts.script_text->SetValue("var z = 3;");
    press(qvl_IOdialog::apply_button_id);
    EXPECT_EQ(scripts.lines[0].script, "var z = 3;") << "a line with a script may change it";
}
