#pragma once
// One transition of a normalised widget value along a curve over time. A
// caller starts it at the global clock; the owning widget reads the value at
// the global clock every frame until the transition reaches its end time,
// after which the type is 0 (idle) again.
//
// Curve types (p progress 0..1, s start value, k parameter, e = k):
//   0 idle                  1 holds s, ends on target    2 holds s, ends on 1 - target
//   3 linear s..e           4 s..e along p^(1/gamma)     5 s..e along p^gamma
//   6 s + k*p, held in 0..1 7 s + k*p, wrapped into 0..1 8 ping-pong by k per start
//   9 linear plus up to 0.1 of noise                     10 noise in 0..1, ends on k
// While running the value is clamped to 0..1; the end value is returned as is.
// A running transition counts only the clock's steps forwards: a clock set
// back (a time master's clock request) holds it where it was, where reading
// the new clock would send it back to its start; a clock set ahead counts
// as time that passed.

class qvl_animvalue {
public:
    // Starts a transition at start_time (global clock, ms) lasting duration
    // ms. Starts in a row with the same duration and parameter count as a run
    // of repeats, so type 8 carries its ping-pong on from where it ended.
    void start(int type, double start_time, double start_value, double target, double duration,
               double parameter);

    // The value at the current global clock; ends the transition (type 0)
    // once the clock has reached its end time.
    double value();

    int type() const { return type_; }
    double end_value() const { return end_value_; }

private:
    void hold_where_the_clock_went_back(double clock);
    double end_value_by_type() const;
    double running_value(double progress) const;
    double ping_pong(double progress) const;
    static double system_gamma();
    static double noise();

    double start_value_ = 0;
    double start_time_ = 0;
    double target_ = 0;
    double parameter_ = 0;
    double duration_ = 0;
    int type_ = 0;
    int repeat_count_ = 0;
    double repeat_base_ = 0;
    double last_parameter_ = 0;
    double last_duration_ = 0;
    double end_time_ = 0;
    double end_value_ = 0;
    // The clock at the last read (or the start).
    double seen_ = 0;
};
