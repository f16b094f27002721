/*
 * Checks the pointer that widgets use for each other: it registers with its target, is emptied
 * when the target dies, and throws a text when used empty. pointer_count shows how many are
 * registered at a widget, strong_count the ownership that the registry holds. A new pointer needs
 * a target with an owner. The tests make, copy and drop pointers and compare these counts, at the
 * end from several threads at once.
 */
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_ptr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

class ptr_test : public qvl_registry_test {
};

// A widget reached through a virtual base, as buttons and layers are.
class virtual_base_widget : public virtual qvl_widget {
public:
    int get_type() const override { return qvl_kind_layer; }
};

// An object with a pointer base that nothing owns.
struct unowned : qvl_ptrbase {
};

} // namespace

TEST_F(ptr_test, null_and_empty_ptrs_touch_nothing)
{
    qvl_test_widget widget;
    qvl_ptr<qvl_widget> null_pointer(nullptr);
    EXPECT_FALSE(null_pointer);
    qvl_ptr<qvl_widget> copy(null_pointer);
    qvl_ptr<qvl_widget> assigned(&widget);
    assigned = null_pointer;
    EXPECT_FALSE(copy);
    EXPECT_FALSE(assigned);
    EXPECT_EQ(widget.pointer_count(), 0u);
    // A second release of an empty pointer has to be harmless too.
    assigned.release();
    assigned.release();
    EXPECT_EQ(thrown_text([&] { null_pointer->get_id(); }), "Null pointer");
    EXPECT_EQ(thrown_text([&] { (void)*copy; }), "Null pointer");
}

TEST_F(ptr_test, copies_and_assignments_register_once_each)
{
    qvl_test_widget widget;
    qvl_ptr<qvl_widget> first(&widget);
    qvl_ptr<qvl_widget> second(first);
    qvl_ptr<qvl_widget> third;
    third = second;
    EXPECT_EQ(widget.pointer_count(), 3u);
    // Self-assignment must neither register again nor drop the target, so count and target stay
    // the same.
    third = third;
    EXPECT_EQ(widget.pointer_count(), 3u);
    EXPECT_EQ(third.get(), &widget);
    second.release();
    EXPECT_EQ(widget.pointer_count(), 2u);
    // The pointers come and go without touching the strong count, which stays at the registry's
    // one.
    EXPECT_EQ(widget.strong_count(), 1);
}

TEST_F(ptr_test, destroying_a_widget_empties_every_ptr_to_it)
{
    qvl_test_widget holder;
    auto doomed = std::make_unique<qvl_test_widget>();
    const qvl_ptr<qvl_widget> pointer(doomed.get());
    // The containers hold copies of their own, and the map a pointer of another type; each must be
    // reached when the widget dies.
    std::vector<qvl_ptr<qvl_widget>> list{pointer, pointer};
    std::map<int, qvl_ptr<qvl_test_widget>> table{{1, qvl_ptr<qvl_test_widget>(doomed.get())}};
    holder.link_to(pointer, 7);
    holder.add_child("child", pointer);
    EXPECT_EQ(doomed->get_parent().get(), &holder);

    doomed.reset();

    EXPECT_FALSE(pointer);
    EXPECT_FALSE(list[0]);
    EXPECT_FALSE(list[1]);
    EXPECT_FALSE(table[1]);
    EXPECT_FALSE(holder.get_link_target());
    // The child's slot can still be asked for after its widget has died, but the pointer in it is
    // empty.
    EXPECT_FALSE(holder.get_child(0));
    EXPECT_EQ(thrown_text([&] { pointer->get_value(); }), "Null pointer");
    EXPECT_EQ(thrown_text([&] { table[1]->get_value(); }), "Null pointer");
    EXPECT_EQ(holder.pointer_count(), 0u); // the child's pointer to its parent went with it
}

TEST_F(ptr_test, making_a_ptr_to_an_object_without_owner_throws)
{
    unowned object;
    EXPECT_EQ(thrown_text([&] { qvl_ptr<unowned> pointer(&object); }), "No strong pointer yet");
    // The failed construction leaves no registration behind.
    EXPECT_EQ(object.pointer_count(), 0u);

    qvl_test_widget widget;
    const qvl_ptr<qvl_widget> before(&widget);
    qvl_widgetregistry::destroy(); // the registry drops the ownership of what is left
    EXPECT_FALSE(before);
    EXPECT_EQ(widget.strong_count(), 0);
    EXPECT_EQ(thrown_text([&] { qvl_ptr<qvl_widget> after(&widget); }), "No strong pointer yet");
    // A registry exists again before the widget goes out of scope and before TearDown destroys it.
    qvl_widgetregistry::create();
}

TEST_F(ptr_test, ptrs_through_a_virtual_base_share_the_widgets_base)
{
    virtual_base_widget widget;
    const qvl_ptr<virtual_base_widget> derived(&widget);
    const qvl_ptr<qvl_widget> base(derived);
    // A virtual base can lie at another address than the object that contains it, so the
    // compiler's conversion gives the address that the other two pointers must agree with.
    const qvl_ptr<qvl_widget> direct(static_cast<qvl_widget*>(&widget));
    EXPECT_EQ(widget.pointer_count(), 3u);
    EXPECT_TRUE(base == derived);
    EXPECT_EQ(base.get(), direct.get());
}

TEST_F(ptr_test, ptrs_serve_as_keys_of_ordered_sets)
{
    qvl_test_widget a;
    qvl_test_widget b;
    // Both pointers to the first widget count as the same key, so three entries become two; a
    // pointer made afresh finds the second widget.
    std::set<qvl_ptr<qvl_widget>> keys{qvl_ptr<qvl_widget>(&a), qvl_ptr<qvl_widget>(&b),
                                       qvl_ptr<qvl_widget>(&a)};
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.count(qvl_ptr<qvl_widget>(&b)), 1u);
}

TEST_F(ptr_test, ptrs_to_one_widget_are_made_and_released_on_several_threads)
{
    qvl_test_widget widget;
    const qvl_ptr<qvl_widget> shared(&widget);
    std::vector<std::thread> threads;
    // Each round registers two pointers and drops them again, 40000 registrations in all on one
    // widget. A lost update would show as a final count other than the one of the shared pointer.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 5000; ++i) {
                qvl_ptr<qvl_widget> copy(shared);
                qvl_ptr<qvl_widget> another;
                another = copy;
            }
        });
    }
    // The threads use the shared pointer by reference, so they must end before it goes out of
    // scope, and before the count is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(widget.pointer_count(), 1u);
}
