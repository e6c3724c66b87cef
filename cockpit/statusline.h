// Status message line: the table of 137 cockpit messages, the 16-bit StatusMessageId that
// selects one, ScreenIdSet by which the simulation's events set it, and the per-frame choice
// between events and warnings with their blinking and timing (ScreenStatusPick); beside them
// the re-fuel and re-arm transition and the distance-delayed blast sound. Owns
// StatusMessageTable, StatusLine and StatusWarnings. The overlays draw StatusLine.shownId.
#pragma once
#include <array>
#include <cstdint>

enum : int {
    STATUS_MESSAGES = 137,     // records 0..136, the low byte of an id
    STATUS_RECORD_BYTES = 42,
    STATUS_TEXT_CHARS = 40,    // bytes 1..40
    STATUS_CUE_BYTE = 33,      // a character of the text, read as the record's cue byte
    STATUS_FLAG_BYTE = 41,     // 1 for message 56, else 0
};
// Byte 0 of a record: bits 0-5 the display time in seconds (0 untimed), bits 6-7 the class
// (0 events and replies, 1 damage reports, 2 warnings).
enum : uint8_t { STATUS_TIME_MASK = 0x3F, STATUS_CLASS_SHIFT = 6 };
// "_" in a text is drawn as a blank (it blanks a word of a blinking message's off-phase).
using StatusMessageRecord = std::array<uint8_t, STATUS_RECORD_BYTES>;
extern const std::array<StatusMessageRecord, STATUS_MESSAGES> StatusMessageTable;

// StatusMessageId: the low byte is the record; the other high bits are carried and ignored.
enum : uint16_t {
    STATUS_BLINK = 0x8000,       // alternates with the next record (with STATUS_TIMED: nothing)
    STATUS_TIMED = 0x4000,       // cleared after the display time (blinking: then steady)
    STATUS_KEEP_TIMER = 0x2000,  // the running display time is not started again
};

struct StatusLineState {
    uint16_t setId;        // the id set by an event, a warning or its timer
    uint16_t shownId;      // what the line draws in this frame, 0 nothing
    uint16_t previousId;   // for the change test
    uint8_t timerStarted;
    uint8_t blinkOn;       // the phase: on shows the record
    uint8_t eventBit;      // set by ScreenIdSet: the set id stays over warnings
    uint8_t warningActive;
    int32_t stepDeadline;  // half-second clock of the next phase change
    int32_t endDeadline;   // whole-second clock + display time
    uint8_t displayTime;   // of the record of the set id
    uint8_t cueByte;
    uint8_t messageClass;
};
extern StatusLineState StatusLine;

// Warning inputs, written each frame by the radar warning (threat bits) and the flight model
// (aircraft bits).
enum : uint8_t {
    THREAT_HOSTILE = 0x04,
    THREAT_CRUISE_MISSILE = 0x08,
    THREAT_HEAT_MISSILE = 0x10,
    THREAT_RADAR_MISSILE = 0x20,
    THREAT_HEAT_SAM = 0x40,
    THREAT_RADAR_SAM = 0x80,
    AIRCRAFT_FUEL_LOW = 0x01,
    AIRCRAFT_FUEL_CRITICAL = 0x02,
    AIRCRAFT_FUEL_EXHAUSTED = 0x40,
    AIRCRAFT_STALL = 0x80,
};
struct StatusWarningInputs {
    uint8_t threatBits;
    uint8_t aircraftBits;
};
extern StatusWarningInputs StatusWarnings;

// The player aircraft's initialisation: the status state cleared.
void StatusLineReset(void);
// Sets the status id and the event bit; 0x2000 marks the timer as running, exactly 0x40 in the
// high byte as not started. ScreenIdSetC is the second entry of the same.
void ScreenIdSet(uint16_t id);
void ScreenIdSetC(uint16_t id);
// Once per frame from the world frame while flying: chooses and times the shown id.
void ScreenStatusPick(void);
// The re-arm and re-fuel transition after a carrier trap and a stop on an airfield: the
// re-armed radio call, READY ... RE-FUELED ... RE-ARMED, the player's objects in flight
// cleared, fuel and stores again from the mission.
void ScreenTransition(void);
// Schedules the distant-blast sound: level 131072 / distance (at most 127), volume level x
// intensity / 256, heard (4 - level / 32) / 2 half-seconds later.
void BlastSoundCueSet(int32_t intensity, int32_t distance);
// The record of an id's low byte, or null above 136.
const StatusMessageRecord *StatusRecordOf(uint16_t id);
