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
