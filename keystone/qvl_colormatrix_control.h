#pragma once
// Turns the RGBA pixels a grabber reads from the output into the levels it
// sends to lights: a common brightness curve and one curve per colour shape
// each value (gain 2 x curve, so the initial flat curves at 0.5 are
// neutral; alpha is not shaped), and every value rises and falls no faster
// than a full range per "Damp Up" or "Damp Down" milliseconds of the global
// clock, so that LED fixtures fade instead of flickering. Its panel shows one
// page at a time, chosen in its drop-down: a damping time or a curve.
// Element "ColorMatrixControl".
//
// Main thread only.
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_splinecontrol.h"
#include "widgets/qvl_widget.h"

#include <array>
#include <cstdint>
#include <vector>

class qvl_colormatrix_control : public qvl_widget {
public:
    // Pages of the drop-down, in its order.
    enum page : int { page_damp_up = 0, page_damp_down, page_brightness, page_red, page_green, page_blue };
    // The curves and their gain tables.
    enum curve : size_t { curve_rgb = 0, curve_red, curve_green, curve_blue, curve_count };
    static constexpr int fastest_damping = 10;
    static constexpr int slowest_damping = 50000;
    static constexpr int damping_step = 100;
    static constexpr int start_damping = 1000;
    static constexpr int byte_values = 256;

    qvl_colormatrix_control();
    ~qvl_colormatrix_control() override = default;

    int get_type() const override { return qvl_kind_colormatrix_control; }
    // Its parts take the mouse themselves.
    void on_mouse(qvl_mouseevent&) override {}
    // The box, the drop-down and to its right the chosen page.
    void draw() override;
    // A curve's edit (state 10) makes the gains be computed again.
    void on_linked_value(const qvl_linkmessage& message) override;
    // Appends "ColorMatrixControl": damp_up, damp_down and the four curves.
    void save_xml(TiXmlElement& parent) override;
    // Reads a "ColorMatrixControl" element itself: damping limited to
    // 10..50000, absent parts unchanged.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;

    // Every value starts at 0 again, for width x height pixels; the clock
    // starts now.
    void set_size(int32_t width, int32_t height);
    // Moves the state towards the shaped bytes (width x height x 4 of them)
    // by the time since the last run; a clock set back counts as no time.
    void apply(const uint8_t* bytes);
    // The state as bytes: min(255, state x 256).
    void write_back(uint8_t* bytes) const;

    qvl_intcontrol& damp_up() { return damp_up_control; }
    qvl_intcontrol& damp_down() { return damp_down_control; }
    qvl_splinecontrol& curve_control(curve which) { return curves[which]; }
    qvl_choice2& page_choice() { return pages; }

private:
    void fill_gains();
    void forget_gains() { gains_known = false; }
    void draw_page();

    qvl_choice2 pages;
    std::array<qvl_splinecontrol, curve_count> curves;
    qvl_intcontrol damp_up_control{false, false};
    qvl_intcontrol damp_down_control{false, false};
    int32_t width = 0;
    int32_t height = 0;
    std::vector<double> state;
    // The state as bytes, as apply left it.
    std::vector<uint8_t> state_bytes;
    int64_t last_time = 0;
    // The shaped value of each byte value in each channel (R, G, B, A; the
    // gain of a curve is 2 x the curve there), computed at the first run
    // after an edit.
    static constexpr size_t channel_count = 4;
    std::array<std::array<double, byte_values>, channel_count> targets{};
    bool gains_known = false;
};
