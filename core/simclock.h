// Simulator clock: the frame's real-time clock that ignores stalls, the simulation time that
// stops while paused and runs faster under time acceleration, the time of day, the derived
// counters, and the smoothed frame factor with the frame-rate meter. Owns SimClock. The
// per-frame update lives in app/ (it reaches the input and flow layers); everything here
// only reads and writes the record.
#pragma once
#include <cstdint>

#include "core/clockfactor.h"

enum : int64_t {
    CLOCK_US_PER_DAY = 86400000000LL,
    CLOCK_STALL_MS = 500,         // a frame delta this long or longer is dropped
    CLOCK_STALL_FRAMES = 10,      // frames of recovery after a stall
    CLOCK_TENTH_US = 100000,
};

struct SimClockState {
    uint32_t tickNow;           // platform milliseconds of this and the last update
    uint32_t tickPrevious;
    // The real-time clock is kept in 64 bits from start to end: a 32-bit microsecond count
    // wraps after about 71 minutes, and the wrap offset could not follow a second wrap.
    uint64_t elapsedMs;         // sum of frame deltas below the stall limit
    uint64_t elapsedUs;         // elapsedMs x 1000
    double clockUs;             // the real-time clock of the frame
    double lastClockUs;         // of the previous update; 0.0 = none yet
    double frameDeltaUs;        // simulation time added this frame
    double simTimeUs;           // simulation time
    double timeOfDayUs;         // 0 .. CLOCK_US_PER_DAY
    int32_t timeOfDaySeconds;
    int64_t simTimeUsInt;       // simTimeUs as an integer (64 bits: 32 wrap after 35 minutes)
    int32_t simTimeMs;
    int32_t tenths, fifths, halves;
    int32_t simSeconds;         // drives once-a-second work
    int32_t ticks60;            // 60 Hz ticks of sim time
    int32_t tickCounters60[3];  // each advanced once per 60 Hz tick
    int32_t stampBaseMs;        // set by the replay code
    int32_t stampMs;
    int32_t stamp60ths;
    int32_t tenthCount;         // advances at most once per 100,000 us of sim time
    int64_t tenthThreshold;
    int32_t realSeconds;        // whole seconds of clockUs
    int32_t lastSimSecondSeen;  // of the second-counter step
    int32_t secondCounters[2];  // advanced on each new sim second (replay and flow read them)
    int8_t stallCountdown;      // frames left of the after-stall recovery
    uint8_t onceASecond[2];     // set on each new sim second; their consumers clear them
    int32_t flightSeconds;      // sim seconds while the flight runs
    double frameFactor;         // smoothed 15 x frame seconds; 1.0 at load
    int32_t inverseFrameFactor16;
    int32_t framesPerSecond100; // measured over windows of at least 0.5 s
    uint16_t hours, minutes, seconds, totalMinutes;
    int32_t pageDeadline;       // ClockTimeoutIn4's last result
    int32_t cueDeadline;        // ClockTimeoutIn's last result
    // Frame-rate meter
    double meterFrames;
    double meterWindowStart;
    double meterLastClock;
    // Angle constant of the degree conversions: 2^32 x 28,800 / 129,600,000.
    int32_t angleConstant;
    uint8_t keyOptionCopy;      // the keyboard-set option byte as the simulation sees it
    int32_t measuredSpeed;
};
extern SimClockState SimClock;

// Puts the whole record in its load state (frame factor 1.0, threshold 100,000).
void SimClockInit(void);
// Flight start: zeroes the sim-time integers and counters; the threshold back to 100,000.
void SimClockReset(void);
// Time of day = seconds x 1,000,000.
void SimClockSetSeconds(int32_t seconds);
// Once per frame: the frame factor (float and 16.16) and frames per second.
void FrameRateMeter(void);
// Deadlines: halves + 4, halves + n, and *out = sim seconds + n.
int32_t ClockTimeoutIn4(void);
int32_t ClockTimeoutIn(int32_t n);
void ClockSecondsPlus(int32_t *out, int32_t n);
// Splits the time of day into hours, minutes, seconds and total minutes.
void SplitClockHms(void);
