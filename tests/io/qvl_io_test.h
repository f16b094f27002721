#pragma once
// What the input device tests share: a temporary resources folder with its
// settings, a fresh widget registry, a device
// that records what it is asked to send out, a listener that records what a
// device dispatches, and mapping lines written as the IO dialog writes them.
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iomapline.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_timewarp.h"
#include "io/qvl_wallclock.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_iolistener.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The machine's local time zone (TZ) for the life of the object.
class qvl_time_zone {
public:
    explicit qvl_time_zone(const char* zone)
    {
        const char* previous = std::getenv("TZ");
        had_zone_ = previous != nullptr;
        previous_ = previous ? previous : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~qvl_time_zone()
    {
        if (had_zone_)
            setenv("TZ", previous_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    qvl_time_zone(const qvl_time_zone&) = delete;
    qvl_time_zone& operator=(const qvl_time_zone&) = delete;

private:
    bool had_zone_ = false;
    std::string previous_;
};

// Milliseconds since the epoch of a local date and time.
inline int64_t qvl_local_ms(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int millisecond = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&fields)) * 1000 + millisecond;
}

// One dispatched event: key pair, value, mode, source.
using qvl_io_record = std::tuple<int, int, float, int, int>;

class qvl_recording_listener : public qvl_iolistener {
public:
    bool on_io_event(int key_a, int key_b, qvl_iovalue value, int source) override
    {
        events.emplace_back(key_a, key_b, value.value, value.mode, source);
        return true;
    }
    // The key pairs in the order they came.
    std::vector<std::pair<int, int>> keys() const
    {
        std::vector<std::pair<int, int>> pairs;
        for (const qvl_io_record& event : events)
            pairs.emplace_back(std::get<0>(event), std::get<1>(event));
        return pairs;
    }
    std::vector<qvl_io_record> events;
};

// The MIDI device, whose values going out are recorded instead of sent.
class qvl_recording_midi : public qvl_iomidi {
public:
    bool send(int key_a, int key_b, float value) override
    {
        sent.emplace_back(key_a, key_b, value);
        return true;
    }
    std::vector<std::tuple<int, int, float>> sent;
};

// A mapping line as the IO dialog hands it over.
inline qvl_iomapline qvl_line(int key_a, int key_b, const char* receiver, int type = qvl_iomapline::set_at_once,
                              double delta = 0, double time = 0)
{
    qvl_iomapline line;
    line.key_a = key_a;
    line.key_b = key_b;
    line.receiver = receiver;
    line.type = type;
    line.delta = delta;
    line.time = time;
    return line;
}

// The lines as the children of one element.
inline TiXmlElement qvl_lines(const std::vector<qvl_iomapline>& lines)
{
    TiXmlElement element("unused_vehicle");
    for (const qvl_iomapline& line : lines)
        line.to_xml(element);
    return element;
}

class qvl_io_test : public qvl_registry_test {
protected:
    qvl_temp_resources resources_;
    qvl_use<qvl_settings> settings_;
    qvl_use<qvl_addressresolver> resolver_;
};

// The timer device of the object graph in Berlin, on a clock that the test
// sets, with a line on every event so that each of them is posted.
class qvl_timer_test : public qvl_io_test {
protected:
    void SetUp() override
    {
        qvl_io_test::SetUp();
        qvl_wallclock::set_clock([this] { return now_; });
    }
    void TearDown() override
    {
        qvl_timewarp::stop();
        the_timer_device = nullptr;
        timer_.reset();
        qvl_wallclock::set_clock({});
        qvl_io_test::TearDown();
    }

    // The device, made at the time.
    void start_at(int64_t time)
    {
        now_ = time;
        timer_ = std::make_unique<qvl_iotimer>();
        the_timer_device = timer_.get();
        std::vector<qvl_iomapline> lines;
        for (int event = 0; event < qvl_iotimer::event_count; ++event)
            lines.push_back(qvl_line(0, event, "/qvl/nothing"));
        timer_->replace_mapping(qvl_lines(lines));
        timer_->add_listener(&listener_);
    }

    // The events the timer dispatches in a frame step.
    std::vector<int> dispatched_events()
    {
        listener_.events.clear();
        timer_->process_pending();
        std::vector<int> events;
        for (const auto& key : listener_.keys())
            events.push_back(key.second);
        return events;
    }

    qvl_time_zone zone_{"Europe/Berlin"};
    int64_t now_ = 0;
    qvl_recording_listener listener_;
    std::unique_ptr<qvl_iotimer> timer_;
};
