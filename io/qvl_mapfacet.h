#pragma once
// One key on a device map picture: a widget bound to a key pair of an input
// device. It registers with the device for as long as it lives, so that the
// device tells it of every event of its key pair. It lights up for a second
// after each event, shows the level, knob or fader position of its key and
// previews of what the key drives, plays its key when clicked or dragged, and
// binds its key to a widget dropped on it by writing a mapping line.
//
// Main thread only.
#include "io/qvl_iofacetpreview.h"
#include "widgets/qvl_widget.h"

#include <cstdint>
#include <vector>

class qvl_iobase;

class qvl_mapfacet : public qvl_widget {
public:
    // The device a picture shows.
    enum facet_kind : int { kind_keyboard = 0, kind_midi = 1, kind_dmx = 2 };
    // How a facet draws and whether a click plays its key.
    enum facet_style : int {
        style_pad = 0,
        style_level = 1,
        style_knob = 2,
        style_fader = 3,
        style_white_key = 4,
        style_black_key = 5,
    };

    qvl_mapfacet(qvl_iobase& device, int kind, int style, int key_a, int key_b);
    ~qvl_mapfacet() override;

    int get_type() const override { return qvl_kind_mapfacet; }
    void on_mouse(qvl_mouseevent& event) override;
    void draw() override;

    // An event of the key pair was dispatched: the global clock and its value.
    void note_event(float value);
    // The device goes before the facet.
    void forget_device() { device_ = nullptr; }
    // Appends a line from the facet's key pair to the widget (its registry
    // name or receiver address) to the device's mapping set. Throws "Null
    // pointer" for an empty pointer.
    void bind_dropped_widget(const qvl_ptr<qvl_widget>& widget) override;

    qvl_iobase* device() const { return device_; }
    int kind() const { return kind_; }
    int style() const { return style_; }
    int key_a() const { return key_a_; }
    int key_b() const { return key_b_; }
    int64_t last_event_time() const { return last_event_time_; }
    float last_value() const { return last_value_; }

private:
    bool plays_on_click() const;
    void play(float value);
    void on_shift_release();
    // The drag position over the screen rectangle, 0..1 in thousandths.
    float drag_position(const qvl_mouseevent& event) const;

    float highlight() const;
    void draw_highlight();
    void draw_level();
    void draw_knob();
    void draw_fader();
    void draw_mapped_mark();
    void draw_previews();

    qvl_iobase* device_;
    int kind_;
    int style_;
    int key_a_;
    int key_b_;
    int64_t last_event_time_ = 0;
    int64_t hover_time_ = 0;
    float last_value_ = 0;
    std::vector<qvl_iofacetpreview> previews_;
};
