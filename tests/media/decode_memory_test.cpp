// Pictures decoded on threads of their own take their turns for the memory
// the decodes take together: a decode that would pass the bound waits for
// those under way, one always decodes, and a picture closed meanwhile gives
// up its turn.
#include "core/qvl_decode_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int64_t most = qvl_decode_memory::decoding_bytes;
const auto a_while = std::chrono::milliseconds(200);

bool never()
{
    return false;
}

// A decode on a thread of its own, held until it is let go.
class decode_thread {
public:
    explicit decode_thread(int64_t bytes, std::atomic<bool>* given_up = nullptr)
        : thread_([this, bytes, given_up] {
              const qvl_decode_memory turn(bytes, [given_up] { return given_up && given_up->load(); });
              had_turn_ = turn.has_turn();
              done_waiting_ = true;
              while (!let_go_)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
          })
    {
    }
    ~decode_thread()
    {
        let_go_ = true;
        thread_.join();
    }
    decode_thread(const decode_thread&) = delete;
    decode_thread& operator=(const decode_thread&) = delete;

    bool done_waiting() const { return done_waiting_; }
    bool had_turn() const { return had_turn_; }
    void wait_for_turn() const
    {
        while (!done_waiting_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::atomic<bool> done_waiting_{false};
    std::atomic<bool> had_turn_{false};
    std::atomic<bool> let_go_{false};
    std::thread thread_;
};

} // namespace

TEST(decode_memory_threads, a_decode_that_would_pass_the_bound_waits_for_those_under_way)
{
    auto first = std::make_unique<qvl_decode_memory>(most / 2 + 1, never);
    ASSERT_TRUE(first->has_turn());
    {
        const qvl_decode_memory small(most / 4, never);
        EXPECT_TRUE(small.has_turn()) << "within the bound beside the first";
    }
    decode_thread second(most / 2 + 1);
    std::this_thread::sleep_for(a_while);
    EXPECT_FALSE(second.done_waiting()) << "both together would pass the bound";
    first.reset();
    second.wait_for_turn();
    EXPECT_TRUE(second.had_turn());
}

TEST(decode_memory_threads, one_decode_larger_than_the_bound_alone_has_its_turn)
{
    const qvl_decode_memory alone(most * 3, never);
    EXPECT_TRUE(alone.has_turn());
}

TEST(decode_memory_threads, a_picture_closed_while_its_decode_waits_gives_up_its_turn)
{
    const qvl_decode_memory under_way(most, never);
    std::atomic<bool> given_up{false};
    decode_thread waiting(most, &given_up);
    std::this_thread::sleep_for(a_while);
    EXPECT_FALSE(waiting.done_waiting());
    given_up = true;
    qvl_decode_memory::wake_waiting();
    waiting.wait_for_turn();
    EXPECT_FALSE(waiting.had_turn()) << "and took no memory";
}
