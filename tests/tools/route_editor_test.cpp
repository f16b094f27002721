// The expression editor of a route, as the shell registers it.
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_routedialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/widgets/qvl_route_test.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>

#include <functional>

namespace {

// Answers the expression editor: types the text, checks what the dialog
// shows, then presses OK.
class route_editor_answer : public wxExpectModalBase<qvl_routedialog, route_editor_answer> {
public:
    route_editor_answer(const wxString& text, std::function<void(qvl_routedialog&)> check)
        : text_(text), check_(std::move(check))
    {
    }

protected:
    int OnInvoked(qvl_routedialog* dialog) const override
    {
        dialog->set_expression_text(text_);
        check_(*dialog);
        return wxID_OK;
    }

private:
    wxString text_;
    std::function<void(qvl_routedialog&)> check_;
};

// Answers the message box and keeps the texts it shows.
class message_answer : public wxExpectModalBase<qvl_messagebox, message_answer> {
public:
    explicit message_answer(wxString& shown) : shown_(&shown) {}

protected:
    int OnInvoked(qvl_messagebox* box) const override
    {
        for (wxWindow* child : box->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                *shown_ += text->GetLabel();
        }
        return wxID_YES;
    }

private:
    wxString* shown_;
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
        EXPECT_NE(settings->get_int("/dialogroute/", "posx", -1), -1);
        EXPECT_NE(settings->get_int("/dialogroute/", "posy", -1), -1);
    }

    wxString shown;
    wxTEST_DIALOG(route.edit_expression(), route_editor_answer("x +* 2", [&](qvl_routedialog& dialog) {
                      EXPECT_NE(dialog.get_status(), "Syntax Ok.");
                      EXPECT_EQ(route.get_expression(), "mod(x, 0.5) // half") << "a half-typed text leaves the route";
                  }),
                  message_answer(shown));
    EXPECT_TRUE(shown.StartsWith("Expression incorrect (")) << shown;
    EXPECT_TRUE(shown.EndsWith(") - reset to default [1.0 * x]")) << shown;
    EXPECT_EQ(route.get_expression(), "1.0 * x");
}
