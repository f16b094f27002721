#include "widgets/qvl_curve_memo.h"

#include <cstring>

namespace {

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

bool qvl_curve_memo::find(double t, double& value) const
{
    if (slots_.empty())
        return false;
    for (size_t i = index_of(t);; i = (i + 1) & (slots_.size() - 1)) {
        const slot& s = slots_[i];
        if (s.generation != generation_)
            return false;
        if (s.t == t) {
            value = s.value;
            return true;
        }
    }
}

void qvl_curve_memo::remember(double t, double value)
{
    if (slots_.empty())
        slots_.resize(table_size(capacity_));
    size_t i = index_of(t);
    for (; slots_[i].generation == generation_; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i].t == t) {
            slots_[i].value = value;
            return;
        }
    }
    if (count_ >= capacity_) {
        clear();
        i = index_of(t);
    }
    slots_[i] = {t, value, generation_};
    ++count_;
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
