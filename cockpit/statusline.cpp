// Status message line: the message table (built at compile time from the texts below, each
// centred in 40 characters), ScreenIdSet, the per-frame pick of events and warnings with the
// blink and display-time rules and the warning cues, the re-arm transition and the distant
// blast cue. An id whose record lies past 136 shows nothing and counts an internal error.
#include "cockpit/statusline.h"

#include <string_view>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "mission/mission.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sound/sound.h"

namespace {

// Classes, by the colour the line draws them in.
enum : uint8_t { EVENT = 0 << STATUS_CLASS_SHIFT, DAMAGE = 1 << STATUS_CLASS_SHIFT, WARN = 2 << STATUS_CLASS_SHIFT };

struct StatusSource {
    uint8_t flags;  // display time | class
    std::string_view text;
};

// The messages by number. Pairs whose second member blanks a word with "_" are the on- and
// off-phase of a blinking message; the threat warnings are untimed, so they blink as long as
// the threat lasts.
constexpr StatusSource kSource[STATUS_MESSAGES] = {
    {0, ""},
    {0, ""},
    // 2-14: the counter to the manoeuvre an enemy flies, in two layouts.
    {EVENT | 4, "COUNTER: PURSUIT CURVE"},
    {EVENT | 4, "COUNTER: SPLIT-S EXTENSION"},
    {EVENT | 4, "COUNTER: VERTICAL HALF-LOOP"},
    {EVENT | 4, "COUNTER: SPLIT-S"},
    {EVENT | 4, "COUNTER: IMMELMANN TURN"},
    {EVENT | 4, "COUNTER: INSIDE LOOP"},
    {0, ""},
    {EVENT | 4, "- COUNTER: PURSUIT CURVE -"},
    {EVENT | 4, "- COUNTER: SPLIT-S EXTENSION -"},
    {EVENT | 4, "- COUNTER: VERTICAL HALF-LOOP -"},
    {EVENT | 4, "- COUNTER: SPLIT-S -"},
    {EVENT | 4, "- COUNTER: IMMELMANN TURN -"},
    {EVENT | 4, "- COUNTER: INSIDE LOOP -"},
    // 15-28: manoeuvre names, in two layouts.
    {EVENT | 4, "INSIDE LOOP"},
    {EVENT | 4, "IMMELMANN TURN"},
    {EVENT | 4, "AILERON ROLL"},
    {EVENT | 4, "SPLIT-S"},
    {EVENT | 4, "VERTICAL HALF-LOOP"},
    {EVENT | 4, "BREAK TURN"},
    {EVENT | 4, "BARREL ROLL"},
    {EVENT | 4, "- INSIDE LOOP -"},
    {EVENT | 4, "- IMMELMANN TURN -"},
    {EVENT | 4, "- AILERON ROLL -"},
    {EVENT | 4, "- SPLIT-S -"},
    {EVENT | 4, "- VERTICAL HALF-LOOP -"},
    {EVENT | 4, "- BREAK TURN -"},
    {EVENT | 4, "- BARREL ROLL -"},
    // 29-42: the signal for a manoeuvre, in two layouts.
    {EVENT | 4, "SIGNAL FOR INSIDE LOOP"},
    {EVENT | 4, "SIGNAL FOR IMMELMANN TURN"},
    {EVENT | 4, "SIGNAL FOR AILERON ROLL"},
    {EVENT | 4, "SIGNAL FOR SPLIT-S"},
    {EVENT | 4, "SIGNAL FOR VERTICAL HALF-LOOP"},
    {EVENT | 4, "SIGNAL FOR BREAK TURN"},
    {EVENT | 4, "SIGNAL FOR BARREL ROLL"},
    {EVENT | 4, "- SIGNAL FOR INSIDE LOOP -"},
    {EVENT | 4, "- SIGNAL FOR IMMELMANN TURN -"},
    {EVENT | 4, "- SIGNAL FOR AILERON ROLL -"},
    {EVENT | 4, "- SIGNAL FOR SPLIT-S -"},
    {EVENT | 4, "- SIGNAL FOR VERTICAL HALF-LOOP -"},
    {EVENT | 4, "- SIGNAL FOR BREAK TURN -"},
    {EVENT | 4, "- SIGNAL FOR BARREL ROLL -"},
    {EVENT | 4, "SIGNAL FOR NEXT MANEUVER"},
    {EVENT | 4, "SIGNAL TO BEGIN MANEUVER"},
    {EVENT | 4, "- SIGNAL FOR NEXT MANEUVER -"},
    {EVENT | 4, "- SIGNAL TO BEGIN MANEUVER -"},
    // 47-58: threats and failures.
    {WARN, "WARNING: RADAR-HOMING MISSILE"},
    {WARN, "WARNING: ____________ MISSILE"},
    {WARN, "WARNING: HEAT-SEEK MISSILE"},
    {WARN, "WARNING: _________ MISSILE"},
    {WARN, "WARNING: CRUISE MISSILE"},
    {WARN, "WARNING: ______ MISSILE"},
    {WARN, "WARNING: HOSTILE DETECTED"},
    {WARN, "WARNING: _______ DETECTED"},
    {DAMAGE | 5, "WARNING: STRUCTURAL DAMAGE"},
    {WARN | 6, "WARNING: ENGINE FAILURE"},
    {WARN | 6, "WARNING: ______ FAILURE"},
    {DAMAGE | 5, "WARNING: HYDRAULICS DAMAGED"},
    // 59-79: countermeasures, flight and fuel.
    {EVENT | 3, "CHAFF EXHAUSTED"},
    {EVENT | 3, "CHAFF DISPENSED"},
    {EVENT | 3, "FLARES EXHAUSTED"},
    {EVENT | 3, "IR FLARE FIRED"},
    {WARN | 4, "STALL"},
    {WARN | 3, "DANGER COLLISION"},
    {WARN, "ALERT: SAM-HEAT SEEKING"},
    {WARN, "ALERT: ________ SEEKING"},
    {WARN, "ALERT: SAM-RADAR GUIDED"},
    {WARN, "ALERT: _________ GUIDED"},
    {EVENT | 4, "READY TO LAUNCH"},
    {EVENT | 4, "READY FOR TAKEOFF"},
    {EVENT | 4, "STANDBY   RE-POSITION NOT READY"},
    {WARN | 3, "CRASH WARNING: _______"},
    {WARN | 3, "CRASH WARNING: PULL UP"},
    {EVENT | 3, "TOO LOW FOR SPLT-S"},
    {WARN, "FUEL LOW"},
    {WARN | 5, "DANGER: FUEL EXHAUSTED"},
    {WARN | 4, "-EJECT-  -EJECT-  -EJECT-"},
    {WARN, "WARNING: _________________"},
    {WARN, "WARNING: CRITICAL LOW FUEL"},
    // 80-98: events, cheats and modes.
    {EVENT | 4, "CONFIRMED ... TARGET DESTROYED"},
    {EVENT | 4, "READY ... RE-FUELED ... RE-ARMED"},
    {EVENT | 3, "IMMUNE TO ATTACK"},
    {EVENT | 3, "VULNERABLE TO ATTACK"},
    {EVENT | 3, "IMMUNE TO CRASHES"},
    {EVENT | 3, "VULNERABLE TO CRASHES"},
    {EVENT | 3, "IMMUNE TO COLLISIONS"},
    {EVENT | 3, "VULNERABLE TO COLLISIONS"},
    {EVENT | 3, "IMMUNE TO DAMAGE"},
    {EVENT | 3, "VULNERABLE TO DAMAGE"},
    {EVENT | 3, "UNLIMITED FUEL"},
    {EVENT | 3, "LIMITED FUEL"},
    {EVENT | 3, "WHEEL BRAKES INOPERABLE THIS SPEED"},
    {EVENT | 3, "WHEEL BRAKES INOPERABLE AIRBORNE"},
    {EVENT | 3, "SIDE BAY OPEN"},
    {EVENT | 3, "SIDE BAY CLOSED"},
    {WARN | 4, "HIGH ALTITUDE COMPRESSOR STALL"},
    {EVENT | 3, "LANDSCAPE TRAVERSAL MODE"},
    {EVENT | 3, "NORMAL TRAVERSAL MODE"},
    // 99-118: the wingman's replies.
    {EVENT | 4, "NEGATIVE WINGMAN"},
    {EVENT | 4, "COPY ... FORMING UP"},
    {EVENT | 4, "ALREADY IN FORMATION"},
    {EVENT | 4, "TRYING TO CATCH UP"},
    {EVENT | 4, "ROGER ... ENGAGING BANDIT"},
    {EVENT | 4, "ROGER ... STRIKING TARGET"},
    {EVENT | 4, "I'M ALREADY ON IT"},
    {EVENT | 4, "COPY THAT ... HOLDING HERE"},
    {EVENT | 4, "ALREADY HOLDING"},
    {EVENT | 4, "YOU'RE TARGETING ME"},
    {EVENT | 4, "YOU'RE NOT TARGETING ANYTHING"},
    {EVENT | 4, "TARGET HIT - RETURNING TO YOU"},
    {EVENT | 4, "I'VE BEEN HIT!"},
    {EVENT | 4, "BINGO ORDNANCE"},
    {EVENT | 4, "HEY, THAT'S A FRIENDLY!"},
    {EVENT | 4, "THAT TARGET IS ALREADY HIT"},
    {EVENT | 4, "THAT BANDIT IS ALREADY WAXED"},
    {EVENT | 4, "TARGET DESTROYED - RETURNING TO YOU"},
    {EVENT | 4, "BANDIT DESTROYED - RETURNING TO YOU"},
    {EVENT | 4, "I'VE DESTROYED THE TARGET"},
    {0, ""},
    // 120-135: damage reports.
    {DAMAGE | 5, "WARNING: LEFT ENGINE DAMAGED"},
    {DAMAGE | 5, "WARNING: RIGHT ENGINE DAMAGED"},
    {DAMAGE | 5, "WARNING: LEFT AILERON DAMAGED"},
    {DAMAGE | 5, "WARNING: RIGHT AILERON DAMAGED"},
    {DAMAGE | 5, "WARNING: RUDDERS DAMAGED"},
    {DAMAGE | 5, "WARNING: ELEVATORS DAMAGED"},
    {DAMAGE | 5, "WARNING: FRONT GEAR DAMAGED"},
    {DAMAGE | 5, "WARNING: LEFT GEAR DAMAGED"},
    {DAMAGE | 5, "WARNING: RIGHT GEAR DAMAGED"},
    {DAMAGE | 5, "WARNING: HYDRAULICS DAMAGED"},
    {DAMAGE | 5, "WARNING: FUEL LEAK"},
    {DAMAGE | 5, "WARNING: RADAR DAMAGED"},
    {DAMAGE | 5, "WARNING: CANNON DAMAGED"},
    {DAMAGE | 5, "WARNING: JAMMER DAMAGED"},
    {DAMAGE | 5, "WARNING: HOOK DAMAGED"},
    {DAMAGE | 5, "WARNING: AIRBRAKE DAMAGED"},
    {WARN | 3, "MISSFIRE"},
};

constexpr int ENGINE_FAILURE = 56;

// Each record: the flags, the text centred with blanks in 40 characters, the flag byte. A text
// longer than 40 characters or a display time past the class bits stops the build.
constexpr std::array<StatusMessageRecord, STATUS_MESSAGES> BuildTable()
{
    std::array<StatusMessageRecord, STATUS_MESSAGES> t{};
    for (int n = 0; n < STATUS_MESSAGES; n++) {
        const StatusSource &s = kSource[n];
        if (s.text.size() > (size_t)STATUS_TEXT_CHARS) throw "a status message is longer than 40 characters";
        if ((s.flags & STATUS_TIME_MASK) >= 16) throw "a display time of 16 or more changes the line's colour";
        StatusMessageRecord &r = t[(size_t)n];
        r[0] = s.flags;
        size_t pad = ((size_t)STATUS_TEXT_CHARS - s.text.size()) / 2;
        for (size_t i = 0; i < (size_t)STATUS_TEXT_CHARS; i++)
            r[1 + i] = (uint8_t)(i >= pad && i - pad < s.text.size() ? s.text[i - pad] : ' ');
        r[STATUS_FLAG_BYTE] = n == ENGINE_FAILURE ? 1 : 0;
    }
    return t;
}

}  // namespace

const std::array<StatusMessageRecord, STATUS_MESSAGES> StatusMessageTable = BuildTable();

StatusLineState StatusLine;
StatusWarningInputs StatusWarnings;

const StatusMessageRecord *StatusRecordOf(uint16_t id)
{
    unsigned n = id & 0xFF;
    return n < (unsigned)STATUS_MESSAGES ? &StatusMessageTable[n] : nullptr;
}

void StatusLineReset(void)
{
    StatusLine = StatusLineState{};
}

void ScreenIdSet(uint16_t id)
{
    StatusLine.setId = id;
    StatusLine.eventBit = 1;
    if (id & STATUS_KEEP_TIMER) StatusLine.timerStarted = 1;
    if ((id >> 8) == 0x40) StatusLine.timerStarted = 0;
}
void ScreenIdSetC(uint16_t id) { ScreenIdSet(id); }

// The warning the threat and aircraft bits call for, in their order of precedence.
static uint16_t WarningId(uint8_t threat, uint8_t aircraft)
{
    static const struct {
        bool aircraft;
        uint8_t bit;
        uint16_t id;
    } kOrder[] = {
        {false, THREAT_HEAT_MISSILE, 0x9031},    {false, THREAT_RADAR_MISSILE, 0x902F},
        {false, THREAT_HEAT_SAM, 0x9041},        {false, THREAT_RADAR_SAM, 0x9043},
        {true, AIRCRAFT_FUEL_EXHAUSTED, 0xC04C}, {true, AIRCRAFT_STALL, 0xC03F},
        {true, AIRCRAFT_FUEL_CRITICAL, 0x804E},  {false, THREAT_CRUISE_MISSILE, 0x9033},
        {false, THREAT_HOSTILE, 0x8035},         {true, AIRCRAFT_FUEL_LOW, 0x0C4B},
    };
    for (const auto &w : kOrder)
        if ((w.aircraft ? aircraft : threat) & w.bit) return w.id;
    return 0;
}

// The pilot is out of the aircraft, or on his way out.
static bool ViewedObjectEjecting(void)
{
    const MOBJ *v = g_viewCore.viewedObject;
    if (!v) return false;
    return ObjectCategoryOf(v) == OBJCAT_PILOT || (v->ejectionState >= 1 && v->ejectionState <= 5);
}

// The record of a newly chosen id: its display time, cue byte and class. A record past 136
// (also the next one a blinking id alternates with) counts an internal error, once, here.
static void RecordLoad(uint16_t id)
{
    StatusLineState &s = StatusLine;
    const StatusMessageRecord *r = StatusRecordOf(id);
    bool offPhaseMissing = (id & STATUS_BLINK) && !(id & STATUS_TIMED) && (id & 0xFF) + 1 >= STATUS_MESSAGES;
    if (!r || offPhaseMissing) DebugTrap();
    s.displayTime = r ? (uint8_t)((*r)[0] & STATUS_TIME_MASK) : 0;
    s.messageClass = r ? (uint8_t)((*r)[0] >> STATUS_CLASS_SHIFT) : 0;
    s.cueByte = r ? (*r)[STATUS_CUE_BYTE] : 0;
}

// What the line draws for an id: nothing for a record past the table.
static uint16_t Showable(uint16_t id) { return StatusRecordOf(id) ? id : 0; }

static bool EndPassed(void) { return StatusLine.displayTime && SimClock.simSeconds > StatusLine.endDeadline; }

// The display time starts at the first frame of the id (unless it kept a running timer).
static bool TimerStart(void)
{
    StatusLineState &s = StatusLine;
    if (s.timerStarted) return false;
    s.timerStarted = 1;
    s.endDeadline = SimClock.simSeconds + s.displayTime;
    return true;
}

// Blinking: the phase changes once per half second (held on while the flow holds the
// simulation); the record shows on the on-phase, the next record or nothing on the off-phase,
// and each phase that begins requests its warning cue. After the display time the id keeps
// only its record and stops blinking.
static void BlinkStep(void)
{
    StatusLineState &s = StatusLine;
    uint16_t id = s.setId;
    int change = 0;  // 1 the on-phase begins, -1 the off-phase
    if (TimerStart()) {
        s.blinkOn = 1;
        s.stepDeadline = SimClock.halves + 1;
        change = 1;
    } else if (SimPaused) {
        s.blinkOn = 1;
        s.stepDeadline = SimClock.halves + 1;
    } else if (SimClock.halves >= s.stepDeadline) {
        s.blinkOn ^= 1;
        s.stepDeadline = SimClock.halves + 1;
        change = s.blinkOn ? 1 : -1;
    }
    if (change && s.cueByte) {
        if (change > 0) ToneCue04();
        else ToneCue08();
    }
    if (s.blinkOn) {
        s.shownId = Showable(id);
        if (EndPassed()) {
            s.setId = s.previousId = (uint16_t)(id & 0xFF);
            s.shownId = Showable(s.setId);
            s.timerStarted = 0;
            s.eventBit = 0;
            StatusWarnings.aircraftBits = 0;
        }
    } else if (id & STATUS_TIMED) {
        s.shownId = 0;
    } else {
        unsigned next = (id & 0xFF) + 1;
        s.shownId = next < (unsigned)STATUS_MESSAGES ? (uint16_t)((id & 0xFF00) | next) : 0;
    }
}

void ScreenStatusPick(void)
{
    StatusLineState &s = StatusLine;
    StatusWarningInputs &w = StatusWarnings;
    if (ViewedObjectEjecting()) w.threatBits = 0;

    uint16_t chosen;
    if (s.eventBit) {
        chosen = s.setId;
        if (chosen == 0) s.eventBit = 0;
    } else if (!w.threatBits && !w.aircraftBits) {
        const MOBJ *player = SimObjectSlot(0);
        chosen = player && (player->Flags2 & FLAGS2_HIT_ALERT) ? 0xD040 : 0;
        s.warningActive = 0;
    } else {
        s.warningActive = 1;
        chosen = WarningId(w.threatBits, w.aircraftBits);
        if (chosen == 0x9033 || chosen == 0x8035) s.warningActive = 0;
    }

    if ((chosen & 0xFF) != (s.previousId & 0xFF)) {
        s.setId = s.shownId = s.previousId = chosen;
        if (!(chosen & STATUS_KEEP_TIMER)) s.timerStarted = 0;
        RecordLoad(chosen);
    }

    uint16_t id = s.setId;
    if (id & STATUS_BLINK) {
        BlinkStep();
    } else if (id & STATUS_TIMED) {
        TimerStart();
        s.shownId = Showable(id);
        if (EndPassed()) {
            s.setId = s.shownId = 0;
            s.timerStarted = 0;
            s.eventBit = 0;
        }
    } else {
        s.shownId = Showable(id);
    }
}

void ScreenTransition(void)
{
    RearmedCallArm(2);
    ScreenIdSet(0x4051);
    ObjectSlotsClearFree();
    MissionResetPlayerFuel();
    MissionLoadPlayerStores();
}

void BlastSoundCueSet(int32_t intensity, int32_t distance)
{
    int32_t level = distance <= 0 ? 127 : 131072 / distance;
    if (level > 127) level = 127;
    BlastCue.level = (uint8_t)level;
    int32_t volume = level * intensity / 256;
    BlastCue.volume = (uint8_t)(volume < 0 ? 0 : volume > 255 ? 255 : volume);
    BlastCue.startHalves = SimClock.halves + (4 - level / 32) / 2;
    BlastCue.pending = 1;
}
