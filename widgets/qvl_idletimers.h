#pragma once
// Widgets that armed their idle timer, by widget id, with the global clock at
// which they armed it. The registry forgets a widget's entry when the widget
// unregisters, so an entry never outlives its widget.
#include <cstdint>
#include <map>

class qvl_widgetregistry;

class qvl_idletimers {
public:
    static constexpr int64_t timeout_ms = 4000;

    void arm(uint32_t id, int64_t clock) { stamps_[id] = clock; }
    void forget(uint32_t id) { stamps_.erase(id); }
    bool armed(uint32_t id) const { return stamps_.count(id) != 0; }

    // Every widget whose stamp is more than the timeout old and which is not
    // under the pointer loses its entry and gets qvl_widget::on_idle_timeout.
    void run(int64_t clock, const qvl_widgetregistry& registry);

private:
    std::map<uint32_t, int64_t> stamps_;
};
