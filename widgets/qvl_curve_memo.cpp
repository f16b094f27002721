#include "widgets/qvl_curve_memo.h"

#include <algorithm>
#include <cstring>

namespace {

// The first table made; it doubles whenever it would be more than half full.
const size_t first_table_size = 64;

// Twice the capacity, rounded up to a power of two, keeps the probes short.
size_t table_size(size_t capacity)
{
    size_t size = 1;
    while (size < 2 * capacity)
        size *= 2;
    return size;
}

} // namespace

qvl_curve_memo::qvl_curve_memo(size_t capacity) : capacity_(capacity)
{
}

size_t qvl_curve_memo::index_of(double t) const
{
    uint64_t bits = 0;
    std::memcpy(&bits, &t, sizeof bits);
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 33;
    return static_cast<size_t>(bits) & (slots_.size() - 1);
}

// The slot that holds the parameter, or the free slot where it goes; the
// table is never full.
size_t qvl_curve_memo::slot_of(double t) const
{
    size_t i = index_of(t);
    while (slots_[i].generation == generation_ && slots_[i].t != t)
        i = (i + 1) & (slots_.size() - 1);
    return i;
}

bool qvl_curve_memo::find(double t, double& value) const
{
    if (slots_.empty())
        return false;
    const slot& s = slots_[slot_of(t)];
    if (s.generation != generation_)
        return false;
    value = s.value;
    return true;
}

void qvl_curve_memo::remember(double t, double value)
{
    if (!slots_.empty()) {
        slot& s = slots_[slot_of(t)];
        if (s.generation == generation_) {
            s.value = value;
            return;
        }
    }
    if (count_ >= capacity_)
        clear();
    else if (2 * (count_ + 1) > slots_.size())
        grow();
    slots_[slot_of(t)] = {t, value, generation_};
    ++count_;
}

// A table of twice the slots (the first one at first) with the values of
// this generation in it.
void qvl_curve_memo::grow()
{
    const size_t size = slots_.empty() ? std::min(first_table_size, table_size(capacity_)) : 2 * slots_.size();
    std::vector<slot> kept(size);
    kept.swap(slots_);
    for (const slot& s : kept) {
        if (s.generation == generation_)
            slots_[slot_of(s.t)] = s;
    }
}

void qvl_curve_memo::clear()
{
    count_ = 0;
    if (++generation_ == 0) {
        // After 2^32 generations every slot is marked free again by hand.
        for (slot& s : slots_)
            s.generation = 0;
        generation_ = 1;
    }
}
