/*
 * Drives a drop-down list by mouse, value and XML, and checks which item it selects, when its list
 * opens and closes and which item shows first. The fixture draws the drop-down through an owner at
 * a fixed place and links it to a second widget, which is also the place to click outside the
 * list. Mouse tests draw a frame before they click, and open_list draws another to show the rows.
 * Item lists are passed by pointer, so tests with a local list give the fixture's back before the
 * local one ends.
 */
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_receiver_registry.h"
#include "widgets/qvl_widget_services.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

wxArrayString numbered(int n)
{
    wxArrayString texts;
    for (int i = 0; i < n; ++i)
        texts.Add(wxString::Format("item %d", i));
    return texts;
}

// Draws its drop-down with the box's lower left at (1, 10) units: the label
// covers pixels (20, 200)-(160, 220), the arrow (160, 200)-(180, 220), row i
// the 20 pixels below 200 - 20 i.
class dropdown_owner : public qvl_test_widget {
public:
    dropdown_owner() : qvl_test_widget(qvl_kind_panel) { set_bbox(0, 0, 0, 0); }
    void draw() override
    {
        glPushMatrix();
        glTranslatef(1, 10, 0);
        choice.draw();
        glPopMatrix();
    }
    qvl_choice2 choice;
};

class choice2_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        owner_ = std::make_unique<dropdown_owner>();
        elsewhere_ = std::make_unique<qvl_test_widget>();
        elsewhere_->set_bbox(14, 1, 16, 2); // pixels (280, 20)-(320, 40)
        choice().link_to(qvl_ptr<qvl_widget>(elsewhere_.get()), 3);
        bring_to_front(owner_.get());
        bring_to_front(elsewhere_.get());
        items_ = numbered(30);
        choice().set_items(&items_);
        choice().set_visible_rows(10);
    }
    void TearDown() override
    {
        // The drop-down goes before the widget it is linked to. items_ outlives both, as it lasts
        // until the fixture itself is destroyed.
        owner_.reset();
        elsewhere_.reset();
        qvl_gui_frame_test::TearDown();
    }
    qvl_choice2& choice() { return owner_->choice; }
    // Clicks the middle of the arrow. A failed assertion leaves only this helper, not the test
    // that called it.
    void open_list()
    {
        draw_frame();
        click(170, 210);
        ASSERT_TRUE(choice().is_open());
        draw_frame();
    }

    qvl_use<qvl_receiver_registry<wxMouseEvent>> receivers_;
    std::unique_ptr<dropdown_owner> owner_;
    std::unique_ptr<qvl_test_widget> elsewhere_;
    wxArrayString items_;
};

} // namespace

TEST_F(choice2_test, a_scroll_bar_shows_only_when_there_are_more_items_than_rows)
{
    EXPECT_TRUE(choice().shows_scroll_bar());
    // 10 of 30 items fit, so the thumb takes a third of the bar. The rows end at 7 units, which
    // leaves the bar the last of the 8 units that label and arrow span.
    EXPECT_FLOAT_EQ(choice().scroll_bar().get_thumb(), 1.0f / 3);
    EXPECT_FLOAT_EQ(choice().row(0).get_box().x2, 7);
    wxArrayString few = numbered(8);
    choice().set_items(&few);
    choice().set_visible_rows(10);
    EXPECT_FALSE(choice().shows_scroll_bar());
    EXPECT_FLOAT_EQ(choice().row(0).get_box().x2, 8) << "one unit wider";
    choice().set_items(&items_);
}

TEST_F(choice2_test, values_select_by_hundredths_or_by_item_number)
{
    wxArrayString many = numbered(100);
    choice().set_items(&many);
    // Values below 1 count in hundredths, larger ones are item numbers from 1: 0.05 * 100 - 1 = 4
    // and 5 - 1 = 4. Zero would give -1 and is held at 0, and 250 is held at 99. As floats, 0.53
    // and 0.59 times 100 come out just below 53 and 59, so cutting off the fraction without
    // rounding would select one item too low.
    struct {
        float value;
        int index;
        float stored;
    } const cases[] = {
        {0.05f, 4, 0.05f}, {5.0f, 4, 1}, {0.53f, 52, 0.53f}, {0.59f, 58, 0.59f}, {0, 0, 0}, {250, 99, 1},
    };
    for (const auto& c : cases) {
        choice().set_value(0.5f);
        choice().set_value(c.value);
        EXPECT_EQ(choice().get_selection(), c.index) << c.value;
        EXPECT_EQ(choice().get_selection_text(), many[static_cast<size_t>(c.index)]);
        EXPECT_FLOAT_EQ(choice().qvl_widget::get_value(), c.stored);
    }
    ASSERT_FALSE(elsewhere_->links.empty());
    EXPECT_EQ(elsewhere_->links.back().state, 1);
    choice().set_items(&items_);
}

// Values from a remote peer or a file: any float selects an item or, when it
// is no number, changes nothing.
TEST_F(choice2_test, values_beyond_the_integers_select_an_end_and_no_number_changes_nothing)
{
    wxArrayString many = numbered(100);
    choice().set_items(&many);
    const float infinity = std::numeric_limits<float>::infinity();
    // 3e9 is beyond the largest 32-bit int, and converting such a float to int is undefined, so
    // the limits have to be applied while the value is still a float.
    struct {
        float value;
        int index;
        float stored;
    } const cases[] = {
        {3e9f, 99, 1}, {1e30f, 99, 1}, {infinity, 99, 1}, {-3e9f, 0, 0}, {-infinity, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 49, 0.5f},
    };
    for (const auto& c : cases) {
        // Each case starts from 0.5, index 49, which is what the NaN case has to leave in place.
        choice().set_value(0.5f);
        choice().set_value(c.value);
        EXPECT_EQ(choice().get_selection(), c.index) << c.value;
        EXPECT_FLOAT_EQ(choice().qvl_widget::get_value(), c.stored) << c.value;
    }
    choice().set_items(&items_);
}

TEST_F(choice2_test, choice2_elements_give_an_index_or_a_fraction_of_the_list)
{
    // Without elements, or with 0, the value is the index itself, counted from 0. Otherwise it is
    // a fraction of that many elements: 0.55 * 10 = 5.5 gives 5. A missing value selects item 0
    // and does not keep the 12 set before.
    struct {
        const char* elements;
        const char* value;
        int index;
    } const cases[] = {{nullptr, "3", 3}, {"10", "0.55", 5}, {nullptr, nullptr, 0},
                       // A fraction that names no item leaves the selection.
                       {"10", "nan", 12}, {"10", "1e300", 12}, {"10", "-1e300", 12},
                       {"0", "7", 7}};
    for (const auto& c : cases) {
        choice().set_selection(12);
        TiXmlElement element("Choice2");
        if (c.elements)
            element.SetAttribute("elements", c.elements);
        if (c.value)
            element.SetAttribute("value", c.value);
        choice().load_xml(&element, qvl_widgetregistry::instance()->new_load_offset());
        EXPECT_EQ(choice().get_selection(), c.index) << (c.value ? c.value : "none");
    }
    TiXmlElement parent("Parent");
    choice().save_xml(parent);
    // Saving writes the plain index, here the 7 that the last case left selected, so the order of
    // the cases matters.
    EXPECT_STREQ(parent.FirstChildElement("Choice2")->Attribute("value"), "7");
}

TEST_F(choice2_test, a_released_row_selects_its_item_and_closes_the_list)
{
    open_list();
    click(60, 150); // the third row
    EXPECT_FALSE(choice().is_open());
    EXPECT_EQ(choice().get_selection(), 2);
    EXPECT_EQ(choice().get_selection_text(), "item 2");
    EXPECT_TRUE(std::any_of(elsewhere_->links.begin(), elsewhere_->links.end(),
                            [](const qvl_linkmessage& m) { return m.link_id == 3 && m.state == 1; }));

    // The same release while the list starts at item 4.
    choice().set_selection(4);
    // Link id 12 with state 1 is the third row being let go. Rows count from the first visible
    // item, so 4 + 2 = 6 is selected.
    choice().on_linked_value({12, 0, 1});
    EXPECT_EQ(choice().get_selection(), 6);
}

TEST_F(choice2_test, a_list_closed_by_a_press_elsewhere_still_takes_a_selection)
{
    choice().set_selection(5);
    open_list(); // the list shows from the top again: first visible 0
    EXPECT_EQ(choice().get_first_visible(), 0);
    click(300, 30);
    EXPECT_FALSE(choice().is_open());
    choice().set_selection(0);
    EXPECT_EQ(choice().get_selection(), 0);
    EXPECT_EQ(choice().get_selection_text(), "item 0");

    choice().set_selection(20);
    open_list();
    click(300, 30);
    wxArrayString few = numbered(5);
    choice().set_items(&few);
    EXPECT_EQ(choice().get_selection(), 0) << "new items start at the first";
    EXPECT_EQ(choice().get_selection_text(), "item 0");
    choice().set_items(&items_);
}

TEST_F(choice2_test, a_release_on_the_drop_down_closes_the_list_where_it_was_opened)
{
    choice().set_selection(3);
    draw_frame();
    click(170, 210);
    ASSERT_TRUE(choice().is_open());
    // The drop-down is drawn inactive once while its list is open. The list has to stay open
    // through that, or the next click would open it and not close it.
    choice().set_active_flag(false);
    draw_frame();
    choice().set_active_flag(true);
    click(170, 210);
    EXPECT_FALSE(choice().is_open());
    // Selecting item 3 had made it the first visible one before the list was opened, and closing
    // by the drop-down brings that back.
    EXPECT_EQ(choice().get_first_visible(), 3);
    EXPECT_EQ(choice().get_selection(), 3);
    choice().set_active_flag(false);
    click(170, 210);
    EXPECT_FALSE(choice().is_open()) << "an inactive drop-down does not open";
}

TEST_F(choice2_test, the_wheel_scrolls_an_open_list_over_a_row_and_a_release_on_the_drop_down_undoes_it)
{
    open_list();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    dispatch_to_receivers(wheel);
    draw_frame();
    EXPECT_EQ(choice().get_first_visible(), 0) << "not over a row";

    mouse(-1, -2, 60, 190); // over the first row
    dispatch_to_receivers(wheel);
    draw_frame();
    const int scrolled = choice().get_first_visible();
    EXPECT_GT(scrolled, 0);
    click(170, 210);
    EXPECT_FALSE(choice().is_open());
    EXPECT_EQ(choice().get_first_visible(), 0) << "back where it was opened";
    EXPECT_EQ(choice().get_selection(), 0);
    // Closing restored the first visible item but left the scroll bar where the wheel had put it,
    // and an opened list starts from the bar's place.
    open_list();
    EXPECT_EQ(choice().get_first_visible(), scrolled) << "the scroll bar kept its place";
}
