/*
 * Tests a bounded memory of curve values keyed by parameter: what it finds, what it forgets when
 * one parameter too many comes, and how its table grows.
 */
#include "widgets/qvl_curve_memo.h"

#include <gtest/gtest.h>

TEST(curve_memo, remembers_values_until_cleared_or_full)
{
    qvl_curve_memo memo(100);
    for (int i = 0; i < 100; ++i)
        memo.remember(i * 0.01, i);
    double value = -1;
    ASSERT_TRUE(memo.find(0.37, value));
    EXPECT_EQ(value, 37);
    // Lies between the remembered 0.37 and 0.38: a parameter must match exactly, as nothing is
    // interpolated.
    EXPECT_FALSE(memo.find(0.375, value));
    memo.remember(0.37, 5);
    EXPECT_EQ(memo.size(), 100u) << "a parameter seen before is replaced";
    memo.remember(2.0, 7);
    EXPECT_EQ(memo.size(), 1u) << "one more than the capacity forgets the rest";
    EXPECT_FALSE(memo.find(0.37, value));
    ASSERT_TRUE(memo.find(2.0, value));
    memo.clear();
    EXPECT_TRUE(memo.empty());
    EXPECT_FALSE(memo.find(2.0, value));
}

// The table grows with the values held: a colour matrix's curve read at its
// 256 byte values takes a table for those, not one for the whole capacity.
TEST(curve_memo, grows_with_the_values_it_holds)
{
    const int capacity = 16384;
    qvl_curve_memo memo(capacity);
    EXPECT_EQ(memo.table_slots(), 0u);
    // Multiples of 1/256 up to this capacity are exact in a double, so dividing again gives the
    // same key.
    const auto all_found = [&](int count) {
        double value = 0;
        for (int i = 0; i < count; ++i) {
            if (!memo.find(i / 256.0, value) || value != i)
                return false;
        }
        return true;
    };
    for (int i = 0; i < 256; ++i)
        memo.remember(i / 256.0, i);
    EXPECT_TRUE(all_found(256));
    EXPECT_LE(memo.table_slots(), 512u);
    for (int i = 256; i < capacity; ++i)
        memo.remember(i / 256.0, i);
    EXPECT_TRUE(all_found(capacity)) << "the values stay through every growth";
    // Two slots per value at full capacity: 32768 for 16384.
    EXPECT_EQ(memo.table_slots(), 2u * capacity);
}
