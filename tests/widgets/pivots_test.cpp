/*
 * Drags pivots with mouse events on an offscreen canvas and checks where they end up, what the
 * drag set holds, and what the history and the link target are told. The owner draws the pivots in
 * a unit square of 200 pixels, so a move of 20 pixels changes a position by 0.1. A frame must be
 * drawn before a press so that the hit list has the boxes where they are now. The drag set is
 * static and shared by the pivots, also across tests. Saving, position children and selection are
 * checked without drawing.
 */
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_pivot.h"
#include "widgets/qvl_selectablepivot.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

namespace {

// Two pivots in a frame where their unit square spans 200 pixels, from
// pixel (40, 40); each drawn as a 20 x 20 pixel box from its position.
class pivot_owner : public qvl_test_widget {
public:
    pivot_owner() : qvl_test_widget(qvl_kind_panel, {0, 0, 0, 1})
    {
        set_bbox(0, 0, 0, 0);
        // The owner is the link target of all three pivots, so their messages collect in its
        // links. The clamp is switched on for these two, which leaves the third free to pass the
        // edge.
        for (qvl_pivot* pivot : {&first, &second}) {
            pivot->clamp_to_unit = true;
            pivot->link_to(qvl_ptr<qvl_widget>(this), 3);
        }
        single.link_to(qvl_ptr<qvl_widget>(this), 3);
    }
    void draw() override
    {
        glPushMatrix();
        // Two units at 20 pixels each put the origin at pixel 40, and the scale of 10 makes one
        // step of position 10 units, or 200 pixels.
        glTranslatef(2, 2, 0);
        glScalef(10, 10, 1);
        for (qvl_pivot* pivot : {&first, &second, &single})
            pivot->draw_square(20);
        glPopMatrix();
    }
    qvl_pivot first;
    qvl_pivot second;
    qvl_pivot single{true};
};

class pivot_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        // The set is static, so entries of an earlier test would otherwise still be in it.
        qvl_pivot::drag_set().clear();
        owner_ = std::make_unique<pivot_owner>();
        bring_to_front(owner_.get());
    }
    void TearDown() override
    {
        owner_.reset();
        qvl_gui_frame_test::TearDown();
    }

    // The pixel at the centre of a pivot's box.
    static int px(float x) { return static_cast<int>(40 + 200 * x + 10); }

    // Press, move and release take place without a frame in between, so the caller draws one
    // first. The distance is in pixels, the start in positions.
    void drag(float from_x, float from_y, int by_x, int by_y)
    {
        mouse(0, 0, px(from_x), px(from_y));
        mouse(-1, -1, px(from_x) + by_x, px(from_y) + by_y);
        mouse(0, 1, px(from_x) + by_x, px(from_y) + by_y);
    }

    std::unique_ptr<pivot_owner> owner_;
};

struct grid_point : qvl_selectablepivot<grid_point> {
};

} // namespace

TEST_F(pivot_test, the_drag_set_moves_together_and_clamps_to_the_unit_square)
{
    pivot_owner& o = *owner_;
    o.first.set_position(0.9, 0.5);
    o.second.set_position(0.2, 0.5);
    o.single.set_position(0.8, 0.1);
    draw_frame();
    mouse(0, 0, px(0.2f), px(0.5f));
    mouse(0, 1, px(0.2f), px(0.5f));
    EXPECT_EQ(qvl_pivot::drag_set(), (std::set<qvl_pivot*>{&o.second}));
    // The press above left just the pressed pivot in the set. Adding the other by hand makes a
    // group of two before the drag.
    qvl_pivot::drag_set().insert(&o.first);

    mouse(0, 0, px(0.2f), px(0.5f));
    EXPECT_EQ(qvl_pivot::drag_set().size(), 2u) << "pressing a member keeps the set";
    // 60 pixels are 0.3: the second pivot goes from 0.2 to 0.5, while the first would reach 1.2
    // and is held at 1.
    mouse(-1, -1, px(0.2f) + 60, px(0.5f));
    mouse(0, 1, px(0.2f) + 60, px(0.5f));
    EXPECT_EQ(o.first.get_position(), wxRealPoint(1.0, 0.5));
    EXPECT_NEAR(o.second.get_position().x, 0.5, 1e-5);
    EXPECT_EQ(o.second.get_position().y, 0.5);

    draw_frame();
    // 100 pixels are 0.5, so the pivot goes from 0.8 to 1.3, outside the unit square but still on
    // the canvas at pixel 310.
    drag(0.8f, 0.1f, 100, 0);
    EXPECT_NEAR(o.single.get_position().x, 1.3, 1e-5) << "a single pivot is not clamped";
    EXPECT_EQ(qvl_pivot::drag_set(), (std::set<qvl_pivot*>{&o.second, &o.first}))
        << "and does not join the set";
}

TEST_F(pivot_test, drags_near_the_canvas_edge_are_ignored_without_losing_the_offset)
{
    qvl_pivot& pivot = owner_->single;
    pivot.set_position(0.4, 0.4);
    draw_frame();
    mouse(0, 0, px(0.4f), px(0.4f));
    // The canvas is 340 by 240 pixels, so these points lie 4 or 5 pixels from the right edge, the
    // bottom edge and the lower left corner.
    for (const auto& [x, y] : {std::pair{335, px(0.4f)}, std::pair{px(0.4f), 5}, std::pair{4, 4}}) {
        mouse(-1, -1, x, y);
        // Positions are kept as floats, so the expected value is 0.4f; the double 0.4 would not
        // compare equal.
        EXPECT_EQ(pivot.get_position(), wxRealPoint(0.4f, 0.4f)) << x << ", " << y;
    }
    // The move counts from the press at pixel 130, not from the ignored points: 20 and 40 pixels
    // add 0.1 and 0.2 to 0.4.
    mouse(-1, -1, px(0.4f) + 20, px(0.4f) + 40);
    EXPECT_NEAR(pivot.get_position().x, 0.5, 1e-5);
    EXPECT_NEAR(pivot.get_position().y, 0.6, 1e-5);
    mouse(0, 1, px(0.4f) + 20, px(0.4f) + 40);
}

TEST_F(pivot_test, the_history_records_drags_and_undo_tells_the_link_target)
{
    qvl_pivot& pivot = owner_->single;
    pivot.set_position(0.2, 0.2);
    draw_frame();
    drag(0.2f, 0.2f, 20, 0);
    // One drag leaves two entries, the position before it and the one after, so a single undo
    // reaches the start.
    EXPECT_EQ(pivot.history_size(), 2u);
    owner_->links.clear();
    pivot.undo();
    EXPECT_EQ(pivot.get_position(), wxRealPoint(0.2f, 0.2f));
    ASSERT_EQ(owner_->links.size(), 1u);
    EXPECT_EQ(owner_->links[0].state, 1);
    pivot.undo();
    EXPECT_EQ(pivot.get_position(), wxRealPoint(0.2f, 0.2f)) << "the oldest again";
    owner_->links.clear();
    pivot.redo();
    EXPECT_NEAR(pivot.get_position().x, 0.3, 1e-5);
    EXPECT_TRUE(owner_->links.empty()) << "redo tells nobody";

    // The press has to follow the pivot, which moves 0.01 with each drag. At one entry a drag, the
    // two entries would grow to 13; the history stops at 10.
    for (int i = 0; i < 11; ++i) {
        draw_frame();
        drag(static_cast<float>(pivot.get_position().x), 0.2f, 2, 0);
    }
    EXPECT_EQ(pivot.history_size(), 10u);
}

TEST_F(pivot_test, the_position_children_forward_with_their_offset)
{
    qvl_pivot& pivot = owner_->first;
    // The translation is an offset between a child's value and the pivot: 0.7 in the child less
    // 0.2 gives trans_x 0.5, and 0.3 less 0.1 gives trans_y 0.2.
    pivot.set_translation(0.2f, 0.1f);
    pivot.find_child("xposition")->set_value(0.7f);
    EXPECT_NEAR(pivot.trans_x, 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(pivot.find_child("xposition")->get_value(), 0.7f);
    pivot.find_child("yposition")->set_value(0.3f);
    EXPECT_NEAR(pivot.trans_y, 0.2f, 1e-6);

    owner_->links.clear();
    // The base class's set_value changes the child without forwarding to the pivot, so the two
    // disagree until publishing writes 0.5 + 0.2 back into the child.
    pivot.find_child("xposition")->qvl_widget::set_value(0);
    pivot.publish_position();
    EXPECT_FLOAT_EQ(pivot.find_child("xposition")->get_value(), 0.7f);
    EXPECT_NEAR(pivot.trans_x, 0.5f, 1e-6) << "publishing does not call back";
    ASSERT_EQ(owner_->links.size(), 1u);
    EXPECT_EQ(owner_->links[0].state, qvl_link_pivot_published);
}

TEST_F(pivot_test, a_pivot_is_saved_and_loaded_with_scale_position_and_value)
{
    qvl_pivot& pivot = owner_->first;
    pivot.scale = 2;
    // 0.25 and 0.75 are exact in binary, so the loaded position can be compared without a
    // tolerance.
    pivot.set_position(0.25, 0.75);
    pivot.trans_z = 0.5f;
    pivot.set_value(1);
    TiXmlElement parent("Parent");
    pivot.save_xml(parent);
    qvl_pivot loaded;
    loaded.load_xml(parent.FirstChildElement("Pivot"), qvl_widgetregistry::instance()->new_load_offset());
    EXPECT_EQ(loaded.scale, 2);
    EXPECT_EQ(loaded.get_position(), wxRealPoint(0.25, 0.75));
    EXPECT_EQ(loaded.trans_z, 0.5f);
    EXPECT_EQ(loaded.get_value(), 1);
}

TEST(selectable_pivot, selecting_sets_the_drag_set_and_a_destroyed_member_empties_the_selection)
{
    qvl_test_gui(); // Shift is read from the display
    qvl_widgetregistry::create();
    {
        grid_point a;
        auto b = std::make_unique<grid_point>();
        grid_point::select(&a);
        grid_point::select(b.get());
        EXPECT_FALSE(grid_point::is_selected(&a)) << "without Shift a selection replaces the other";
        grid_point::select_list({qvl_ptr<grid_point>(&a), qvl_ptr<grid_point>(b.get())});
        EXPECT_EQ(grid_point::get_selected().size(), 2u);
        EXPECT_EQ(qvl_pivot::drag_set().size(), 2u);
        // The two sets react differently: the selection is emptied although the other pivot lives
        // on, while the drag set loses just the destroyed one.
        b.reset();
        EXPECT_TRUE(grid_point::get_selected().empty());
        EXPECT_EQ(qvl_pivot::drag_set(), (std::set<qvl_pivot*>{&a}));
    }
    qvl_widgetregistry::destroy();
}
