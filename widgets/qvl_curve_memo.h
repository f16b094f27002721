#pragma once
// The values of a curve remembered per curve parameter (the exact double):
// a fixed table of open addressing, emptied at once by starting a new
// generation, so that forgetting everything costs nothing however often the
// curve changes. It holds at most `capacity` values; remembering one more
// forgets all the others first. The table is made by the first value
// remembered and grows with the values held, up to twice the capacity: a
// curve that is never drawn or played takes no room for it, one read at a
// few hundred points (a colour matrix's gains) little.
#include <cstddef>
#include <cstdint>
#include <vector>

class qvl_curve_memo {
public:
    explicit qvl_curve_memo(size_t capacity);

    // False when the parameter is not remembered.
    bool find(double t, double& value) const;
    void remember(double t, double value);
    void clear();
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The slots of the table now.
    size_t table_slots() const { return slots_.size(); }

private:
    struct slot {
        double t = 0;
        double value = 0;
        uint32_t generation = 0;
    };

    size_t index_of(double t) const;
    size_t slot_of(double t) const;
    void grow();

    std::vector<slot> slots_;
    size_t capacity_;
    size_t count_ = 0;
    // Slots of an older generation are free.
    uint32_t generation_ = 1;
};
