// The expression editor of a route, as the shell registers it.
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_routedialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/widgets/qvl_route_test.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <array>
#include <clocale>
#include <functional>
#include <string>

namespace {

// Answers the expression editor: types the text, checks what the dialog
// shows, then presses OK.
class route_editor_answer : public wxExpectModalBase<qvl_routedialog, route_editor_answer> {
public:
    // The callable is taken by value and moved into place. The tests pass lambdas that capture
    // locals by reference, which holds because the answer is built and used up within one
    // wxTEST_DIALOG statement, while those locals still live.
    route_editor_answer(const wxString& text, std::function<void(qvl_routedialog&)> check)
        : text_(text), check_(std::move(check))
    {
    }

protected:
    int OnInvoked(qvl_routedialog* dialog) const override
    {
        // The text goes in before the check runs, so the check sees the status and the route as
        // they stand after typing but before OK.
        dialog->set_expression_text(text_);
        check_(*dialog);
        // No button event is sent. The value returned here becomes the result of ShowModal, so the
        // code that opened the editor goes on as if the user had pressed OK.
        return wxID_OK;
    }

private:
    wxString text_;
    std::function<void(qvl_routedialog&)> check_;
};

// Answers the message box and keeps the texts it shows.
class message_answer : public wxExpectModalBase<qvl_messagebox, message_answer> {
public:
    // OnInvoked is const, so the texts leave through a pointer to the caller's string. That string
    // must outlive the wxTEST_DIALOG statement, and it is appended to, so it should start empty.
    explicit message_answer(wxString& shown) : shown_(&shown) {}

protected:
    int OnInvoked(qvl_messagebox* box) const override
    {
        // The labels are joined in child order with nothing between them. A message split over
        // several static texts therefore still reads as one string for the StartsWith and EndsWith
        // checks.
        for (wxWindow* child : box->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                *shown_ += text->GetLabel();
        }
        return wxID_YES;
    }

private:
    wxString* shown_;
};

// Runs the steps on the open expression editor; the dialog ends with what
// they return.
class route_editor_steps : public wxExpectModalBase<qvl_routedialog, route_editor_steps> {
public:
    explicit route_editor_steps(std::function<int(qvl_routedialog&)> steps) : steps_(std::move(steps)) {}

protected:
    // Unlike route_editor_answer, the steps choose the result themselves, so one class serves for
    // OK, for Cancel and for a code that the dialog has set on its own.
    int OnInvoked(qvl_routedialog* dialog) const override { return steps_(*dialog); }

private:
    std::function<int(qvl_routedialog&)> steps_;
};

// Moves the slider as the user's drag does.
void drag_slider(wxSlider& slider, int value)
{
    // SetValue moves the thumb but sends no event, so the scroll event that a drag would cause is
    // built by hand. ProcessEvent runs the handlers before it returns, and the caller can check
    // their effect on the next line.
    slider.SetValue(value);
    wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, slider.GetId(), value, wxHORIZONTAL);
    drag.SetEventObject(&slider);
    slider.GetEventHandler()->ProcessEvent(drag);
}

// Setting the box from code sends no wxEVT_CHECKBOX either. The box and the event's int must
// agree, since a handler may ask the control or the event for the new state.
void click(wxCheckBox& box, bool ticked)
{
    box.SetValue(ticked);
    wxCommandEvent clicked(wxEVT_CHECKBOX, box.GetId());
    clicked.SetInt(ticked);
    clicked.SetEventObject(&box);
    box.GetEventHandler()->ProcessEvent(clicked);
}

// A button has no state to set first, so the event alone is enough. The different number of
// arguments keeps this overload apart from the one for checkboxes.
void click(wxWindow& button)
{
    wxCommandEvent clicked(wxEVT_BUTTON, button.GetId());
    clicked.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(clicked);
}

// These are the entries of the drop-down list in their order; the text being edited is not among
// them unless it is also an entry.
wxArrayString listed(const qvl_routedialog& dialog)
{
    return dialog.expression_box->GetStrings();
}

// The run of spaces before the comment is part of the entry. The tests compare whole strings, so a
// changed number of spaces makes them fail.
const wxString simplest_preset = "1.0 * x                         // the simplest - just pass";
const wxString negative_preset = "1.0 - x                         // the negative";

// The process runs in the C locale while it lives, as under LANG=C.
class c_locale {
public:
    // With a null locale, setlocale only reports the current one. The text it points to may be
    // overwritten by the next call, so it is copied into previous_ before the body switches to
    // "C".
    c_locale() : previous_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // the tests after it do not inherit the C locale.
    ~c_locale() { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

} // namespace

TEST_F(route_test, the_editor_applies_texts_that_compile_while_the_user_types)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    qvl_route::set_expression_editor(qvl_routedialog::edit);
    qvl_route& route = connect();

    wxTEST_DIALOG(route.edit_expression(), route_editor_answer("mod(x, 0.5) // half", [&](qvl_routedialog& dialog) {
                      EXPECT_EQ(dialog.get_status(), "Syntax Ok.");
                      EXPECT_EQ(route.get_expression(), "mod(x, 0.5) // half") << "applied while typing";
                  }));
    EXPECT_EQ(route.get_expression(), "mod(x, 0.5) // half");
    {
        qvl_use<qvl_settings> settings;
        // The -1 handed in is also the value that is refused, so the two checks hold only if
        // another number was found for each coordinate after the dialog closed.
        EXPECT_NE(qvl_stored_number("/dialogroute/", "posx", -1), -1);
        EXPECT_NE(qvl_stored_number("/dialogroute/", "posy", -1), -1);
    }

    wxString shown;
    // Two dialogs are expected in this order: the editor, closed with OK on a text that does not
    // compile, and then the message box about it. The route keeps its old formula while the editor
    // is open and falls to the default only after OK.
    wxTEST_DIALOG(route.edit_expression(), route_editor_answer("x +* 2", [&](qvl_routedialog& dialog) {
                      EXPECT_NE(dialog.get_status(), "Syntax Ok.");
                      EXPECT_EQ(route.get_expression(), "mod(x, 0.5) // half") << "a half-typed text leaves the route";
                  }),
                  message_answer(shown));
    // Only the start and the end of the message are fixed. What stands between the parentheses is
    // left open, so a differently worded parser message does not break the test.
    EXPECT_TRUE(shown.StartsWith("Expression incorrect (")) << shown;
    EXPECT_TRUE(shown.EndsWith(") - reset to default [1.0 * x]")) << shown;
    EXPECT_EQ(route.get_expression(), "1.0 * x");
}

TEST_F(route_test, the_sliders_open_at_the_first_base_and_range_of_the_formula)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    qvl_route::set_expression_editor(qvl_routedialog::edit);
    qvl_route& route = connect();
    // The sliders count in thousandths, so 0.2 gives 200 and 0.7 gives 700. The sign before the
    // range is dropped: "0.25 - 0.5*x" gives 500. A formula without a base, such as "1.0 * x",
    // leaves both at 500. Numbers beyond the scale stop at its ends: 1.5 gives 1000 and -0.25
    // gives 0.
    struct {
        const char* formula;
        int base;
        int range;
    } const cases[] = {
        {"0.2 + 0.7*x", 200, 700},
        {"0.25 - 0.5*x", 250, 500},
        {"clamp(0.1 + 0.9*x, 0, 1)", 100, 900},
        {"1.0 * x", 500, 500},
        {"99999999999999999999999 + 1.5*x // beyond the sliders", 1000, 1000},
        {"-0.5 + -0.25*x", 0, 0},
    };
    for (const auto& c : cases) {
        route.set_expression(c.formula);
        wxTEST_DIALOG(route.edit_expression(), route_editor_steps([&](qvl_routedialog& dialog) {
                          EXPECT_EQ(dialog.GetTitle(), "Expression Editor");
                          EXPECT_EQ(dialog.get_expression(), c.formula);
                          // The two status texts differ on purpose here: "Syntax OK" stands before
                          // anything was checked, while "Syntax Ok." with a full stop follows a
                          // successful check. Mixing them up would hide whether the parser ran.
                          EXPECT_EQ(dialog.get_status(), "Syntax OK") << "nothing checked before the user types";
                          EXPECT_EQ(dialog.base_slider->GetValue(), c.base) << c.formula;
                          EXPECT_EQ(dialog.range_slider->GetValue(), c.range) << c.formula;
                          return wxID_CANCEL;
                      }));
        EXPECT_EQ(route.get_expression(), c.formula) << "opening and cancelling leaves the route";
    }
}

TEST_F(route_test, moving_a_slider_writes_base_plus_range_times_x_and_applies_it)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    qvl_route::set_expression_editor(qvl_routedialog::edit);
    qvl_route& route = connect();
    route.set_expression("0.25 - 0.5*x");
    source_.set_value(0.5f);

    wxTEST_DIALOG(route.edit_expression(), route_editor_steps([&](qvl_routedialog& dialog) {
                      // The range slider already stands at 500 for this formula, and the base at
                      // 250. The drag event alone makes the dialog rewrite the text from both
                      // sliders, which turns the minus into a plus.
                      drag_slider(*dialog.range_slider, 500);
                      EXPECT_EQ(dialog.get_expression(), "0.250 + 0.500*x") << "the minus is lost";
                      drag_slider(*dialog.base_slider, 200);
                      drag_slider(*dialog.range_slider, 650);
                      EXPECT_EQ(dialog.get_expression(), "0.200 + 0.650*x");
                      EXPECT_EQ(dialog.get_status(), "Syntax Ok.");
                      EXPECT_EQ(route.get_expression(), "0.200 + 0.650*x") << "applied while dragging";
                      registry().update_widgets();
                      // With the source at 0.5 the new formula gives 0.2 + 0.65 * 0.5 = 0.525. The
                      // value arrives although the dialog is still open, so the route itself has
                      // taken the formula and not just its text.
                      EXPECT_NEAR(target_.get_value(), 0.2 + 0.65 * 0.5, 1e-6);
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(route.get_expression(), "0.200 + 0.650*x") << "Cancel does not undo what was applied";
}

TEST_F(route_test, while_a_text_does_not_compile_the_route_keeps_its_formula_and_values)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    qvl_route::set_expression_editor(qvl_routedialog::edit);
    qvl_route& route = connect();
    route.set_expression("1.0 - x");
    source_.set_value(0.2f);
    // The target is first set to 0.5, a value that neither formula gives for a source of 0.2: "1.0
    // - x" gives 0.8 and "x * 0.5" gives 0.1. A route that stopped working would leave 0.5 behind
    // and be noticed.
    const auto target_after_a_frame = [&] {
        target_.set_value(0.5f);
        registry().update_widgets();
        return target_.get_value();
    };

    wxTEST_DIALOG(route.edit_expression(), route_editor_steps([&](qvl_routedialog& dialog) {
                      dialog.set_expression_text("x *");
                      EXPECT_NE(dialog.get_status(), "Syntax Ok.");
                      EXPECT_FALSE(dialog.get_status().empty()) << "the parser's message";
                      EXPECT_EQ(route.get_expression(), "1.0 - x");
                      EXPECT_NEAR(target_after_a_frame(), 0.8, 1e-6) << "the route still runs its formula";
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(route.get_expression(), "1.0 - x");
    EXPECT_NEAR(target_after_a_frame(), 0.8, 1e-6);

    wxTEST_DIALOG(route.edit_expression(), route_editor_steps([&](qvl_routedialog& dialog) {
                      // The broken text comes first to show that a failed check does not stick:
                      // the next text that compiles is applied without reopening the dialog.
                      dialog.set_expression_text("x *");
                      dialog.set_expression_text("x * 0.5");
                      EXPECT_EQ(dialog.get_status(), "Syntax Ok.");
                      EXPECT_EQ(route.get_expression(), "x * 0.5") << "applied at once";
                      EXPECT_NEAR(target_after_a_frame(), 0.1, 1e-6);
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(route.get_expression(), "x * 0.5");
    EXPECT_NEAR(target_after_a_frame(), 0.1, 1e-6);
}

TEST_F(route_test, with_update_while_typing_off_the_route_waits_for_ok)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    qvl_route::set_expression_editor(qvl_routedialog::edit);
    qvl_route& route = connect();
    route.set_expression("1.0 - x");

    wxTEST_DIALOG(route.edit_expression(), route_editor_steps([&](qvl_routedialog& dialog) {
                      EXPECT_TRUE(dialog.update_check->GetValue());
                      click(*dialog.update_check, false);
                      dialog.set_expression_text("x * 0.5");
                      // The status still has its opening form although a new text was set, so with
                      // the box clear the text is not checked while typing.
                      EXPECT_EQ(dialog.get_status(), "Syntax OK");
                      EXPECT_EQ(route.get_expression(), "1.0 - x");
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(route.get_expression(), "1.0 - x");
    {
        qvl_use<qvl_settings> settings;
        // The fallback is true, so a false result can only come from a stored value. The dialog
        // was cancelled, which shows that the tick does not wait for OK.
        EXPECT_FALSE(settings->get_bool("/routeediting/", "updatewhiletyping", true)) << "stored at once";
    }

    wxTEST_DIALOG(route.edit_expression(), route_editor_steps([&](qvl_routedialog& dialog) {
                      // The second dialog starts from the stored setting, with no click of its
                      // own. This time OK hands the text to the route.
                      EXPECT_FALSE(dialog.update_check->GetValue());
                      dialog.set_expression_text("x * 0.5");
                      EXPECT_EQ(route.get_expression(), "1.0 - x");
                      return wxID_OK;
                  }));
    EXPECT_EQ(route.get_expression(), "x * 0.5");
}

TEST_F(route_test, favourites_are_stored_in_utf8_and_listed_next_time)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    qvl_route::set_expression_editor(qvl_routedialog::edit);
    qvl_route& route = connect();
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows: without the split, \x9f and "e" would be read as the single escape \x9fe.
    const wxString favourite = wxString::FromUTF8("x // Gr\xc3\xb6\xc3\x9f" "e");
    c_locale plain;

    wxTEST_DIALOG(route.edit_expression(), route_editor_steps([&](qvl_routedialog& dialog) {
                      EXPECT_EQ(listed(dialog), wxArrayString(2, std::array{simplest_preset, negative_preset}.data()));
                      dialog.set_expression_text(favourite);
                      click(*dialog.favourite_button);
                      // The click has already ended the dialog and set its return code. Passing
                      // that code on lets the caller see what the button chose instead of a result
                      // picked by the test.
                      return dialog.GetReturnCode();
                  }));
    EXPECT_EQ(route.get_expression(), favourite) << "the favourite button ends the dialog as OK does";
    {
        qvl_use<qvl_settings> settings;
        EXPECT_TRUE(settings->get_bool("/routeediting/", "updatewhiletyping", false)) << "kept beside the favourites";
        ASSERT_TRUE(settings->save());
    }
    // The raw bytes of the file are searched, so the test fails if the two non-ASCII letters were
    // written in the locale's encoding or as character references. The settings must be saved
    // before this, or the file would lack the favourite.
    EXPECT_NE(resources.read_settings("config.xml").find("expression=\"x // Gr\xc3\xb6\xc3\x9f" "e\""),
              std::string::npos);

    wxTEST_DIALOG(route.edit_expression(), route_editor_steps([&](qvl_routedialog& dialog) {
                      EXPECT_EQ(listed(dialog),
                                wxArrayString(3, std::array{simplest_preset, negative_preset, favourite}.data()));
                      return wxID_CANCEL;
                  }));
}

TEST_F(route_test, the_list_reads_every_element_from_the_first_favourite_on)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    // Expected from these elements: "other" stands before the first favourite and is skipped,
    // "note" comes after it and counts as an entry although it has no expression, which gives the
    // empty string. The two presets do not appear beside stored favourites here.
    resources.write_settings("config.xml",
                             "<QuorvelleConfiguration20><Configuration0><routeediting updatewhiletyping=\"1\">"
                             "<other expression=\"skipped\"/><favourite expression=\"x\"/><note/>"
                             "<favourite expression=\"1 - x\"/></routeediting></Configuration0>"
                             "</QuorvelleConfiguration20>");
    qvl_route::set_expression_editor(qvl_routedialog::edit);
    qvl_route& route = connect();

    wxTEST_DIALOG(route.edit_expression(), route_editor_steps([&](qvl_routedialog& dialog) {
                      EXPECT_EQ(listed(dialog), wxArrayString(3, std::array<wxString, 3>{"x", "", "1 - x"}.data()));
                      return wxID_CANCEL;
                  }));
}
