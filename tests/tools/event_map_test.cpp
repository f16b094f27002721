// The events page of the IO dialog: the lines of a device listed, edited,
// moved, learnt and handed back to the device.
#include "core/qvl_globals.h"
#include "tests/support/qvl_control_pointer.h"
#include "tests/support/qvl_midi_loop.h"
#include "tests/support/qvl_private_display.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/tools/qvl_io_dialog_test.h"
#include "widgets/qvl_slider.h"

#include <wx/frame.h>
#include <wx/uiaction.h>

namespace {

// The status byte of a control change on the first MIDI channel, which the device's event texts
// count as 0.
constexpr int midi_control_change = 0xB0;
// The controller that marks the end of the start-up traffic in the MIDI test. It must differ from
// controller 7, which that test goes on to learn.
constexpr int midi_sentinel_number = 119;

// One line of a mapping as store() writes it. The receiver is only pointed to, so it has to
// outlive the call, as the string literals used here do.
struct stored_line {
    int key_a;
    int key_b;
    const char* receiver;
    int type;
};

class event_map_test : public qvl_io_dialog_test {
protected:
    void SetUp() override
    {
        qvl_own_display_if_asked();
        qvl_io_dialog_test::SetUp();
    }

    // Writes the lines straight into the settings and bypasses the device: store("dmxmappings",
    // ...) fills "/dmxmappings/config0/". A test that needs the device itself to act on them must
    // also call replace_mapping.
    void store(const char* mapping, const std::vector<stored_line>& lines)
    {
        TiXmlElement set("set");
        for (const stored_line& line : lines) {
            TiXmlElement element("iomapline");
            element.SetAttribute("keyA", line.key_a);
            element.SetAttribute("keyB", line.key_b);
            element.SetAttribute("receiver", line.receiver);
            element.SetAttribute("type", line.type);
            set.InsertEndChild(element);
        }
        settings_->set_children(wxString("/") + mapping + "/config0/", set);
    }

    // The keyboard's page with the lines (0, 97) "/qvl/set" of type 3 and
    // (1, 98) "/qvl/editor" of type 1.
    qvl_IOdialog& open_keyboard_page()
    {
        make_devices();
        store("keyboardmappings", {{0, 97, "/qvl/set", 3}, {1, 98, "/qvl/editor", 1}});
        settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::keyboard_entry);
        return open_dialog();
    }

    // The user turns to another page of the notebook and back.
    void change_page() const
    {
        // Leaving the first page is what makes the dialog offer unsent edits. A caller that
        // expects the question has to wrap this call in wxTEST_DIALOG, while one that expects none
        // counts the boxes.
        dialog_->notebook->SetSelection(1);
        dialog_->notebook->SetSelection(0);
    }

    // The shown fields as "receiver | type | time | value | event | caption".
    std::string fields() const
    {
        // The time stands before the value here, whereas apply() takes the value first. The
        // caption of the Learn button comes last, since it repeats the event text.
        const qvl_IOdialog& d = *dialog_;
        return (d.receiver_combo->GetValue() + " | " + d.type_combo->GetValue() + " | " + d.time_combo->GetValue() +
                " | " + d.value_combo->GetValue() + " | " + d.event_text->GetValue() + " | " +
                d.learn_button->GetLabel())
            .utf8_string();
    }

    // A click that selects the row, or none, and then the button.
    void apply(const wxString& event, const wxString& receiver, const wxString& type, const wxString& value = "0",
               const wxString& time = "0") const
    {
        // Fills in all five fields and presses Apply, which writes them to the line selected at
        // that moment, so a caller selects or adds its row first. With ("a", "/qvl/set", "go for
        // and loop", "0.5", "100") the value is 0.5 and the time 100.
        dialog_->event_text->ChangeValue(event);
        dialog_->receiver_combo->SetValue(receiver);
        dialog_->type_combo->SetValue(type);
        dialog_->value_combo->SetValue(value);
        dialog_->time_combo->SetValue(time);
        press(qvl_IOdialog::apply_button_id);
    }
};

} // namespace

TEST_F(event_map_test, keyboard_lines_are_listed_learnt_applied_and_handed_back_in_table_order_own_display)
{
    qvl_IOdialog& dialog = open_keyboard_page();
    dialog.Show();
    EXPECT_EQ(rows(), (std::vector<std::string>{"a | /qvl/set", "(shift+)b | /qvl/editor"}));
    EXPECT_EQ(dialog.selected_line, 0);
    // The stored type 3 reads as "go to". It is the first type that uses a time and a value, so
    // those fields are enabled here and disabled for the new line's "pass value" below.
    EXPECT_EQ(fields(), "/qvl/set | go to | 0.00000 | 0.00000 | a | a");
    EXPECT_TRUE(dialog.time_combo->IsEnabled());

    press(qvl_IOdialog::add_button_id);
    EXPECT_EQ(rows().back(), "--/-- | [no receiver]");
    EXPECT_EQ(dialog.selected_line, 2);
    EXPECT_EQ(fields(), "[no receiver] | pass value | 0.00000 | 0.00000 | --/-- | --/--");
    EXPECT_FALSE(dialog.time_combo->IsEnabled());
    EXPECT_FALSE(dialog.value_combo->IsEnabled());

    press(qvl_IOdialog::learn_button_id);
    EXPECT_EQ(dialog.learn_button->GetLabel(), "now generate event");
    EXPECT_FALSE(dialog.learn_button->IsEnabled());
    // The focus is put into a text field on purpose: a key that was not caught for learning would
    // show up there as typed text.
    dialog.script_text->SetFocus();
    ASSERT_TRUE(qvl_run_events_until([&dialog] { return dialog.script_text->HasFocus(); }));
    wxUIActionSimulator keys;
    keys.Char('q');
    // The key only gets queued in the device, and process_pending delivers it to the fields. The
    // condition therefore pumps the device on each round, until the event text has changed.
    ASSERT_TRUE(qvl_run_events_until([this, &dialog] {
        keyboard_->process_pending();
        return dialog.event_text->GetValue() == "q";
    }));
    EXPECT_EQ(dialog.learn_button->GetLabel(), "q");
    EXPECT_TRUE(dialog.learn_button->IsEnabled());
    EXPECT_TRUE(dialog.event_text->IsEnabled());
    EXPECT_EQ(dialog.script_text->GetValue(), "") << "the learnt key is typed into no field";

    press(qvl_IOdialog::apply_button_id);
    EXPECT_EQ(rows().back(), "q | [no receiver]");
    EXPECT_TRUE(dialog.lines_changed);
    std::vector<std::string> shown;
    wxTEST_DIALOG(change_page(), qvl_box_answer(wxID_YES, &shown));
    EXPECT_EQ(shown, std::vector<std::string>{"Quorvelle: IO Event Map Changed | Use Event Map Changes?"});
    // The learnt "q" comes back as code 113 with the default type 1. The lines reach the device in
    // the order of the table.
    EXPECT_EQ(stored_lines(*keyboard_),
              (std::vector<std::string>{"0 97 /qvl/set 3", "1 98 /qvl/editor 1", "0 113 [no receiver] 1"}));
    EXPECT_TRUE(keyboard_->has_lines(0, 'q'));
}

// "+", a click on "Learn" and a key, as a person learns a key: the key is
// learnt wherever the focus is in the dialog, and typed into no field.
TEST_F(event_map_test, a_key_pressed_after_a_click_on_learn_is_learnt_and_typed_nowhere_pointer)
{
    qvl_IOdialog& dialog = open_keyboard_page();
    // A null window means that no further click is made, so the focus stays where the click on
    // Learn left it.
    const struct {
        const char* focus;
        wxWindow* clicked;
        char key;
    } cases[] = {
        {"on the Learn button", nullptr, 'k'},
        {"in the script", dialog.script_text, 'm'},
        {"in the receiver", dialog.receiver_combo, 'n'},
    };
    const auto typed = [&dialog] {
        return (dialog.script_text->GetValue() + " | " + dialog.receiver_combo->GetValue()).utf8_string();
    };
    // A failing ASSERT inside this function ends only the function, not the whole test, so the
    // remaining cases are skipped and the dialog can still be left.
    run_modal([&] {
        for (const auto& tried : cases) {
            SCOPED_TRACE(tried.focus);
            // Counted before each click because the table grows by one row per case; the click has
            // taken effect once the count exceeds this.
            const int rows_before = dialog.event_list->GetItemCount();
            qvl_pointer_click_control(dialog.add_button);
            ASSERT_TRUE(qvl_run_events_until([&] { return dialog.event_list->GetItemCount() > rows_before; }));
            qvl_pointer_click_control(dialog.learn_button);
            ASSERT_TRUE(qvl_run_events_until([&] { return !dialog.learn_button->IsEnabled(); })) << "Learn is armed";
            EXPECT_EQ(dialog.learn_button->GetLabel(), "now generate event");
            if (tried.clicked) {
                qvl_pointer_click_control(tried.clicked);
                ASSERT_TRUE(qvl_run_events_until([&] { return tried.clicked->HasFocus(); }));
            }
            // Taken after Learn is armed and the focus has moved, so any difference found later
            // was made by the key itself.
            const std::string before = typed();
            wxUIActionSimulator keys;
            keys.Char(tried.key);
            const wxString learnt(tried.key);
            // An expectation rather than an assertion, so that after a timeout the caption and the
            // state of the fields are still checked and reported.
            EXPECT_TRUE(qvl_run_events_until([&] {
                keyboard_->process_pending();
                return dialog.event_text->GetValue() == learnt;
            })) << dialog.event_text->GetValue();
            EXPECT_EQ(dialog.learn_button->GetLabel(), learnt);
            EXPECT_TRUE(dialog.learn_button->IsEnabled());
            EXPECT_TRUE(dialog.event_text->IsEnabled());
            EXPECT_EQ(typed(), before) << "the key is typed nowhere";
        }
    });
}

// A key held in the dialog reaches its line as a press while it is down
// and as a release when it comes up, or when the dialog goes first.
TEST_F(event_map_test, a_key_held_in_the_dialog_reaches_its_line_as_press_and_then_as_release_own_display)
{
    make_devices();
    store("keyboardmappings", {{0, 'k', "/qvl/fader", 1}});
    // The line was stored in the settings only. Handing the device its own configuration makes it
    // take the line up, so that the key has something to act on.
    keyboard_->replace_mapping(keyboard_->get_current_config_xml());
    qvl_slider fader;
    fader.set_name("/qvl/fader");
    // Starts halfway, so that both the 1 of a press and the 0 of a release are visible changes.
    fader.set_value(0.5f);
    settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::keyboard_entry);
    qvl_IOdialog& dialog = open_dialog();
    // Runs the event loop and the device's queue until the fader holds the value. Comparing for
    // equality is sound here, as 0 and 1 are exact in a float.
    const auto fader_reaches = [this, &fader](float value) {
        return qvl_run_events_until([&] {
            keyboard_->process_pending();
            return fader.get_value() == value;
        });
    };
    run_modal([&] {
        // A button holds the focus, so the key is not taken as input by a text field.
        dialog.up_button->SetFocus();
        ASSERT_TRUE(qvl_run_events_until([&dialog] { return dialog.up_button->HasFocus(); }));
        wxUIActionSimulator keys;
        keys.KeyDown('k');
        EXPECT_TRUE(fader_reaches(1)) << "the press";
        keys.KeyUp('k');
        EXPECT_TRUE(fader_reaches(0)) << "the release";
        // This press is left without its release, so that the key is still down when the dialog
        // closes.
        keys.KeyDown('k');
        EXPECT_TRUE(fader_reaches(1)) << "pressed again";
    });
    close_dialog();
    EXPECT_TRUE(fader_reaches(0)) << "still down as the dialog goes";
    // Sent only after the check, so the 0 seen above came from closing the dialog. It also leaves
    // no simulated key held down for the tests that follow.
    wxUIActionSimulator().KeyUp('k');
}

// While Learn waits, its caption and the event field show their whole
// text; after Apply the "Target" column shows the whole receiver.
TEST_F(event_map_test, the_armed_learn_and_an_applied_receiver_show_whole_own_display)
{
    qvl_IOdialog& dialog = open_keyboard_page();
    dialog.Show();
    press(qvl_IOdialog::add_button_id);
    press(qvl_IOdialog::learn_button_id);
    wxButton* learn = dialog.learn_button;
    EXPECT_GE(learn->GetSize().x, learn->GetBestSize().x) << learn->GetLabel();
    // What a plain field of the page needs for the text (the centred field
    // measures its own text from where it centres it).
    wxTextCtrl* field = dialog.event_text;
    // A throwaway field that serves only for measuring. It is a child of the page, which destroys
    // it, so the test does not delete it.
    auto* plain = new wxTextCtrl(dialog.events_page, wxID_ANY);
    EXPECT_GE(field->GetSize().x, plain->GetSizeFromTextSize(plain->GetTextExtent(field->GetValue())).x)
        << field->GetValue();
    const wxString receiver = "/qvl/track/active/layer/active/clip/effect/1/color/1/saturation";
    apply("a", receiver, "pass value");
    EXPECT_EQ(rows().back(), "a | " + receiver);
    // Column 1 is the one with the receivers. It must have grown to the width of the long path,
    // measured in the list's own font.
    EXPECT_GE(dialog.event_list->GetColumnWidth(1), dialog.event_list->GetTextExtent(receiver).x);
}

TEST_F(event_map_test, a_new_line_on_an_empty_table_is_selected_with_the_defaults)
{
    make_devices();
    qvl_IOdialog& dialog = open_dialog();
    // No last opened entry was stored, and the dialog then starts with the DMX device.
    EXPECT_EQ(dialog.device, the_dmx_device);
    EXPECT_TRUE(rows().empty());
    press(qvl_IOdialog::add_button_id);
    EXPECT_EQ(rows(), std::vector<std::string>{"--- | [no receiver]"});
    EXPECT_EQ(dialog.selected_line, 0);
    // Asks the list control as well: selected_line is the dialog's own record and could be right
    // while no row is highlighted.
    EXPECT_EQ(dialog.event_list->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    EXPECT_EQ(fields(), "[no receiver] | pass value | 0.00000 | 0.00000 | --- | ---");
    EXPECT_FALSE(dialog.time_combo->IsEnabled());
    EXPECT_GE(dialog.event_list->GetColumnWidth(0), 80);
    EXPECT_TRUE(dialog.lines_changed);
}

TEST_F(event_map_test, after_yes_the_device_keeps_the_later_of_two_equal_lines_and_no_second_question_comes)
{
    qvl_IOdialog& dialog = open_keyboard_page();
    select_row(0);
    press(qvl_IOdialog::add_button_id);
    // The new row repeats the key and receiver of the first and differs in type, value and time.
    // The device treats the two as equal nevertheless.
    apply("a", "/qvl/set", "go for and loop", "0.5", "100");
    EXPECT_EQ(rows(), (std::vector<std::string>{"a | /qvl/set", "(shift+)b | /qvl/editor", "a | /qvl/set"}));
    wxTEST_DIALOG(change_page(), wxExpectModal<qvl_messagebox>(wxID_YES));
    // The earlier "a" line is gone and the later one stays at its own place, after the editor
    // line, with type 5 for "go for and loop".
    EXPECT_EQ(stored_lines(*keyboard_), (std::vector<std::string>{"1 98 /qvl/editor 1", "0 97 /qvl/set 5"}));
    EXPECT_EQ(rows().size(), 3u) << "the page keeps showing both";
    EXPECT_FALSE(dialog.lines_changed);
    {
        qvl_dialog_counter boxes;
        change_page();
        EXPECT_EQ(boxes.count, 0);
    }
}

TEST_F(event_map_test, after_no_the_device_keeps_its_lines_and_no_question_comes_again_even_at_closing)
{
    qvl_IOdialog& dialog = open_keyboard_page();
    press(qvl_IOdialog::remove_button_id);
    EXPECT_EQ(rows(), std::vector<std::string>{"(shift+)b | /qvl/editor"});
    wxTEST_DIALOG(change_page(), wxExpectModal<qvl_messagebox>(wxID_NO));
    EXPECT_EQ(stored_lines(*keyboard_), (std::vector<std::string>{"0 97 /qvl/set 3", "1 98 /qvl/editor 1"}));
    EXPECT_EQ(rows(), std::vector<std::string>{"(shift+)b | /qvl/editor"}) << "the page keeps its copies";
    // No settles the question for good: the flag is cleared although the page and the device now
    // differ, so neither a page change nor closing asks again.
    EXPECT_FALSE(dialog.lines_changed);
    qvl_dialog_counter boxes;
    change_page();
    // Destroys the dialog, so the reference held above must not be used from here on. What follows
    // looks only at the counter and the device.
    dialog_.reset();
    EXPECT_EQ(boxes.count, 0);
    EXPECT_EQ(stored_lines(*keyboard_), (std::vector<std::string>{"0 97 /qvl/set 3", "1 98 /qvl/editor 1"}));
}

TEST_F(event_map_test, closing_the_dialog_offers_unsent_edits)
{
    open_keyboard_page();
    press(qvl_IOdialog::remove_button_id);
    // The question is raised while the dialog is being destroyed, so the reset itself has to stand
    // inside wxTEST_DIALOG.
    wxTEST_DIALOG(dialog_.reset(), wxExpectModal<qvl_messagebox>(wxID_YES));
    EXPECT_EQ(stored_lines(*keyboard_), std::vector<std::string>{"1 98 /qvl/editor 1"});
}

TEST_F(event_map_test, lines_move_and_go_within_the_table_only)
{
    make_devices();
    store("dmxmappings", {{0, 1, "/one", 1}, {0, 2, "/two", 1}, {0, 3, "/three", 1}});
    qvl_IOdialog& dialog = open_dialog();
    // The steps build on each other: each one starts from the rows the step before left, so their
    // order cannot be changed freely. Moving "/one" down gives two, one, three; moving the last
    // row up then gives two, three, one. The selection follows the moved line, and after a removal
    // stays within the table, or is -1 when no row remains.
    const struct {
        const char* what;
        int selected;
        int button;
        std::vector<std::string> rows;
        int selected_after;
        bool changed;
    } cases[] = {
        {"up from the first row", 0, qvl_IOdialog::up_button_id, {"1 | /one", "2 | /two", "3 | /three"}, 0, false},
        {"down from the last row", 2, qvl_IOdialog::down_button_id, {"1 | /one", "2 | /two", "3 | /three"}, 2, false},
        {"down from the first row", 0, qvl_IOdialog::down_button_id, {"2 | /two", "1 | /one", "3 | /three"}, 1, true},
        {"up from the last row", 2, qvl_IOdialog::up_button_id, {"2 | /two", "3 | /three", "1 | /one"}, 1, true},
        {"removing the last row", 2, qvl_IOdialog::remove_button_id, {"2 | /two", "3 | /three"}, 1, true},
        {"removing the first row", 0, qvl_IOdialog::remove_button_id, {"3 | /three"}, 0, true},
        {"removing the only row", 0, qvl_IOdialog::remove_button_id, {}, -1, true},
    };
    for (const auto& step : cases) {
        if (!rows().empty())
            select_row(step.selected);
        // Cleared before each press, so the flag tells about this step alone. A move that the edge
        // of the table prevents must leave it false.
        dialog.lines_changed = false;
        press(step.button);
        EXPECT_EQ(rows(), step.rows) << step.what;
        EXPECT_EQ(dialog.selected_line, step.selected_after) << step.what;
        EXPECT_EQ(dialog.lines_changed, step.changed) << step.what;
        if (step.selected_after >= 0) {
            EXPECT_EQ(dialog.event_list->GetItemState(step.selected_after, wxLIST_STATE_SELECTED),
                      wxLIST_STATE_SELECTED)
                << step.what;
        }
    }
}

TEST_F(event_map_test, apply_takes_the_typed_texts_as_the_device_and_the_type_list_read_them)
{
    make_devices();
    store("dmxmappings", {{0, 1, "/one", 1}});
    qvl_IOdialog& dialog = open_dialog();
    // All cases edit the same line in turn. "fly" names no type, so the 6 set by "go for and
    // bounce" stays. The unreadable "channel 5" is stored with -33 for both keys, and with "pass
    // value" the typed value and time of 1 are stored as 0.
    const struct {
        const char* what;
        const char* event;
        const char* type;
        const char* value;
        const char* time;
        const char* row;
        const char* stored;
    } cases[] = {
        {"a named type and numbers", "12", "go for and bounce", "0.25", "500", "12 | /r", "0 12 /r 6 0.25 500"},
        {"a type text that names no type keeps the type", "12", "fly", "1", "2", "12 | /r", "0 12 /r 6 1 2"},
        {"an event text the device cannot read", "channel 5", "pass value", "1", "1", "channel 5 | /r",
         "-33 -33 /r 1 0 0"},
    };
    for (const auto& edit : cases) {
        select_row(0);
        apply(edit.event, "/r", edit.type, edit.value, edit.time);
        // The row shows the event text just as typed, even where the device cannot read it. Only
        // the reload after the loop turns that text into "---".
        EXPECT_EQ(rows().front(), edit.row) << edit.what;
        wxTEST_DIALOG(change_page(), wxExpectModal<qvl_messagebox>(wxID_YES));
        const TiXmlElement set = dmx_->get_current_config_xml();
        const TiXmlElement* line = set.FirstChildElement("iomapline");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::string(line->Attribute("keyA")) + " " + line->Attribute("keyB") + " " +
                      line->Attribute("receiver") + " " + line->Attribute("type") + " " + line->Attribute("delta") +
                      " " + line->Attribute("time"),
                  edit.stored)
            << edit.what;
    }
    dialog.reload_lines();
    dialog.fill_event_list();
    EXPECT_EQ(rows().front(), "--- | /r") << "a key the device could not read shows as none";
}

TEST_F(event_map_test, stored_numbers_and_types_read_into_what_the_page_offers)
{
    make_devices();
    settings_->set_int("/io/dialogsettings/", "lastselected", -4);
    TiXmlElement set("set");
    // There are nine types, 0 to 8. Below the range, -5 becomes 0; above it, 99 and also 9, the
    // first number too many, become 8; "x" is no number and gives the default 1.
    for (const char* type : {"-5", "99", "x", "9"}) {
        TiXmlElement line("iomapline");
        line.SetAttribute("keyA", "0");
        // Only the leading 1 of this text counts for the key, which is why the row reads "1".
        line.SetAttribute("keyB", "1e300");
        line.SetAttribute("type", type);
        // A delta that is not a number shows as 0.00000 on the page, while the huge time below is
        // kept, as it fits a double.
        line.SetAttribute("delta", "NaN");
        line.SetAttribute("time", "1e300");
        set.InsertEndChild(line);
    }
    settings_->set_children("/dmxmappings/config0/", set);
    qvl_IOdialog& dialog = open_dialog();
    std::vector<int> types;
    for (int i = 0; i < dialog.lines.size(); ++i)
        types.push_back(dialog.lines[i].type);
    EXPECT_EQ(types, (std::vector<int>{0, 8, 1, 8}));
    EXPECT_EQ(rows().front(), "1 | ") << "a missing receiver is empty";
    EXPECT_EQ(dialog.selected_line, 0) << "a remembered row below 0 selects the first";
    EXPECT_EQ(dialog.type_combo->GetValue(), "do nothing");
    EXPECT_EQ(dialog.value_combo->GetValue(), "0.00000");
    EXPECT_EQ(dialog.lines[0].time, 1e300);
}

TEST_F(event_map_test, the_remembered_row_is_selected_and_every_selection_remembered)
{
    make_devices();
    store("dmxmappings", {{0, 1, "/one", 1}, {0, 2, "/two", 1}});
    settings_->set_int("/io/dialogsettings/", "lastselected", 7);
    qvl_IOdialog& dialog = open_dialog();
    // The stored row 7 lies outside a table of two rows, so it is brought back to the last index,
    // 1.
    EXPECT_EQ(dialog.selected_line, 1) << "beyond the table: the last row";
    select_row(0);
    // The fallback is -1, so a 0 can only come from the selection having been stored.
    EXPECT_EQ(qvl_stored_number("/io/dialogsettings/", "lastselected", -1), 0);
}

TEST_F(event_map_test, suggestions_fill_the_event_text)
{
    make_devices();
    settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::timer_entry);
    qvl_IOdialog& dialog = open_dialog();
    const wxArrayString suggestions = timer_->event_suggestions();
    // The test picks the second suggestion, so there have to be at least two.
    ASSERT_GT(suggestions.size(), 1u);
    ASSERT_EQ(dialog.suggestion_choice->GetCount(), suggestions.size());
    for (size_t i = 0; i < suggestions.size(); ++i)
        EXPECT_EQ(dialog.suggestion_choice->GetString(static_cast<unsigned>(i)), suggestions[i]);
    dialog.suggestion_choice->SetSelection(1);
    // Setting the selection from code sends no event in wx, so the event a user's choice would
    // cause is built and sent by hand.
    wxCommandEvent choice(wxEVT_CHOICE, dialog.suggestion_choice->GetId());
    choice.SetEventObject(dialog.suggestion_choice);
    dialog.suggestion_choice->ProcessWindowEvent(choice);
    EXPECT_EQ(dialog.event_text->GetValue(), suggestions[1]);
}

TEST_F(event_map_test, the_type_decides_whether_value_and_time_are_editable)
{
    qvl_IOdialog& dialog = open_keyboard_page();
    const wxArrayString names = qvl_eventmap_lines::type_names();
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(dialog.type_combo->GetCount(), 9u);
    // Types 0, 1 and 2 lock the time and value fields, and 3 to 8 open them; the limit is the
    // position in the list of names.
    for (unsigned int type = 0; type < names.size(); ++type) {
        choose(dialog.type_combo, names[type]);
        EXPECT_EQ(dialog.time_combo->IsEnabled(), type >= 3) << names[type];
        EXPECT_EQ(dialog.value_combo->IsEnabled(), type >= 3) << names[type];
    }
}

// A learn still armed when the dialog goes reaches no later window.
TEST_F(event_map_test, a_learn_armed_at_closing_is_withdrawn)
{
    for (int answer : {wxID_CANCEL, wxID_NO}) {
        qvl_IOdialog& dialog = open_keyboard_page();
        press(qvl_IOdialog::add_button_id);
        press(qvl_IOdialog::learn_button_id);
        // Read while the dialog still exists, so that the later window can be given a field with
        // the same id.
        const int field_id = dialog.event_text->GetId();
        wxTEST_DIALOG(dialog_.reset(), wxExpectModal<qvl_messagebox>(answer));
        EXPECT_TRUE(keyboard_->learn_controls().empty()) << answer;
        // The button and the field reuse the ids of the closed dialog. If the learn were still
        // armed and found its controls by id, the key would change their texts.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "later");
        auto* button = new wxButton(frame, qvl_IOdialog::learn_button_id, "later button");
        auto* field = new wxTextCtrl(frame, field_id, "later field");
        keyboard_->on_key('x', 0, true);
        keyboard_->process_pending();
        EXPECT_EQ(button->GetLabel(), "later button") << answer;
        EXPECT_EQ(field->GetValue(), "later field") << answer;
        frame->Destroy();
        // Destroy only schedules a top-level window for deletion; the events run here let it
        // really go before the next round.
        qvl_run_events(10);
        // The "x" was pressed without a release, so it is released here before the device goes.
        keyboard_->release_held_keys();
        keyboard_->process_pending();
        // The next round makes its devices anew, so this one is deleted and the global pointer
        // cleared, which would otherwise refer to a deleted object.
        keyboard_.reset();
        the_keyboard_device = nullptr;
    }
}

// A control change on the loopback port is learnt, and the line handed
// back fires on the next one.
TEST_F(event_map_test, midi_learn_through_the_loop_port_and_the_line_fires)
{
    // The active port is named and the loop added before the device is made, since the device has
    // its input open right after construction.
    settings_->set_string_array("/io/midi/devices/", "active_midi_devices", wxArrayString(1, "QVL Loop"));
    qvl_midi_loop::add();
    midi_ = std::make_unique<qvl_iomidi>();
    the_midi_device = midi_.get();
    ASSERT_TRUE(qvl_midi_loop::input_open());
    // What the device sends when it opens comes back through the loop: a
    // controller after it shows when all of it was dispatched.
    qvl_midi_loop::receive(Pm_Message(midi_control_change, midi_sentinel_number, 0));
    ASSERT_TRUE(qvl_run_events_until([this] {
        midi_->process_pending();
        return midi_->has_mapping(0, midi_sentinel_number);
    }));
    qvl_slider fader;
    fader.set_name("/qvl/fader");
    settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::midi_entry);
    qvl_IOdialog& dialog = open_dialog();
    press(qvl_IOdialog::add_button_id);
    press(qvl_IOdialog::learn_button_id);
    // Controller 7 with the value 64. The learnt text "0/7" holds the channel and the controller,
    // not the value, so the line also answers to other values.
    qvl_midi_loop::receive(Pm_Message(midi_control_change, 7, 64));
    ASSERT_TRUE(qvl_run_events_until([this, &dialog] {
        midi_->process_pending();
        return dialog.event_text->GetValue() == "0/7";
    }));
    EXPECT_EQ(dialog.learn_button->GetLabel(), "0/7");
    apply(dialog.event_text->GetValue(), "/qvl/fader", "pass value");
    wxTEST_DIALOG(change_page(), wxExpectModal<qvl_messagebox>(wxID_YES));
    // 127 is the largest value a controller can send and should bring the fader to the top of its
    // range. The check leaves a little room for rounding.
    qvl_midi_loop::receive(Pm_Message(midi_control_change, 7, 127));
    EXPECT_TRUE(qvl_run_events_until([this, &fader] {
        midi_->process_pending();
        return fader.get_value() > 0.99f;
    }));
}
