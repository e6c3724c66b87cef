// Game-flow values the subsystems read and the flow writes: the flow's key, whether and what
// kind of flight is under way, the free-flight start, and the network and mission loading
// bytes. The flow's own state machine is app/gameflow.h.
#pragma once
#include <cstdint>

extern uint8_t FlowMode;            // 1 while a flight is under way
extern uint16_t FlightKind;         // 0 none, 2 free flight, 11..135 mission, 12 after menus
extern uint8_t FlowStartMode;       // free-flight start: 1 ground, 2 (or 3) air
extern int8_t FlowKey;              // last key for the flow and the menus; -1 none
extern uint8_t LookingForHost;
extern uint8_t MissionLoaded;       // 1 once mission data is loaded
// Page of the mission briefing, 0..4 (outside numbered missions a frame countdown); the
// text-screen engine shows this sub-screen of an "M" library entry and lowers it when the
// entry has fewer.
extern int8_t BriefingPage;
// The mission header's option word, copied at every mission start; the flag the briefing's
// list page reads, set at every mission start.
extern uint16_t MissionOptionWord;
extern uint8_t BriefingListFlag;

// Key codes the flow reads.
enum : int8_t {
    FLOW_KEY_NONE = -1, FLOW_KEY_ESC = 1, FLOW_KEY_R = 0x13, FLOW_KEY_Y = 0x15,
    FLOW_KEY_ENTER = 0x1c, FLOW_KEY_N = 0x31, FLOW_KEY_PAD5 = 0x4c,
};

// The start-of-flight wait (the flow sets it while the flight waits for Enter; the keys end
// it), the flight's started flag (set when that wait ends in a mission) and the game mode (0
// the flow's own flight, 2 free flight, 3 and 4 the network modes). No flow step writes them yet.
extern uint8_t StartWaitFlag;
extern uint8_t FlightStartedFlag;
// The network's key deadline (whole seconds of the clock, 0 none): while the network is up and
// it lies ahead, keypad 9 and keypad 3 do nothing and Esc only clears it. The chat sets it
// whenever it shows its lines (they page with the same two keys).
extern int32_t NetworkKeyDeadline;
extern uint8_t GameMode;
// Set by the scoreboard on the host when its own player has no lives left. The flow decides
// the player's death from the player's object and does not read it yet.
extern uint8_t DeadPlayerRequest;
