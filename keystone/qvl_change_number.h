#pragma once
// A number that no other change of this run took: what the keystone
// layout's key holds in place of a part that is slow to print (a DMX
// grabber's fixture, a patch's copy), taken again at every change of that
// part. Main thread only.
#include <cstdint>

inline int64_t qvl_new_change_number()
{
    static int64_t last = 0;
    return ++last;
}
