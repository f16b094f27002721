#pragma once
// One block of queued audio: 16-bit signed samples of one channel, as bytes.
#include <cstdint>
#include <vector>

struct qvl_audiochunk {
    std::vector<unsigned char> bytes;

    int64_t length() const { return static_cast<int64_t>(bytes.size()); }
};
