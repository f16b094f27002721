/*
 * Builds the integer settings dialog without showing it and drives its controls as a user would,
 * then checks the text it would hand back. The fixture makes a fresh dialog for each test. The
 * tests write to the dialog's fields directly and pick radio entries through qvl_choose_radio, so
 * most checks follow the path from a changed choice to the enabled controls, the parked pool text
 * and the converted time text.
 */
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_dialog_intcontrol.h"

#include <gtest/gtest.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

const char* const initial_pool_text = "1,2,3,3x4,2-4,5x7-9";

class dialog_intcontrol_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // wxWidgets has to be running before a dialog can be constructed, so the dialog is made
        // here and not in the fixture's constructor.
        qvl_test_gui();
        dialog = std::make_unique<qvl_dialog_intcontrol>(nullptr, wxID_ANY, "ignored");
    }
    // A wxWidgets top-level window is ended with Destroy(), which may delete it later; release()
    // keeps the unique_ptr from deleting it a second time.
    void TearDown() override { dialog.release()->Destroy(); }

    qvl_temp_resources resources;
    std::unique_ptr<qvl_dialog_intcontrol> dialog;
};

} // namespace

TEST_F(dialog_intcontrol_test, a_new_dialog_keeps_its_pool_text_parked_and_offers_the_number)
{
    EXPECT_EQ(dialog->GetTitle(), "Integer Settings");
    EXPECT_EQ(dialog->type_radio->GetSelection(), qvl_dialog_intcontrol::type_number);
    EXPECT_EQ(dialog->pool_text->GetValue(), "");
    EXPECT_EQ(dialog->stored_pool_text, initial_pool_text);
    EXPECT_TRUE(dialog->number_spinner->IsEnabled());
    EXPECT_FALSE(dialog->pool_text->IsEnabled());
    EXPECT_FALSE(dialog->time_text->IsEnabled());
    dialog->number_spinner->SetValue(42);
    EXPECT_EQ(dialog->get_entry_text(), "42");
}

TEST_F(dialog_intcontrol_test, the_pool_text_survives_a_format_change_while_the_number_is_chosen)
{
    dialog->format_enabled = true;
    qvl_choose_radio(dialog->type_radio, qvl_dialog_intcontrol::type_random_pool);
    EXPECT_EQ(dialog->pool_text->GetValue(), initial_pool_text);
    dialog->pool_text->ChangeValue("4-6,2x9");
    EXPECT_EQ(dialog->get_entry_text(), "4-6,2x9");

    qvl_choose_radio(dialog->type_radio, qvl_dialog_intcontrol::type_number);
    EXPECT_EQ(dialog->pool_text->GetValue(), "");
    EXPECT_TRUE(dialog->time_text->IsEnabled());
    // Two format changes while the number is chosen must not touch the parked "4-6,2x9".
    qvl_choose_radio(dialog->format_radio, 1);
    qvl_choose_radio(dialog->format_radio, 2);
    qvl_choose_radio(dialog->type_radio, qvl_dialog_intcontrol::type_random_pool);
    EXPECT_EQ(dialog->pool_text->GetValue(), "4-6,2x9");
    EXPECT_TRUE(dialog->random_pool_chosen);
}

TEST_F(dialog_intcontrol_test, a_format_change_converts_the_time_text)
{
    dialog->format_enabled = true;
    dialog->format_selection = 1;
    dialog->time_text->ChangeValue("1h 2m 3s 4ms");
    dialog->update_controls();
    qvl_choose_radio(dialog->format_radio, 2);
    EXPECT_EQ(dialog->time_text->GetValue(), "01:02:03:00");
    EXPECT_EQ(dialog->get_entry_text(), "01:02:03:00");
    qvl_choose_radio(dialog->format_radio, 0);
    // 1 h 2 min 3 s are 3723 s, so 3723000 ms; the 4 ms were already lost in "01:02:03:00",
    // because each change converts the text then shown.
    EXPECT_EQ(dialog->time_text->GetValue(), "3723000");
    EXPECT_EQ(dialog->format_selection, 0);
}

TEST_F(dialog_intcontrol_test, without_the_format_part_the_format_choice_falls_back)
{
    dialog->time_text->ChangeValue("1000");
    qvl_choose_radio(dialog->format_radio, 2);
    EXPECT_EQ(dialog->format_selection, 0);
    EXPECT_EQ(dialog->format_radio->GetSelection(), 0);
    EXPECT_EQ(dialog->time_text->GetValue(), "1000");
}
