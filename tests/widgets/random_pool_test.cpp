/*
 * Checks how a pool text of numbers, ranges and counts such as 3x4 becomes one random pick. Items
 * that do not read cleanly are skipped, and a pool with nothing left gives 0. The picks come from
 * std::rand, so the tests seed it to get repeatable draws.
 */
#include "widgets/qvl_random_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

TEST(random_pool, items_that_do_not_read_as_counts_and_ranges_are_skipped)
{
    const struct {
        const char* pool;
        int32_t result;
    } cases[] = {
        {"", 0},           {"2x", 0},      {"x3", 0}, {"1-2-3", 0}, {"2x3x4", 0}, {"3 ", 0},
        {"a", 0},          {"-5", 0},      {"5-", 5}, {" +7", 7},   {"4-4", 4},   {"2x", 0},
        {",,2x,x3,9,", 9}, {"3x4,1-2-3", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        std::srand(7);
        EXPECT_EQ(pick_value_from_spec(c.pool), c.result);
    }
}

TEST(random_pool, a_single_number_draws_no_random_number)
{
    std::srand(3);
    const int first = std::rand();
    // The same seed must give the same next number, which it would not if the pick had drawn one.
    std::srand(3);
    EXPECT_EQ(pick_value_from_spec("4-4"), 4);
    EXPECT_EQ(std::rand(), first);
}

TEST(random_pool, every_entry_of_the_pool_is_equally_likely)
{
    // 1, 2, 3, three times 4, one of 2..4 and five of 7..9: twelve entries.
    const std::map<int32_t, double> expected{{1, 1.0 / 12}, {2, 1.0 / 12 + 1.0 / 36}, {3, 1.0 / 12 + 1.0 / 36},
                                             {4, 3.0 / 12 + 1.0 / 36}, {7, 5.0 / 36}, {8, 5.0 / 36},
                                             {9, 5.0 / 36}};
    const int draws = 12000;
    std::map<int32_t, int> seen;
    std::srand(5);
    for (int i = 0; i < draws; ++i)
        ++seen[pick_value_from_spec("1,2,3,3x4,2-4,5x7-9")];
    // The size is compared first because looking up a missing number below would insert it.
    EXPECT_EQ(seen.size(), expected.size());
    for (const auto& [number, share] : expected) {
        SCOPED_TRACE(number);
        EXPECT_NEAR(seen[number] / static_cast<double>(draws), share, share * 0.05);
    }
}

TEST(random_pool, a_reversed_range_draws_inside_it)
{
    std::srand(1);
    std::map<int32_t, int> seen;
    for (int i = 0; i < 200; ++i) {
        ++seen[pick_value_from_spec("5-4")];
        // Adding 100 keeps the second range apart from the first, as both contain 4 and 5: two
        // numbers and four make six.
        ++seen[pick_value_from_spec("5-2") + 100];
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_GT(seen[4], 0);
    EXPECT_GT(seen[5], 0);
    for (int32_t n = 102; n <= 105; ++n)
        EXPECT_GT(seen[n], 0) << n;
}

TEST(random_pool, a_huge_count_is_capped)
{
    EXPECT_EQ(pick_value_from_spec("1000000000x1"), 1);
    EXPECT_EQ(pick_value_from_spec("1000000000x1,2"), 1) << "later items beyond the capacity are dropped";
}

TEST(random_pool, items_with_numbers_beyond_32_bits_are_skipped)
{
    const struct {
        const char* pool;
        int32_t result;
    } cases[] = {
        {"3000000000-3000000001", 0}, {"2147483648", 0},         {"2147483647", 2147483647},
        {"2147483646-2147483648", 0}, {"1,3000000000", 1},       {"2x4294967297", 0},
        {"3x2147483647", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        std::srand(7);
        EXPECT_EQ(pick_value_from_spec(c.pool), c.result);
    }
}
