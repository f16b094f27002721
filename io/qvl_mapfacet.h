#pragma once
// One key on a device map picture: a widget bound to a key pair of an input
// device. It registers with the device for as long as it lives, so that the
// device tells it of every event of its key pair, and records the time and
// value of the last one. (The picture, the drawing and the clicks are the
// device map's.)
//
// Main thread only.
#include "widgets/qvl_widget.h"

#include <cstdint>

class qvl_iobase;

class qvl_mapfacet : public qvl_widget {
public:
    qvl_mapfacet(qvl_iobase& device, int key_a, int key_b);
    ~qvl_mapfacet() override;

    int get_type() const override { return qvl_kind_mapfacet; }

    // An event of the key pair was dispatched: the global clock and its value.
    void note_event(float value);
    // The device goes before the facet.
    void forget_device() { device_ = nullptr; }

    qvl_iobase* device() const { return device_; }
    int64_t last_event_time() const { return last_event_time_; }
    float last_value() const { return last_value_; }

private:
    qvl_iobase* device_;
    int key_a_;
    int key_b_;
    int64_t last_event_time_ = 0;
    float last_value_ = 0;
};
