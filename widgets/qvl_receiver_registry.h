#pragma once
// The process-wide set of receivers of one kind of windowing event, reached
// through acquire and release. The main canvas hands every mouse event to it
// before its own handling, and every receiver gets a copy of its own.
// Entering, leaving and dispatch happen on the main thread.
#include "core/qvl_singleton.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

template <class T>
class qvl_eventreceiver;

template <class T>
class qvl_receiver_registry : public qvl_singleton<qvl_receiver_registry<T>> {
public:
    void enter(qvl_eventreceiver<T>* receiver) { receivers_.emplace(receiver, ++entries_); }
    // A receiver that is not entered is left alone.
    void leave(qvl_eventreceiver<T>* receiver) { receivers_.erase(receiver); }
    bool contains(qvl_eventreceiver<T>* receiver) const { return receivers_.count(receiver) != 0; }
    std::size_t size() const { return receivers_.size(); }

    // Calls every receiver with its own copy of the event, in ascending
    // address order. A receiver may create or destroy receivers while it
    // handles its copy: those that left before their turn are skipped, those
    // that entered (even at the address of one that left) wait for the next
    // event.
    void dispatch(const T& event)
    {
        const std::vector<std::pair<qvl_eventreceiver<T>*, uint64_t>> turn(receivers_.begin(),
                                                                            receivers_.end());
        for (const auto& [receiver, entry] : turn) {
            const auto still = receivers_.find(receiver);
            if (still != receivers_.end() && still->second == entry)
                receiver->receive(event);
        }
    }

private:
    friend class qvl_singleton<qvl_receiver_registry<T>>;
    qvl_receiver_registry() = default;
    ~qvl_receiver_registry() = default;

    // Each receiver with the serial number of its entry.
    std::map<qvl_eventreceiver<T>*, uint64_t> receivers_;
    uint64_t entries_ = 0;
};
