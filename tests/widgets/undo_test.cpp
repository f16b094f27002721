#include "tests/support/qvl_recorded_log.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_undoable.h"
#include "widgets/qvl_undolist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A widget whose state is one number, recorded on every change and stepped
// by its undo and redo.
class counter_widget : public qvl_test_widget, public qvl_undoable<int> {
public:
    int get_state() override { return state; }
    void set_state(int snapshot) override
    {
        if (throw_on_apply)
            throw throw_on_apply;
        ++applied;
        if (record_on_apply)
            change(snapshot);
        else
            state = snapshot;
    }
    void discard_state(int snapshot) override { discarded.push_back(snapshot); }
    void undo() override { step_back(); }
    void redo() override { step_forward(); }

    void change(int value)
    {
        state = value;
        push_state(qvl_ptr<qvl_widget>(this));
    }

    int state = 0;
    int applied = 0;
    std::vector<int> discarded;
    bool record_on_apply = false;
    const char* throw_on_apply = nullptr;
};

// The same with the history constructed before, and so destroyed after, the
// widget part.
class history_first_widget : public qvl_undoable<int>, public qvl_test_widget {
public:
    int get_state() override { return state; }
    void set_state(int snapshot) override { state = snapshot; }
    void undo() override { step_back(); }

    void change(int value)
    {
        state = value;
        push_state(qvl_ptr<qvl_widget>(this));
    }

    int state = 0;
};

// One line of a script over two widgets: 'a' or 'b' changes that widget to
// the value, 'u' is the menu's Undo, 'r' its Redo; then both states are as
// given.
struct script_step {
    char action;
    int value;
    int a;
    int b;
};

class undo_test : public qvl_registry_test {
protected:
    void TearDown() override
    {
        global_undo_set_suppressed(false);
        qvl_registry_test::TearDown();
    }

    static void run(counter_widget& a, counter_widget& b, const std::vector<script_step>& script)
    {
        for (size_t i = 0; i < script.size(); ++i) {
            const script_step& step = script[i];
            if (step.action == 'a')
                a.change(step.value);
            else if (step.action == 'b')
                b.change(step.value);
            else if (step.action == 'u')
                global_undo();
            else
                global_redo();
            EXPECT_EQ(a.state, step.a) << "step " << i << " (" << step.action << ")";
            EXPECT_EQ(b.state, step.b) << "step " << i << " (" << step.action << ")";
        }
    }

    // A widget records and dies; a new widget takes its id. Its first record
    // must only mark it, so the menu's Undo still reaches the older step of
    // the survivor.
    template <class dying_widget>
    void check_dead_id_is_not_seen()
    {
        counter_widget survivor;
        survivor.change(1);
        survivor.change(2);
        auto dying = std::make_unique<dying_widget>();
        const uint32_t dead_id = dying->get_id();
        dying->change(10);
        dying.reset();
        counter_widget successor;
        ASSERT_EQ(successor.get_id(), dead_id);
        successor.change(5);
        global_undo();
        EXPECT_EQ(survivor.state, 1);
        EXPECT_EQ(successor.applied, 0);
    }
};

} // namespace

TEST_F(undo_test, a_history_keeps_the_ten_newest_snapshots)
{
    counter_widget widget;
    for (int value = 1; value <= 12; ++value)
        widget.change(value);
    EXPECT_EQ(widget.discarded, (std::vector<int>{1, 2}));

    // Eleven steps were recorded, but only nine lead to an older snapshot;
    // the last two apply the oldest one again.
    for (int expected = 11; expected >= 3; --expected) {
        global_undo();
        EXPECT_EQ(widget.state, expected);
    }
    global_undo();
    global_undo();
    EXPECT_EQ(widget.state, 3);
    EXPECT_EQ(widget.applied, 11);
    global_undo(); // the list is used up
    EXPECT_EQ(widget.applied, 11);

    global_redo(); // the cursor stayed at the oldest snapshot
    EXPECT_EQ(widget.state, 4);
}

TEST_F(undo_test, the_undo_list_steps_back_across_widgets_in_global_order)
{
    counter_widget a;
    counter_widget b;
    run(a, b,
        {
            {'a', 1, 1, 0},  // the first records only mark the widgets
            {'b', 10, 1, 10},
            {'u', 0, 1, 10}, // nothing to undo yet
            {'a', 2, 2, 10},
            {'b', 20, 2, 20},
            {'a', 3, 3, 20},
            {'u', 0, 2, 20},
            {'u', 0, 2, 10},
            {'u', 0, 1, 10},
            {'u', 0, 1, 10}, // the list is used up
            {'r', 0, 2, 10},
            {'r', 0, 2, 20},
            {'r', 0, 3, 20},
            {'r', 0, 3, 20}, // nothing left to redo
            {'u', 0, 2, 20},
        });
}

TEST_F(undo_test, a_record_after_an_undo_cuts_off_the_undone_snapshots)
{
    counter_widget pivot;
    counter_widget other;
    run(pivot, other,
        {
            {'a', 1, 1, 0},
            {'a', 2, 2, 0},
            {'a', 3, 3, 0},
            {'u', 0, 2, 0},
            {'u', 0, 1, 0},
            {'r', 0, 2, 0},
            {'a', 4, 4, 0}, // history 4, 2, 1; the redo list is emptied
            {'r', 0, 4, 0},
            {'u', 0, 2, 0},
            {'u', 0, 1, 0},
            {'u', 0, 1, 0},
        });
    EXPECT_EQ(pivot.discarded, (std::vector<int>{3}));
}

TEST_F(undo_test, nothing_is_recorded_while_suppressed_or_while_a_snapshot_is_applied)
{
    counter_widget a;
    counter_widget b;
    b.record_on_apply = true; // its set_state goes through its recording setter
    run(a, b,
        {
            {'a', 1, 1, 0},
            {'a', 2, 2, 0},
            {'b', 10, 2, 10},
            {'b', 20, 2, 20},
            {'a', 3, 3, 20},
            {'u', 0, 2, 20},
        });
    global_undo_set_suppressed(true);
    a.change(7);
    global_undo_set_suppressed(false);
    EXPECT_TRUE(a.discarded.empty());
    run(a, b,
        {
            {'r', 0, 3, 20}, // the redo list and a's history are as before
            {'u', 0, 2, 20},
            {'u', 0, 2, 10},
            {'r', 0, 2, 20},
            {'u', 0, 2, 10},
            {'u', 0, 1, 10},
        });
    EXPECT_FALSE(global_undo_suppressed());
}

TEST_F(undo_test, entries_of_destroyed_widgets_are_skipped)
{
    counter_widget a;
    auto b = std::make_unique<counter_widget>();
    a.change(1);
    b->change(10);
    a.change(2);
    b->change(20);
    b->change(30);
    global_undo(); // b back to 20; its entry goes to the redo list
    EXPECT_EQ(b->state, 20);
    b.reset();

    global_redo(); // only b's entry was there: it goes, nothing else changes
    EXPECT_EQ(a.state, 2);
    global_undo(); // removes b's remaining entry and changes nothing else
    EXPECT_EQ(a.state, 2);
    EXPECT_EQ(a.applied, 0);
    global_undo();
    EXPECT_EQ(a.state, 1);
    global_undo();
    EXPECT_EQ(a.applied, 1);
    global_redo();
    EXPECT_EQ(a.state, 2);
}

TEST_F(undo_test, a_dead_widget_id_does_not_count_as_seen)
{
    check_dead_id_is_not_seen<counter_widget>();
    check_dead_id_is_not_seen<history_first_widget>();
}

TEST_F(undo_test, a_seen_widget_outlives_a_new_registry_without_harm)
{
    // Widgets that no top-level widget owns lose the registry at teardown
    // but may live on; a widget of the next registry with the same id is new.
    auto orphan = std::make_unique<counter_widget>();
    orphan->change(1);
    qvl_widgetregistry::destroy();
    qvl_widgetregistry::create();
    counter_widget successor;
    ASSERT_EQ(successor.get_id(), 0u);
    successor.change(5);
    global_undo(); // the orphan's mark does not make this record a step
    EXPECT_EQ(successor.applied, 0);
    orphan.reset(); // must not make the successor unseen
    successor.change(6);
    global_undo();
    EXPECT_EQ(successor.state, 5);
}

TEST_F(undo_test, a_step_that_throws_is_logged_and_leaves_recording_on)
{
    qvl_recorded_log log;
    counter_widget widget;
    widget.change(1);
    widget.change(2);
    widget.throw_on_apply = "Null pointer";
    EXPECT_NO_THROW(global_undo());
    EXPECT_FALSE(global_undo_suppressed());
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.texts().back().find("Null pointer"), std::string::npos);

    widget.throw_on_apply = nullptr;
    global_redo(); // the entry moved all the same
    EXPECT_EQ(widget.state, 2);
    EXPECT_EQ(widget.applied, 1);
}
