// Flight start and the running flight: the briefing and direct roads from the selection to
// the fade-in and the clock start, the ground-start wait, and FlowRunning with its death
// test, its hand-overs to the end states and its notices. Owns the notice deadlines, the
// briefing page and the landing-retry count.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/flowstate.h"  // BriefingPage

// Whole-second deadlines of the notices FlowRunning shows.
extern int32_t LaunchNoticeUntil;
extern int32_t OffRecordNoticeUntil;
extern int32_t RestartNoticeUntil;
extern int32_t HostNoticeUntil;
extern int32_t NoFlyUntil;
extern int32_t NetRestartNoticeUntil;
extern int32_t NetAloneNoticeUntil;
// Landing retries left in a numbered mission; game0a sets 1.
extern int8_t AfterDeathRetryCount;

// Ends the network game from the network's side (the too-few-players end): end request kind 2,
// five seconds on.
void RequestGameEndRemote(void);
// The running flight's reading of the network game's end deadlines (see flightstart.cpp).
void FlowNetEndDeadlines(void);
// The camera distance word back to 0x1b0.
void FlowCameraDistanceReset(void);

// Player object bits the flow tests (slot 0 of the object table).
enum : size_t {
    PLAYER_ACTIVE_BYTE = 0, PLAYER_FLAGS1 = 1, PLAYER_FLAGS2 = 2, PLAYER_FLAGS3 = 3,
    PLAYER_SURFACE = 4, PLAYER_FLAGS5 = 5, PLAYER_VSPEED = 0x148, PLAYER_EJECTION = 0x1a6,
    PLAYER_AIRCRAFT_TYPE = 0xac, PLAYER_LIVES = 0x7fe,
};
enum : uint8_t {
    PLAYER_BIT_ACTIVE = 0x40,
    SURFACE_DECK = 0x01, SURFACE_RUNWAY = 0x04, SURFACE_CATAPULT = 0x08,
};
