#pragma once
// Random pools of numbers, written as the user types them:
// "1,2,3,3x4,2-4,5x7-9" is a pool of 1, 2, 3, three times 4, one number from
// 2 to 4 and five numbers from 7 to 9. Each comma-separated item is an
// optional count followed by "x", then a number or a range "a-b". Items that
// do not read that way are skipped. Numbers are drawn with the C library's
// rand(), so a caller that seeds it gets the same draws again.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>

// The most numbers a pool holds; later items and repetitions are dropped.
inline constexpr size_t random_pool_capacity = 100000;

// One number of the pool, every entry equally likely; 0 for an empty pool.
// A range given the wrong way round ("5-2") counts as the range from 2 to 5;
// an item naming a number beyond 32 bits is skipped.
int32_t pick_value_from_spec(const wxString& spec);
