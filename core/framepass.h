// The frame's pass clock: the time of each pass of a frame (simulation, world, scene passes,
// 2D and cockpit, present, and the rest), summed over the frames while a measuring program
// has set its time source. While none is set a mark is one test of a pointer, so the frame
// routine keeps its marks in every build.
#pragma once
#include <cstdint>

enum FramePass : int {
    FRAME_PASS_OTHER = 0,    // clock, input, game flow, view and mode checks
    FRAME_PASS_SIM = 1,      // the simulation block and the projectiles' hits
    FRAME_PASS_WORLD = 2,    // scenery streaming: the regions' takeover and the gaming area
    FRAME_PASS_SCENE = 3,    // sky, far scene, terrain, objects, effects, projectiles
    FRAME_PASS_2D = 4,       // the cockpit panel, HUD, instruments, tint and overlays
    FRAME_PASS_PRESENT = 5,  // the scene's end and the present
    FRAME_PASSES = 6
};

struct FramePassClock {
    uint64_t (*now)(void);  // nanoseconds; null: the clock is off
    uint64_t last;          // the time of the last mark
    uint64_t ns[FRAME_PASSES];
};
extern FramePassClock g_framePassClock;

// The time since the last mark goes to `pass`.
inline void FramePassMark(int pass)
{
    FramePassClock &c = g_framePassClock;
    if (!c.now) return;
    const uint64_t t = c.now();
    c.ns[pass] += t - c.last;
    c.last = t;
}
