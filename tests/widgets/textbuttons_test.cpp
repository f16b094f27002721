/*
 * Checks how three kinds of button shorten, scroll, draw and edit their caption. A fixture
 * template builds the button under test, links it to a widget that collects link messages, and
 * draws a first frame. The tests then feed mouse events at the button's centre and compare the
 * shown text, the stored text and the number of caption messages. Dialogs opened by a click are
 * answered by wx's modal test hooks, so no person is needed. The scrolling test sets the shared
 * global_clock itself rather than waiting.
 */
#include "core/qvl_globals.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_filenamebutton.h"
#include "widgets/qvl_textbutton.h"

#include <gtest/gtest.h>
#include <wx/textdlg.h>

#include <memory>

// Answers the text entry dialog with a text, or cancels it.
template <>
class wxExpectModal<wxTextEntryDialog> : public wxExpectModalBase<wxTextEntryDialog> {
public:
    explicit wxExpectModal(const wxString& text, int answer = wxID_OK) : text_(text), answer_(answer) {}

protected:
    // Runs in place of showing the dialog; the returned id is what the caller gets back from
    // ShowModal.
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        // The text is set even when the answer is wxID_CANCEL, so a cancel test also shows that
        // the button goes by the answer and not by what the dialog holds.
        dialog->SetValue(text_);
        return answer_;
    }

private:
    wxString text_;
    int answer_;
};

namespace {

// A text button 4 units (80 pixels, ten characters) wide on the 340 x 240
// pixel canvas, its centre at pixel (60, 30).
template <class T>
class text_button_frame : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        button_ = std::make_unique<T>();
        button_->set_bbox(1, 1, 5, 2);
        target_ = std::make_unique<qvl_test_widget>();
        // The link id 7 takes no part in the checks; caption_messages goes by the state alone.
        button_->link_to(qvl_ptr<qvl_widget>(target_.get()), 7);
        bring_to_front(button_.get());
        draw_frame();
    }
    void TearDown() override
    {
        // Both widgets are destroyed here because fixture members would otherwise live until the
        // fixture's destructor, which runs after the base TearDown. The button goes first, since
        // it is linked to the target.
        button_.reset();
        target_.reset();
        qvl_gui_frame_test::TearDown();
    }

    // The states of the link messages with state 9.
    int caption_messages() const
    {
        int count = 0;
        for (const qvl_linkmessage& message : target_->links)
            count += message.state == qvl_link_caption_changed;
        return count;
    }

    std::unique_ptr<T> button_;
    std::unique_ptr<qvl_test_widget> target_;
};

struct plain_button : qvl_textbutton {
};
// The fixture creates its button without arguments, so the file type is fixed in a default
// constructor.
struct file_button : qvl_filenamebutton {
    file_button() : qvl_filenamebutton("mov") {}
};

using textbutton_test = text_button_frame<plain_button>;
using filenamebutton_test = text_button_frame<file_button>;
using editabletextbutton_test = text_button_frame<qvl_editabletextbutton>;

} // namespace

// A path is first cut to its file name, and only a name that is still too long loses its middle.
// With ten characters, four are kept at each end around two dots. In "a-ve...mov" the third dot
// belongs to the kept end ".mov".
TEST_F(textbutton_test, the_caption_is_fitted_into_the_width)
{
    ASSERT_EQ(button_->fitting_chars(), 10);
    struct {
        const char* caption;
        const char* shown;
    } const cases[] = {
        {"short", "short"},
        {"abcdefghij", "abcdefghij"},
        {"abcdefghijklmnop", "abcd..mnop"},
        {"/media/show/clip.mov", "clip.mov"},
        {"/media/a-very-long-name.mov", "a-ve...mov"},
    };
    for (const auto& c : cases) {
        button_->set_text(c.caption);
        EXPECT_EQ(button_->shown_text(), c.shown) << c.caption;
    }
}

TEST_F(textbutton_test, a_narrow_button_shows_only_the_dots)
{
    // Half a unit is 10 pixels, hardly more than one character of 8 pixels, so no room is left for
    // caption characters beside the two dots.
    button_->set_bbox(1, 1, 1.5f, 2);
    draw_frame();
    ASSERT_LE(button_->fitting_chars(), 2);
    button_->set_text("abcdefgh");
    EXPECT_EQ(button_->shown_text(), "..");
}

TEST_F(textbutton_test, a_caption_that_does_not_fit_scrolls_after_half_a_second_under_the_pointer)
{
    button_->set_text("/x/abcdefghijklmnop");
    // The clock is set before the pointer arrives, because the half second counts from the
    // arrival: 1000 + 500 = 1500 is still at rest and 1501 already scrolls.
    global_clock = 1000;
    mouse(-1, -2, 60, 30);
    ASSERT_TRUE(button_->is_hovered());
    // Scrolling uses the whole path, not the file name shown at rest. The caption has 19
    // characters, so the wrap comes after 19 + 2 - 10 = 11 steps, and at clock 3700 exactly (3700
    // - 1500) / 200 = 11 have passed.
    struct {
        int64_t clock;
        const char* shown;
    } const steps[] = {
        {1500, "abcd..mnop"},       // not yet scrolling
        {1501, " /x/abcdef"},       // the whole caption, framed by blanks, from its start
        {1700, "/x/abcdefg"},       // one character per 200 ms
        {1000 + 500 + 200 * 11, " /x/abcdef"}, // wraps after length + 2 - n steps
    };
    for (const auto& step : steps) {
        global_clock = step.clock;
        EXPECT_EQ(button_->shown_text(), step.shown) << step.clock;
    }
    // Without the press highlight the caption rests again, although the pointer has not moved and
    // the clock is far past the delay.
    button_->set_press_highlight(false);
    EXPECT_EQ(button_->shown_text(), "abcd..mnop");
    EXPECT_FALSE(button_->is_scrolling());
}

TEST_F(textbutton_test, the_caption_is_drawn_in_near_white_inside_the_button_only)
{
    button_->set_text("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
    // This grey is about 89 of 255, well below the threshold of 200 used below, so light pixels
    // cannot come from a caption drawn in the colour left by the caller.
    gl_set_color({0.35f, 0.35f, 0.35f, 1});
    draw_frame();
    int light_inside = 0;
    int light_outside = 0;
    // The scan reaches beyond the button's box, pixels (20, 20) to (100, 40), on all four sides,
    // so a caption that spills over its edge is counted as outside.
    for (int y = 15; y < 45; ++y) {
        for (int x = 10; x < 140; ++x) {
            const qvl_rgba p = pixel(x, y);
            const bool light = p[0] > 200 && p[1] > 200 && p[2] > 200;
            const bool inside = x >= 20 && x <= 100 && y >= 20 && y <= 40;
            (inside ? light_inside : light_outside) += light;
        }
    }
    EXPECT_GT(light_inside, 20);
    EXPECT_EQ(light_outside, 0);
}

TEST_F(filenamebutton_test, a_cancelled_file_dialog_asks_whether_to_clear_the_entry)
{
    qvl_temp_resources resources;
    EXPECT_EQ(button_->get_prompt(), "Choose a file of type  mov");
    button_->set_text("/media/clip.mov");

    // The dialogs are expected in this order: the cancelled file dialog first, then the question.
    // Answering No keeps the entry.
    wxTEST_DIALOG(click(60, 30), wxExpectModal<wxFileDialog>("", wxID_CANCEL),
                  wxExpectModal<qvl_messagebox>(wxID_NO));
    EXPECT_EQ(button_->get_text(), "/media/clip.mov");
    // The earlier set_text counts here too: setting the caption from code sends no caption
    // message.
    EXPECT_EQ(caption_messages(), 0);

    wxTEST_DIALOG(click(60, 30), wxExpectModal<wxFileDialog>("", wxID_CANCEL),
                  wxExpectModal<qvl_messagebox>(wxID_YES));
    EXPECT_EQ(button_->get_text(), "");
    EXPECT_EQ(caption_messages(), 1);
}

TEST_F(editabletextbutton_test, a_double_click_edits_the_caption)
{
    button_->set_text("old");
    click(60, 30);
    EXPECT_EQ(caption_messages(), 0) << "a single click is a plain button's";

    // State 2 is a double click. The dialog is given "ignored" before it is cancelled, and neither
    // the caption nor the message count may change.
    wxTEST_DIALOG(mouse(0, 2, 60, 30), wxExpectModal<wxTextEntryDialog>("ignored", wxID_CANCEL));
    EXPECT_EQ(button_->get_text(), "old");
    EXPECT_EQ(caption_messages(), 0);

    wxTEST_DIALOG(mouse(0, 2, 60, 30), wxExpectModal<wxTextEntryDialog>("new text"));
    EXPECT_EQ(button_->get_text(), "new text");
    EXPECT_EQ(caption_messages(), 1);
}
