// Editing the layout: finding surfaces by kind, duplicating the selection,
// the "Pivot" page's shared values, and blending pivots between states.
#include "tests/keystone/qvl_keystone_test.h"

#include "widgets/qvl_widgetregistry.h"

#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace {

// Answers a message box and keeps its text.
class keystone_message_seen : public wxExpectModalBase<wxMessageDialog> {
public:
    // Keeps a reference, so the string must outlive the expectation that fills it.
    explicit keystone_message_seen(wxString& text) : text_(text) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        text_ = dialog->GetMessage();
        return wxID_OK;
    }

private:
    wxString& text_;
};

// Adds a snapshot of a surface's pivots and a clean-up of the selections, which are set through
// static calls and not through one keystone.
class keystone_editing_test : public qvl_keystone_test {
protected:
    static std::vector<wxRealPoint> pivot_positions(const qvl_keystone2element& surface)
    {
        // The positions come in the order of get_pivots, so two snapshots of one surface can be
        // compared as whole vectors.
        std::vector<qvl_ptr<qvl_keystone2pivot>> pivots;
        surface.get_pivots(pivots);
        std::vector<wxRealPoint> positions;
        for (const qvl_ptr<qvl_keystone2pivot>& p : pivots)
            positions.push_back(p->get_absolute_position());
        return positions;
    }

    void TearDown() override
    {
        // Both selections are emptied before the base class takes down what they may point to, and
        // the next test starts with none.
        qvl_keystone2element::deselect_all();
        qvl_keystone2pivot::deselect_all();
        qvl_keystone_test::TearDown();
    }
};

} // namespace

TEST_F(keystone_editing_test, surfaces_are_found_by_kind_and_index)
{
    start(320, 240);
    keystone().create_element(_("Softedge"));
    const std::vector<qvl_ptr<qvl_keystone2element>>& list = keystone().elements();
    ASSERT_EQ(list.size(), 2u);
    // The index counts within the kind: the soft edge is second in the list but number 0 of its
    // own kind.
    EXPECT_EQ(keystone().find_element("softedge", 0), list[1]);
    EXPECT_EQ(keystone().find_element("element", 0), list[0]);
    // Two surfaces exist, but one of them is a soft edge, so there is no second "element". An
    // index out of range or below 0 gives a null pointer.
    EXPECT_FALSE(keystone().find_element("element", 1));
    EXPECT_FALSE(keystone().find_element("grabber", 0));
    EXPECT_FALSE(keystone().find_element("softedge", -1));
}

TEST_F(keystone_editing_test, duplicate_copies_exactly_one_selected_surface)
{
    start(320, 240);
    keystone().create_element(_("Keystone"));
    // A copy, so it still holds the first two surfaces after the duplicate is added.
    const std::vector<qvl_ptr<qvl_keystone2element>> two = keystone().elements();
    const struct {
        std::vector<qvl_ptr<qvl_keystone2element>> selected;
        const char* message;
    } cases[] = {
        {{}, "Error: No element selected"},
        {two, "Error: More than one element selected"},
    };
    // Both refusals show a message and must leave the list at two surfaces.
    for (const auto& c : cases) {
        qvl_keystone2element::select_list(c.selected);
        keystone().show_element_panel();
        wxString seen;
        wxTEST_DIALOG(keystone().duplicate_selected_element(), keystone_message_seen(seen));
        EXPECT_EQ(seen, c.message);
        EXPECT_EQ(keystone().elements().size(), 2u);
    }
    // The last case left both surfaces selected, which would be refused again.
    qvl_keystone2element::deselect_all();
    // A name and a moved pivot that a fresh surface would not have, so the copy can be told from a
    // new default one.
    two[1]->set_element_name("copied");
    two[1]->pivot(3)->trans_x = 0.25f;
    qvl_keystone2element::select(two[1].get());
    keystone().show_element_panel();
    keystone().duplicate_selected_element();
    ASSERT_EQ(keystone().elements().size(), 3u);
    const qvl_keystone2element& copy = *keystone().elements()[2];
    EXPECT_EQ(copy.get_element_name(), "copied");
    EXPECT_FLOAT_EQ(copy.pivot(3)->trans_x, 0.25f);
    // The copy has pivots of its own; with shared ones, moving a corner of one surface would move
    // the other's too.
    EXPECT_NE(copy.pivot(3), two[1]->pivot(3));
}

TEST_F(keystone_editing_test, the_pivot_page_edits_only_what_the_selected_pivots_share)
{
    start(1920, 1080);
    qvl_keystone2element& surface = *keystone().elements()[0];
    qvl_keystone2pivotcontrol& page = keystone().pivot_page();
    // The range goes a tenth of the width beyond each edge: 1920 / 10 = 192, so from -192 to 1920
    // + 192 = 2112.
    EXPECT_EQ(page.pixel_x_control().min_value, -192);
    EXPECT_EQ(page.pixel_x_control().max_value, 2112);
    const qvl_ptr<qvl_keystone2pivot> bottom_left = surface.pivot(0);
    const qvl_ptr<qvl_keystone2pivot> top_left = surface.pivot(1);
    // Offsets count from the middle: (0.5 - 0.4) x 1920 is the pixel 192 expected below.
    bottom_left->trans_x = top_left->trans_x = -0.4f;
    top_left->set_colour({0.2f, 0.4f, 0.6f, 0.5f});
    qvl_keystone2pivot::select_list({bottom_left, top_left});
    keystone().show_pivot_panel();
    // The two pivots share x but differ in y, so x can be edited and y is switched off.
    EXPECT_TRUE(page.pixel_x_control().get_active_flag());
    EXPECT_FALSE(page.pixel_y_control().get_active_flag());
    EXPECT_EQ(page.pixel_x_control().get_int_value(), 192);
    page.pixel_x_control().set_value(0);
    // Writes the one property named, to both pivots; their different heights and colours must
    // survive it.
    page.apply(qvl_keystone2pivotcontrol::property_x);
    for (const qvl_ptr<qvl_keystone2pivot>& p : {bottom_left, top_left})
        EXPECT_NEAR(p->get_absolute_position().x, 0, 1e-6);
    EXPECT_NEAR(bottom_left->get_absolute_position().y, 0, 1e-6);
    EXPECT_NEAR(top_left->get_absolute_position().y, 1, 1e-6);
    EXPECT_FLOAT_EQ(top_left->get_colour().a, 0.5f) << "a position edit keeps each pivot's colour";
    EXPECT_FLOAT_EQ(bottom_left->get_colour().a, 1.0f);

    // A pivot that is gone is passed over: the rebuilt grid stays as it was.
    // The old pivots go at the next frame, before the next edit can come.
    surface.build_grid();
    qvl_widgetregistry::instance()->delete_queued();
    ASSERT_EQ(page.x_pivots().size(), 2u);
    // The page keeps its two entries, but they have become null. The pointers held by this test do
    // not keep the old pivots alive either.
    EXPECT_FALSE(page.x_pivots()[0] || page.x_pivots()[1]) << "the edited pivots are gone";
    const std::vector<wxRealPoint> rebuilt = pivot_positions(surface);
    page.pixel_x_control().set_value(100);
    // With no living pivot to write to, the edit must not fall on the new ones that took their
    // places.
    page.apply(qvl_keystone2pivotcontrol::property_x);
    EXPECT_EQ(pivot_positions(surface), rebuilt);
}

TEST_F(keystone_editing_test, a_pivot_blends_between_its_states)
{
    start(320, 240);
    qvl_keystone2pivot& p = *keystone().elements()[0]->pivot(0);
    p.trans_x = 0;
    // State 0 holds x = 0 and state 1 holds x = 1, so between them the blended x equals the
    // position.
    p.store_state(0);
    p.trans_x = 1;
    p.store_state(1);
    const struct {
        float position;
        float x;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {2.0f, 1.0f}, {-0.1f, 1.0f}, {0.0f, 0.0f}};
    // The order of the cases matters: 1.5 has no state 2 to blend with and gives state 1's value,
    // then 2.0 and -0.1 find no state and leave that 1.0 standing.
    p.trans_x = 1;
    for (const auto& c : cases) {
        p.apply_state(c.position);
        EXPECT_FLOAT_EQ(p.trans_x, c.x) << c.position;
    }
    // The same position gave 1.0 above and gives 0.0 here, so it keeps the current value and does
    // not fall back to the last state.
    p.apply_state(2.0f);
    EXPECT_FLOAT_EQ(p.trans_x, 0.0f) << "unchanged from the last state applied";
}
