// Force-feedback events over the platform's stick effects: the strength scaling by the force
// level, the event table with its log lines, the stick force and the timed list.
#include "sound/forcefb.h"

#include <algorithm>

#include "core/debuglog.h"
#include "core/inputstate.h"
#include "core/settingsrec.h"
#include "platform/plffb.h"

ForceFeedbackState g_forceFeedback;

// The event lines' log category.
constexpr uint32_t LOG_FORCE_FEEDBACK = 0x40000;

void ForceFeedbackStart(void)
{
    SimLog(LOG_STARTSTOP, "Checking force feedback configuration\n");
    SimLog(LOG_STARTSTOP, "Starting up force feedback\n");
    PlESContinueAll();
    g_forceFeedback.enabled = 1;
}

void ForceFeedbackStop(void)
{
    if (g_forceFeedback.enabled) SimLog(LOG_STARTSTOP, "Shutting down force feedback\n");
    PlESPauseAll();
    g_forceFeedback.enabled = 0;
}

int32_t FFStrengthScale(int32_t s, int32_t max, int32_t level, int shift)
{
    // A negative strength would shift into a negative step: it counts as none.
    int32_t v = std::min(std::max(s, 0), max);
    int32_t q = v >> shift;
    int32_t r;
    if (level <= 0) r = 2 * v;
    else if (level == 1) r = v;
    else if (level == 2) r = v - q;
    else if (level == 3) r = v - 2 * q;
    else r = 0;
    return std::min(r, max);
}

int32_t FFStrength(int32_t s)
{
    return FFStrengthScale(s, 100, g_settingsRecord.forceLevel, 2);
}

static bool FFOn(void)
{
    return g_forceFeedback.enabled != 0;
}

// --- reflex jolts and vibration ----------------------------------------------------------------

static void FFArmedJolt(int32_t strength, const char *what)
{
    int32_t s = FFStrength(strength);
    SimLog(LOG_FORCE_FEEDBACK, "ButtonReflexJolt(0, %i, 0, 2500) - armed %s\n", s, what);
    if (FFOn()) PlESButtonReflexJolt(0, s, 0, 2.5);
}

void FFArmedJoltSW(void) { FFArmedJolt(100, "SW"); }
void FFArmedJoltAM(void) { FFArmedJolt(100, "AM"); }
void FFArmedJoltMAV(void) { FFArmedJolt(100, "MAV"); }
void FFArmedJoltBomb(void) { FFArmedJolt(50, "bomb"); }

void FFButtonJoltStop(void)
{
    if (FFOn()) PlESButtonReflexJoltStop(0);
}

static void FFYVibration(int32_t startLevel, int32_t level, int32_t frequency)
{
    if (FFOn()) PlESYVibration(FFStrength(startLevel), FFStrength(level), frequency);
}

void FFGunVibration(void) { FFYVibration(40, 40, 15); }
void FFLaunchVibration(void) { FFYVibration(0, 50, 20); }

void FFGunVibrationStop(void)
{
    if (FFOn()) PlESYVibrationStop();
}

int FFLaunchVibrationStop(void)
{
    FFGunVibrationStop();
    return 0;
}

// --- jolts -------------------------------------------------------------------------------------

// The log line prints the scaled strength; its text is the event's own, whatever the jolt's
// direction and length.
static void FFJolt(int32_t strength, int32_t direction, double seconds, const char *line)
{
    int32_t s = FFStrength(strength);
    SimLog(LOG_FORCE_FEEDBACK, line, s);
    if (FFOn()) PlESJolt(s, direction, seconds);
}

void FFJoltGun(int32_t s) { FFJolt(s, 0, 0.15, "Jolt(%i, 0, 150) - GP\n"); }
void FFJoltMissileHit(void) { FFJolt(100, 0, 0.75, "Jolt(%i, 0, 150) - Hit by missile\n"); }
void FFJoltGearDoors(void) { FFJolt(80, 180, 0.05, "Jolt(%i, 180, 50) - Gear doors\n"); }
void FFJoltWheelsHit(void) { FFJolt(100, 0, 0.08, "Jolt(%i, 0, 80) - Wheels hit srf\n"); }

// --- buffeting and the stick force -------------------------------------------------------------

void FFBuffetLevel(int32_t s)
{
    if (FFOn()) PlESBuffeting(FFStrength(s));
}

void FFBuffetLevelA(int32_t s) { FFBuffetLevel(s); }
void FFBuffetStart(void) { FFBuffetLevel(45); }

void FFBuffetStop(void)
{
    if (FFOn()) PlESBuffetingStop();
}

void FFStickForce(int32_t s, int32_t direction)
{
    if (!FFOn()) return;
    int32_t v = FFStrength(s);
    int16_t stick = JoyControls.pitch;
    if ((stick >= 1 && direction == 0) || (stick < 0 && direction == 180)) v = 0;
    g_forceFeedback.stickForce = direction == 0 ? -v : v;
    PlESVectorForce(v, direction);
}

// --- the timed list ----------------------------------------------------------------------------

static int FFTimedLaunchVibrationStop(FFTimedEntry *) { return FFLaunchVibrationStop(); }

static int FFTimedBuffetStop(FFTimedEntry *)
{
    FFBuffetStop();
    return 0;
}

static int FFTimedBuffet(FFTimedEntry *entry)
{
    FFBuffetLevel(entry->active);
    return 0;
}

FFTimedEntry FFTimedList[FF_TIMED_ENTRIES + 1] = {
    {0, FFTimedLaunchVibrationStop},
    {0, FFTimedBuffetStop},
    {0, FFTimedBuffet},
    {-1, nullptr},
};

void FFTimedArm(int entry, int32_t word)
{
    // -1 is the end mark: an entry armed with it would cut the list short.
    if (entry >= 0 && entry < FF_TIMED_ENTRIES && word != -1) FFTimedList[entry].active = word;
}

void ForceFeedbackTimedRun(void)
{
    if (!FFOn()) return;
    for (FFTimedEntry *e = FFTimedList; e->active != -1; ++e)
        if (e->active && e->routine(e) == 0) e->active = 0;
}
