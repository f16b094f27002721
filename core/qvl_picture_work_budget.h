#pragma once
// The picture work of one frame step on the main thread: uploads of pictures
// and new textures of a picture's size, counted in the bytes they touch
// against qvl_picture_reader::frame_step_picture_bytes. New work that does
// not fit waits for a later frame step (what it was to show stays black, as
// while a picture loads); the first new work of a step is always admitted,
// so that every picture within the bounds shows in time, except in a step
// right after one that held the main thread long (a patch of many clips
// played), as the two steps would hold it together: such a step starts
// small work only, unless as many steps as most_waiting_steps did so before
// it. Before the first step (outside the frame loop) all work is admitted.
// Main thread only.
#include <cstdint>

class qvl_picture_work_budget {
public:
    // A step that held the main thread for this long of its processor time
    // lets the next one start small picture work only: a texture for a pass
    // over a picture at the size bound takes up to 0.7 s to make.
    static constexpr int64_t long_step_ns = 250'000'000;
    // The work a step after a long one may start: a texture of 2048 x 2048
    // pixels, made in a few milliseconds.
    static constexpr int64_t bytes_after_long_step = int64_t(16) << 20;
    // The most steps in a row that wait so: a show whose every step is long
    // still shows its pictures.
    static constexpr int most_waiting_steps = 4;

    // A frame step begins (the media's frame update calls it).
    static void start_step();
    // Whether new work of the bytes may be done in this frame step; counts
    // it when it may.
    static bool admits(int64_t bytes);
    // Counts work that goes on in every frame step (a picture shown before
    // that is uploaded again), so that new work waits while it takes the
    // budget.
    static void count(int64_t bytes);

    // The layers of the programs that mix pictures (a track's mix of its
    // layers) built in one step: the shader compiler takes 0.1 to 0.2 s for
    // a track of eight layers on a loaded machine, so that a patch of
    // sixteen such tracks would hold the main thread for seconds at once.
    static constexpr int program_layers_a_step = 16;
    // The layers a step after a long one may build programs for.
    static constexpr int program_layers_after_long_step = 2;
    // Whether a program that mixes the layers may be built in this step: the
    // first of a step may (except right after a long step), more while all
    // built in the step mix at most program_layers_a_step (after a long
    // step, program_layers_after_long_step); counts them when it may.
    static bool admits_program(int layers);

    // The effect programs compiled and first drawn in one step, counted in
    // the processor time they took: the shader compiler and the renderer's
    // code for a program take 40 to 250 ms of the main thread each, so that
    // a patch of clips through effects not drawn before held a step for
    // seconds.
    static constexpr int64_t new_effect_programs_ns = 50'000'000;
    // The time a step after a long one may give them: one program.
    static constexpr int64_t new_effect_programs_after_long_step_ns = 1;
    // Whether an effect program may be compiled and first drawn in this
    // step: while those of the step took less than new_effect_programs_ns
    // (right after a long step, new_effect_programs_after_long_step_ns), so
    // the first of a step always.
    static bool admits_new_effect_program();
    // Counts the processor time a new effect program took.
    static void count_new_effect_program(int64_t ns);
};
