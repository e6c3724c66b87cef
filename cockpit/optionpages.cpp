// Option pages. Every chosen item of the pause menu that is not the flow's own arrives here by
// its action code; the settings it changes are mostly the bytes of their readers (the render
// options, the screen effects, the cheats, the HUD options, the settings record's sound levels
// and calibration), shown in the screens through one list of value fields. The numeric fields
// step while "+" or "-" is held; the calibration pages drive the input layer's steps through
// the hooks the application layer installs and draw the live markers of the stick test.
#include "cockpit/optionpages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/keycommand.h"
#include "cockpit/menus.h"
#include "cockpit/overlays.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/keylatches.h"
#include "core/mobjfields.h"
#include "core/netgamedata.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "gfx/g2dtarget.h"
#include "gfx/palentry.h"
#include "gfx/palette.h"
#include "gfx/renderopts.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "platform/plinput.h"
#include "render/lighting.h"
#include "sim/cheats.h"
#include "sim/flightstart.h"
#include "sim/mobj.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "world/airports.h"
#include "world/world.h"
#include "world/worlddata.h"

// The initialiser is positional: the values go to the record's members in their declared order, so
// reordering the record also means reordering this list.
WeatherSettingsRec WeatherSettings = {0, 0, 1, 30, 12, 3, 270, 15, 0, 20};
// All bytes start at zero except three. Brightness 11 is the last entry of kBrightness, AUTO, and
// slot -1 means no network game chosen, since the slots NetSetupAction stores are 0 to 3.
OptionBytesRec OptionBytes = [] {
    OptionBytesRec b{};
    b.hudBrightness = 11;
    b.groundTurbulence = 1;
    b.netGameSlot = -1;
    return b;
}();
// No field is being edited until NumberFieldBegin names one, so OptionEditStep returns at once.
NumberFieldState NumberField = {NUMBER_NONE, 0, 0, 0, 0, 0};

// Static storage starts with null hooks, which Call and Ask accept, so the pages can run before
// anything is installed.
static OptionInputHooks s_input;

// The table is copied, so the caller's need not outlive this call, and a null pointer takes the
// installed hooks out again.
void OptionInputHooksInstall(const OptionInputHooks *hooks) { s_input = hooks ? *hooks : OptionInputHooks{}; }

static void Call(void (*fn)(void))
{
    if (fn) fn();
}
// A missing hook answers 0, which the calibration steps read as "not accepted".
static int Ask(int (*fn)(void)) { return fn ? fn() : 0; }

// ---- Value fields ---------------------------------------------------------------------------

static const char kOffOn[] = "OFF\0 ON\0\xFF";
// In these lists the entry's position is the option's value, a NUL ends an entry and 0xFF ends the
// list. The entries of a list are padded to one width, so a new text fully covers the old one.
// Here value 0 reads ON: the bytes shown through this list are set when the feature is off.
static const char kOnOff[] = " ON\0OFF\0\xFF";
static const char kNoYes[] = " NO\0YES\0\xFF";
static const char kCover2[] = "  CLEAR  \0 OVERCAST\0\xFF";
static const char kCover4[] = "  CLEAR  \0SCATTERED\0 BROKEN  \0 OVERCAST\0\xFF";
static const char kGusts[] = " STEADY \0 GUSTY  \0\xFF";
// The literal is split before "100%" because an octal escape takes up to three digits: "\0100%"
// would be read as the character \010 followed by "0%".
static const char kBrightness[] =
    "  0%\0 10%\0 20%\0 30%\0 40%\0 50%\0 60%\0 70%\0 80%\0 90%\0" "100%\0AUTO\0\xFF";
static const char kClouds[] = " OFF  \0BASIC \0SMOOTH\0\xFF";
static const char kVisibility[] = "CLEAR\0 HAZY\0FOGGY\0\xFF";
static const char kLadder[] = "   OFF\0NORMAL\0  FINE\0\xFF";
static const char kTargeting[] = "All Signatures\0 Hostiles Only\0 NON-Hostiles \0\xFF";
static const char kAltimeter[] = " Mean-Sea-Lev \0Above-Grnd-Lev\0\xFF";
// A level counts downwards in loudness: 0 is FULL and 4 is OFF. Code that tests for silence
// compares with 4, and SoundLevelStep steps the other way round from the other options.
static const char kLevels[] = "FULL\0HIGH\0 MED\0 LOW\0 OFF\0\xFF";
static const char kEase[] = "  EASY   \0MODERATE \0REALISTIC\0\xFF";
static const char kCompression[] = " x1\0 x2\0 x3\0\xFF";

// The low byte of a 32-bit setting (the records are little-endian images): the option byte of
// a setting of a few values.
static uint8_t *Low(int32_t *v) { return reinterpret_cast<uint8_t *>(v); }

// Resolves the screen field to its byte offset in the built-in block once, so a redraw needs no
// lookup. A negative offset is kept as it is, and ScreenFieldsRedraw passes over such an entry.
static OptionField Field(uint8_t *option, ScreenFieldId id, const char *strings)
{
    return OptionField{option, reinterpret_cast<char *>(ScreenBuiltinBlock), strings, ScreenFieldLocate(id).offset};
}

// Room for the table, not its length: the entry count is checked against it at compile time, and
// ScreenFieldsRedraw uses it as the upper bound of its walk.
enum : int { OPTION_FIELD_COUNT = 50 };

// Builds the list on the first call and returns the same array afterwards. The entries hold
// pointers to the option bytes, so later changes of a setting show at the next redraw without
// rebuilding. The maximum given to the step functions must match the last entry of the strings
// named here.
const OptionField *OptionFieldsAll(void)
{
    // One more than the fields, for the closing entry.
    static OptionField list[OPTION_FIELD_COUNT + 1];
    static bool built = false;
    if (built) return list;
    SettingsRecord &s = g_settingsRecord;
    WeatherSettingsRec &w = WeatherSettings;
    const OptionField fields[] = {
        Field(reinterpret_cast<uint8_t *>(&w.highCover), SCREEN_FIELD_WEATHER_HIGH_COVER, kCover2),
        Field(reinterpret_cast<uint8_t *>(&w.middleCover), SCREEN_FIELD_WEATHER_MIDDLE_COVER, kCover2),
        Field(reinterpret_cast<uint8_t *>(&w.lowCover), SCREEN_FIELD_WEATHER_LOW_COVER, kCover4),
        Field(reinterpret_cast<uint8_t *>(&w.gusts), SCREEN_FIELD_WEATHER_GUSTS, kGusts),
        Field(Low(&g_simConfig.joystickEnable), SCREEN_FIELD_JOYSTICK, kOffOn),
        Field(Low(&g_simConfig.throttleEnable), SCREEN_FIELD_THROTTLE, kOffOn),
        Field(Low(&g_simConfig.rudderEnable), SCREEN_FIELD_RUDDER, kOffOn),
        Field(&OptionBytes.hudBrightness, SCREEN_FIELD_HUD_BRIGHTNESS, kBrightness),
        Field(&g_renderOptions.headMotion, SCREEN_FIELD_LOOK_INTO_TURN, kOffOn),
        Field(&g_renderOptions.headGEffects, SCREEN_FIELD_HEAD_G_EFFECTS, kOffOn),
        Field(&g_renderOptions.clouds, SCREEN_FIELD_CLOUDS, kClouds),
        Field(&g_screenEffects.blackOut, SCREEN_FIELD_BLACKOUT, kOffOn),
        Field(&g_screenEffects.redOut, SCREEN_FIELD_REDOUT, kOffOn),
        Field(&g_screenEffects.sunGlare, SCREEN_FIELD_SUN_WASH, kOffOn),
        Field(&g_renderOptions.visDistance, SCREEN_FIELD_VISIBILITY, kVisibility),
        Field(&g_hudOptions.attitudeLadder, SCREEN_FIELD_PITCH_LADDER, kLadder),
        Field(&g_renderOptions.virtualCockpitButton, SCREEN_FIELD_VIRTUAL_COCKPIT, kOnOff),
        Field(&g_hudOptions.autoRange, SCREEN_FIELD_RADAR_AUTO_RANGE, kOffOn),
        Field(&g_hudOptions.onScreenRadar, SCREEN_FIELD_ONSCREEN_RADAR, kOffOn),
        Field(&g_hudOptions.iffMode, SCREEN_FIELD_TARGETING_MODE, kTargeting),
        Field(&g_hudOptions.altimeter, SCREEN_FIELD_ALTIMETER_MODE, kAltimeter),
        Field(&OptionBytes.autopilot, SCREEN_FIELD_AUTOPILOT, kOffOn),
        Field(&OptionBytes.pullUpWarning, SCREEN_FIELD_PULL_UP_WARNING, kOnOff),
        Field(&OptionBytes.warningTones, SCREEN_FIELD_WARNING_TONES, kOffOn),
        Field(Low(&s.soundMode), SCREEN_FIELD_ALL_SOUNDS, kOffOn),
        Field(Low(&s.effectsLevel), SCREEN_FIELD_SOUND_EFFECTS, kLevels),
        Field(Low(&s.chatterLevel), SCREEN_FIELD_RADIO_CHATTER, kLevels),
        Field(Low(&s.warningsLevel), SCREEN_FIELD_WARNING_SIGNALS, kLevels),
        Field(Low(&s.voicesLevel), SCREEN_FIELD_VOICE_WARNINGS, kLevels),
        Field(Low(&s.engineLevel), SCREEN_FIELD_ENGINE_SOUND, kLevels),
        Field(Low(&s.musicLevel), SCREEN_FIELD_MUSIC, kLevels),
        Field(Low(&s.forceLevel), SCREEN_FIELD_FORCE_FEEDBACK, kLevels),
        Field(&g_cheatFlags.invulnerable, SCREEN_FIELD_INVULNERABLE, kNoYes),
        Field(&g_cheatFlags.noCrashes, SCREEN_FIELD_NO_GROUND_CRASHES, kNoYes),
        Field(&g_cheatFlags.noCollisions, SCREEN_FIELD_NO_COLLISIONS, kNoYes),
        Field(&g_cheatFlags.noDamage, SCREEN_FIELD_NO_SURFACE_DAMAGE, kNoYes),
        Field(&OptionBytes.landingEase, SCREEN_FIELD_LANDING_EASE, kEase),
        Field(&OptionBytes.gunAimingEase, SCREEN_FIELD_GUN_AIMING_EASE, kEase),
        Field(&OptionBytes.groundTurbulence, SCREEN_FIELD_GROUND_TURBULENCE, kOffOn),
        Field(&TimeAccelerationLevel, SCREEN_FIELD_TIME_COMPRESSION, kCompression),
    };
    static_assert(sizeof fields / sizeof fields[0] <= OPTION_FIELD_COUNT);
    int n = 0;
    for (const OptionField &f : fields) list[n++] = f;
    // The null option pointer is what ends the walk in ScreenFieldsRedraw.
    list[n] = OptionField{nullptr, nullptr, nullptr, -1};
    built = true;
    return list;
}

// Copies the text of each option's present value over its field in the built-in screen block. It
// only edits the block's text; a list that is null draws nothing.
void ScreenFieldsRedraw(const OptionField *list)
{
    for (int k = 0; list && list[k].option && k < OPTION_FIELD_COUNT; ++k) {
        const OptionField &f = list[k];
        if (f.offset < 0 || !f.base) continue;
        int value = *f.option;
        const char *s = f.strings;
        int i = 0;
        // Skips one string for each unit of the value. With kCover4 and value 2 it passes "  CLEAR
        // " and "SCATTERED", ten bytes each with their NUL, and stops at " BROKEN  ".
        while ((uint8_t)*s != 0xFF && i < value) {
            s += std::strlen(s) + 1;
            ++i;
        }
        if ((uint8_t)*s == 0xFF) {
            DebugTrap();  // a value past the list
            continue;
        }
        size_t n = std::strlen(s);
        // A text that would run past the end of the block is left out whole.
        if (f.offset + (int32_t)n > ScreenBuiltinBlockBytes) continue;
        // The NUL is not copied, because the field lies inside a longer screen line that must go
        // on after it.
        std::memcpy(f.base + f.offset, s, n);
    }
}

// ---- Stepping options -----------------------------------------------------------------------

int StepOptionValue(uint8_t *option, int maximum, int down)
{
    // A stored value beyond the maximum is pulled in before the step, so with a maximum of 3 a
    // stored 7 steps up to 0 and down to 2.
    int v = *option > maximum ? maximum : *option;
    // Both directions wrap around: below 0 comes the maximum, above the maximum comes 0.
    if (down) v = v <= 0 ? maximum : v - 1;
    else v = v >= maximum ? 0 : v + 1;
    *option = (uint8_t)v;
    return v;
}

static int ShiftHeld(void)
{
    const KeyModifierLatchState &l = KeyModifierLatches;
    // The latches cover shift as the key handler saw it; the direct reads of scan codes 0x2A and
    // 0x36, the left and right shift keys, cover a key that is down right now.
    return l.shiftLeft || l.shiftRight || KeyShiftPressLatch || PlKeyIsDown(0x2A) || PlKeyIsDown(0x36);
}

// Steps upwards, or downwards with shift held, and shows the new value at once.
void ScreenStepOption(uint8_t *option, int maximum)
{
    StepOptionValue(option, maximum, ShiftHeld());
    ScreenRefreshFields();
}
// The mirror of ScreenStepOption: downwards without shift. The sound levels use it, so that a
// plain choice goes from LOW (3) to MED (2), louder, and from FULL (0) round to OFF (4).
void ScreenToggleOption(uint8_t *option, int maximum)
{
    StepOptionValue(option, maximum, !ShiftHeld());
    ScreenRefreshFields();
}
// With a maximum of 1 both directions give the other value, so shift makes no difference to an
// on/off option.
void ScreenApplyOptions(uint8_t *option) { ScreenStepOption(option, 1); }

// ---- Numeric fields -------------------------------------------------------------------------

namespace {

// How one numeric field is limited, stepped and shown. The limits and steps are in the stored
// unit, not in the displayed one, which matters for the percent fields.
struct NumberRange {
    int low, high, digits, firstStep, lastStep;
    bool wrap;
    ScreenFieldId screen;
    bool zeros;    // leading zeros shown
    bool percent;  // shown as value x 100 / 256
};
// Indexed by NumberFieldId, so the rows must stay in that enum's order. The minutes row counts the
// minutes of the whole day, 0 to 1439, and is the one that wraps; stepping it past 59 therefore
// carries into the hour.
const NumberRange kNumbers[NUMBER_FIELD_COUNT] = {
    {0, 360, 3, 1, 2, false, SCREEN_FIELD_WEATHER_WIND_DIRECTION, false, false},
    {0, 140, 3, 1, 2, false, SCREEN_FIELD_WEATHER_WIND_SPEED, false, false},
    {2, 100, 3, 1, 2, false, SCREEN_FIELD_WEATHER_VISIBILITY, false, false},
    {21, 45, 2, 1, 2, false, SCREEN_FIELD_WEATHER_HIGH_LAYER, false, false},
    {7, 20, 2, 1, 2, false, SCREEN_FIELD_WEATHER_MIDDLE_LAYER, false, false},
    {1, 6, 2, 1, 2, false, SCREEN_FIELD_WEATHER_LOW_LAYER, false, false},
    {0, 23, 2, 1, 2, false, SCREEN_FIELD_TIME_HOURS, true, false},
    {0, 1439, 2, 1, 8, true, SCREEN_FIELD_TIME_HOURS, true, false},
    {10, 200, 3, 1, 3, false, SCREEN_FIELD_SENSITIVITY_X, false, true},
    {10, 200, 3, 1, 3, false, SCREEN_FIELD_SENSITIVITY_Y, false, true},
    {6, 400, 3, 1, 6, false, SCREEN_FIELD_DEAD_ZONE, false, true},
};

// A held key steps at once, waits HOLD_MS, then repeats every REPEAT_MS, while the step grows over
// RAMP_MS. FIRST_BLINK_MS is how long a newly chosen field blinks.
enum : uint32_t { HOLD_MS = 500, REPEAT_MS = 48, RAMP_MS = 3584, FIRST_BLINK_MS = 1000 };

// The time of day in minutes of the day, from the clock's seconds.
int DayMinutes(void) { return (int)((TimeOfDaySeconds / 60) % 1440); }

// Sets the time in both places that hold it, the time of day and the simulation clock, before the
// sky is shaded again. Seconds within the minute are dropped.
void DayMinutesApply(int minutes)
{
    int32_t seconds = (int32_t)minutes * 60;
    TimeOfDaySeconds = (uint32_t)seconds;
    SimClockSetSeconds(seconds);
    SkyFogColorByTime();  // the sky shading by hour
}

}  // namespace

// Reads a field in its stored unit. NumberFieldStep adds its steps to this value and hands the
// result to NumberFieldSet, so the two switches must agree on units.
int NumberFieldValue(NumberFieldId id)
{
    WeatherSettingsRec &w = WeatherSettings;
    SettingsAxis *a = g_settingsRecord.axes;
    switch (id) {
    case NUMBER_WIND_DIRECTION: return w.windDirection;
    case NUMBER_WIND_SPEED: return w.windSpeed;
    case NUMBER_VISIBILITY: return w.visibility;
    case NUMBER_HIGH_LAYER: return w.highLayer;
    case NUMBER_MIDDLE_LAYER: return w.middleLayer;
    case NUMBER_LOW_LAYER: return w.lowLayer;
    case NUMBER_TIME_HOURS: return DayMinutes() / 60;
    case NUMBER_TIME_MINUTES: return DayMinutes();
    case NUMBER_SENSITIVITY_X: return a[AXIS_STICK_X].sensitivity;
    case NUMBER_SENSITIVITY_Y: return a[AXIS_STICK_Y].sensitivity;
    // The X axis speaks for both: NumberFieldSet writes the same dead zone to both stick axes.
    case NUMBER_DEAD_ZONE: return a[AXIS_STICK_X].deadZone;
    default: return 0;
    }
}

// Stores without checking the range; NumberFieldStep has already limited or wrapped the value to
// its row of kNumbers.
static void NumberFieldSet(NumberFieldId id, int v)
{
    WeatherSettingsRec &w = WeatherSettings;
    SettingsAxis *a = g_settingsRecord.axes;
    switch (id) {
    case NUMBER_WIND_DIRECTION: w.windDirection = (uint16_t)v; break;
    case NUMBER_WIND_SPEED: w.windSpeed = (uint16_t)v; break;
    case NUMBER_VISIBILITY: w.visibility = (uint16_t)v; break;
    case NUMBER_HIGH_LAYER: w.highLayer = (uint16_t)v; break;
    case NUMBER_MIDDLE_LAYER: w.middleLayer = (uint16_t)v; break;
    case NUMBER_LOW_LAYER: w.lowLayer = (uint16_t)v; break;
    // The hour changes and the minutes stay: at 13:45 a new hour of 14 gives 14 * 60 + 45 = 885
    // minutes, that is 14:45.
    case NUMBER_TIME_HOURS: DayMinutesApply(v * 60 + DayMinutes() % 60); break;
    case NUMBER_TIME_MINUTES: DayMinutesApply(v); break;
    case NUMBER_SENSITIVITY_X: a[AXIS_STICK_X].sensitivity = v; break;
    case NUMBER_SENSITIVITY_Y: a[AXIS_STICK_Y].sensitivity = v; break;
    case NUMBER_DEAD_ZONE: a[AXIS_STICK_X].deadZone = a[AXIS_STICK_Y].deadZone = v; break;
    default: break;
    }
}

// Writes `value` right-aligned into `digits` characters (blanks for leading zeros unless
// `zeros`), or blanks when `blank`.
static void DigitsWrite(char *at, int room, int value, int digits, bool zeros, bool blank)
{
    // A field that is not found or is narrower than the number is left alone, so the characters
    // beside it are not overwritten.
    if (!at || digits > room) return;
    char text[16];
    // An empty string padded to the width gives the blanks.
    if (blank) std::snprintf(text, sizeof text, "%*s", digits, "");
    else if (zeros) std::snprintf(text, sizeof text, "%0*d", digits, value);
    else std::snprintf(text, sizeof text, "%*d", digits, value);
    int n = (int)std::strlen(text);
    // The width in the format is a minimum, so a large value can come out longer: 1000 in three
    // digits becomes "***" rather than a misleading part of the number.
    if (n > digits) std::memset(text, '*', (size_t)digits);  // does not fit
    std::memcpy(at, text + (n > digits ? 0 : n - digits), (size_t)digits);
}

static void NumberFieldDraw(NumberFieldId id, uint32_t nowMs)
{
    const NumberRange &s = kNumbers[id];
    // Bit 0x80 of the millisecond time changes every 128 ms, which gives the blink. Only the field
    // being edited blinks, and only until blinkUntil.
    bool blank = NumberField.field == id && nowMs < NumberField.blinkUntil && (nowMs & 0x80);
    int v = NumberFieldValue(id);
    int room = 0;
    char *at = ScreenFieldText(s.screen, &room);
    // Either time field draws the whole clock. When the hours are edited only they blink; when the
    // minutes are edited both parts do.
    if (id == NUMBER_TIME_HOURS || id == NUMBER_TIME_MINUTES) {
        int minutes = DayMinutes();
        DigitsWrite(at, room, minutes / 60, 2, true, blank);
        // room is filled in afresh here, for the minutes field.
        char *m = ScreenFieldText(SCREEN_FIELD_TIME_MINUTES, &room);
        DigitsWrite(m, room, minutes % 60, 2, true, blank && id == NUMBER_TIME_MINUTES);
        return;
    }
    // A stored 256 is 100 percent and the division cuts off: 200 shows as 78, and 11 and 12 both
    // show as 4, so a single step need not change the display.
    if (s.percent) v = v * 100 / 256;
    DigitsWrite(at, room, v, s.digits, s.zeros, blank);
}

// The minutes are passed over because drawing the hours writes both parts of the clock.
static void NumbersDraw(uint32_t nowMs)
{
    for (int i = 0; i < NUMBER_FIELD_COUNT; ++i)
        if (i != NUMBER_TIME_MINUTES) NumberFieldDraw((NumberFieldId)i, nowMs);
}

// Makes a field the edited one. From then on OptionEditStep feeds it the held key until some other
// key ends the editing. An id outside the table is ignored.
void NumberFieldBegin(NumberFieldId id, uint32_t nowMs)
{
    if (id <= NUMBER_NONE || id >= NUMBER_FIELD_COUNT) return;
    NumberField.field = id;
    NumberField.heldSince = nowMs;
    NumberField.nextRepeat = nowMs;
    NumberField.blinkUntil = nowMs + FIRST_BLINK_MS;
    // No direction yet, so the first "+" or "-" counts as a new hold and steps at once.
    NumberField.direction = 0;
    NumberField.redrawCountdown = 3;
    NumberFieldDraw(id, nowMs);
}

// The codes are keyboard scan codes: 0x0D and 0x4E are plus on the main block and the keypad, 0x0C
// and 0x4A are minus.
static int StepSign(int key)
{
    if (key == 0x0D || key == 0x4E) return 1;
    if (key == 0x0C || key == 0x4A) return -1;
    return 0;
}

// Advances the edited field to the time nowMs with the key held at that moment, 0 for none. It has
// to be called repeatedly while the editing lasts, since holding, repeating and releasing are all
// worked out from successive calls.
void NumberFieldStep(uint32_t nowMs, int key)
{
    if (NumberField.field <= NUMBER_NONE || NumberField.field >= NUMBER_FIELD_COUNT) return;
    NumberFieldId id = (NumberFieldId)NumberField.field;
    const NumberRange &s = kNumbers[id];
    int sign = StepSign(key);
    if (key != 0 && sign == 0) {  // another key: the editing ends
        // Cleared before the drawing, so that the number is drawn steadily and not left blank in
        // the middle of a blink.
        NumberField.field = NUMBER_NONE;
        NumberFieldDraw(id, nowMs);
        return;
    }
    if (sign == 0) {  // nothing held: the field waits
        // Forgetting the direction makes the next press a new hold, even of the same key.
        NumberField.direction = 0;
        NumberFieldDraw(id, nowMs);
        return;
    }
    int steps = 0;
    // Going straight from "+" to "-" also lands here, which restarts the delay and the growth of
    // the step.
    if (NumberField.direction != sign) {  // a new hold: the first step at once
        NumberField.direction = (int8_t)sign;
        NumberField.heldSince = nowMs;
        NumberField.nextRepeat = nowMs + HOLD_MS;
        steps = 1;
    }
    int v = NumberFieldValue(id);
    // Carries out every repeat that fell due since the last call, so the speed does not depend on
    // the frame rate. The signed difference still works when the millisecond counter wraps, and
    // the guard bounds the work after a long pause.
    for (int guard = 0; guard < 1000 && (steps > 0 || (int32_t)(nowMs - NumberField.nextRepeat) >= 0); ++guard) {
        // Each repeat is reckoned at the time it was due, not at nowMs, so late repeats get the
        // step size they would have had.
        uint32_t at = steps > 0 ? nowMs : NumberField.nextRepeat;
        if (steps > 0) steps = 0;
        else NumberField.nextRepeat += REPEAT_MS;
        // The growth starts counting only after the first HOLD_MS; before that it is 0 and the
        // step is firstStep.
        uint32_t ramp = at - NumberField.heldSince > HOLD_MS ? at - NumberField.heldSince - HOLD_MS : 0;
        // For the minutes, steps 1 to 8, the 38th repeat interval gives a ramp of 38 * 48 = 1824
        // and a size of 1 + 8 * 1824 / 3584 = 5. The + 1 gives every size an equal share of the
        // ramp; the next line holds the end at lastStep.
        int size = s.firstStep + (int)((int64_t)(s.lastStep - s.firstStep + 1) * ramp / RAMP_MS);
        if (size > s.lastStep) size = s.lastStep;
        v += sign * size;
        // Wrapping keeps the remainder: minute 1438 plus 5 is 1443, which becomes 0 + (1443 - 1439
        // - 1) = 3, or 00:03. Other fields stop at the limit.
        if (v > s.high) v = s.wrap ? s.low + (v - s.high - 1) : s.high;
        // The same downwards: minute 2 less 5 is -3, which becomes 1439 - (0 + 3 - 1) = 1437, or
        // 23:57.
        if (v < s.low) v = s.wrap ? s.high - (s.low - v - 1) : s.low;
    }
    NumberFieldSet(id, v);
    NumberField.redrawCountdown = 3;
    NumberFieldDraw(id, nowMs);
}

// The link between the keyboard and NumberFieldStep: it reduces all keys that are down to one
// code. With no field being edited it does nothing.
void OptionEditStep(void)
{
    if (NumberField.field <= NUMBER_NONE) return;
    // The held key: "+" or "-", or another key that ends the editing. Enter, which chose the
    // field, and the modifiers do not count.
    int key = 0;
    for (int k = 1; k < 0x80 && key == 0; ++k) {
        // Enter, control, the two shifts and alt. Without this the Enter that is still down from
        // choosing the field would end the editing at once.
        if (k == 0x1C || k == 0x1D || k == 0x2A || k == 0x36 || k == 0x38) continue;
        if (PlKeyIsDown(k)) key = k;
    }
    static const int kKeys[] = {0x0D, 0x4E, 0x0C, 0x4A};
    // The stepping keys override whatever the scan found, so another key held along with them does
    // not end the editing. There is no break, so of several held the last in the table wins: minus
    // over plus.
    for (int k : kKeys)
        if (PlKeyIsDown(k)) key = k;
    NumberFieldStep(SimClock.tickNow, key);
}

// ---- Refresh --------------------------------------------------------------------------------

void ScreenRefreshFields(void)
{
    // Brings the option texts, the numbers and the bandit count in the built-in screens up to date
    // together. The stepping functions call this after a change.
    ScreenFieldsRedraw(OptionFieldsAll());
    NumbersDraw(SimClock.tickNow);
    int room = 0;
    // The field is one character, so only the last digit is written; the menu steps the count from
    // 0 to 3.
    if (char *b = ScreenFieldText(SCREEN_FIELD_BANDITS, &room); b && room >= 1) *b = (char)('0' + OptionBytes.bandits % 10);
}

// ---- The aircraft, the places and practice --------------------------------------------------

static const uint16_t kAircraftTypes[4] = {0x202, 0x203, 0x200, 0x210};  // by choice

// True for the host as well as for a client.
static bool NetworkGame(void) { return NetFlowFlags.hosting || NetFlowFlags.client; }

// A mission under way becomes practice.
static void SwitchToPractice(void)
{
    // Kinds 0 and 2 stay as they are, and the notice is raised only when a change was really made.
    if (FlightKind != 0 && FlightKind != 2) {
        FlightKind = 2;
        OptionBytes.practiceNotice = 1;
    }
}

// Makes the aircraft menu agree with the type the player has: finds its place in kAircraftTypes,
// moves the cursor there unless flag 0x2000 is set, and disables that item.
void ScreenSelectCurrentItem(void)
{
    if (ScreenLiveRedraw() || PlayerVehicleType == 0) return;  // no aircraft chosen yet
    int choice = -1;
    for (int i = 0; i < 4; ++i)
        if (kAircraftTypes[i] == PlayerVehicleType) choice = i;
    if (choice < 0) {
        DebugTrap();  // the player flies a type the list does not offer
        return;
    }
    MenuRecord &m = MenuTable[MENU_AIRCRAFT];
    if (!(m.flagsA & 0x2000)) m.currentItem = (uint8_t)choice;
    // The done state is put back after MenuItemDisable, so this bookkeeping leaves it as it was.
    // The trip through an unsigned byte keeps its bits: -1 becomes 255 and then -1 again.
    uint8_t keep = ScreenQueue.done;
    MenuItemDisable(&m, choice);
    ScreenQueue.done = (int8_t)keep;
}

// Changes the player's aircraft. The choice indexes kAircraftTypes and is also the item number in
// the aircraft menu.
static void AircraftChoose(int choice)
{
    SwitchToPractice();
    uint16_t old = PlayerVehicleType;
    PlayerVehicleType = kAircraftTypes[choice];
    MOBJ *player = SimObjectSlot(0);
    // The type is set before the model is loaded and taken back if that fails. Without a player
    // object no model is loaded and only the type is recorded.
    if (player && PlayerModelInit() != 0) {
        PlayerVehicleType = old;  // no model: the old type stays
        player->type = old;
        return;
    }
    // The new type flies with nothing of the old one: no rounds or missiles in the air, its own
    // parts at rest, its own cockpit and the mission's stores as the new type carries them.
    HudResetMode();
    ProjectilesClear();
    if (player) ObjectPartsReset(player);
    Call(s_input.CockpitKindSelect);
    if (player) MissionLoadPlayerStores();
    MenuItemDisable(&MenuTable[MENU_AIRCRAFT], choice);
    OptionBytes.playerReload = 1;
}

// Picks the runway for a free flight. The code must be 0x1A to 0x1F, the range MenuAction passes
// on, as it indexes the six places directly.
static void PlaceChoose(uint16_t code)
{
    if (NetworkGame()) {
        MenuClickFeedback();
        return;
    }
    // In code order from 0x1A; 0x1E and 0x1F share one place.
    static const int32_t kPlaces[6] = {START_RUNWAY_DECK, 0x68, 0xA3, 0xBC, 0x47, 0x47};
    // The list the place was chosen in says how the free flight starts.
    if (MenuCurrent == &MenuTable[MENU_TAKEOFF]) FlowStartMode = 1;
    else if (MenuCurrent == &MenuTable[MENU_LANDING]) FlowStartMode = 2;
    int32_t place = kPlaces[code - 0x1A];
    if (!KeyRunwayIndexValid(place, RunwayCount())) return;  // the world has no such runway
    FlowSimMarks.chosenPlace = place;  // the free flight about to start begins there
}

// ---- Network set-up -------------------------------------------------------------------------

enum : int8_t { LINK_NOT_ESTABLISHED = 1, LINK_HOST_REFUSED = 8, LINK_NAME_IN_USE = 12, LINK_RESELECT = 17 };
enum : uint8_t { NAME_ENTRY_KIND = 9 };

// Clicks on a refusal and hands the condition back, so a case can test, click and return in one
// line.
static bool NetSetupRefused(bool refused)
{
    if (refused) MenuClickFeedback();
    return refused;
}

// The network menu's actions. What is allowed follows from three flags: the link is up, this
// machine hosts, or it is a client. Failures are reported through NetLinkState.
void NetSetupAction(uint16_t code)
{
    NetFlowFlagsRec &f = NetFlowFlags;
    switch (code) {
    case 0xDF: case 0xE1:
        // The link the player asked for is started even where the configuration chose none:
        // the node becomes what the game data says it is.
        if (f.networkUp) return;
        // Only a kind of 'N' is replaced: by 'S' for a nonzero node type, otherwise 'C'. A kind
        // set to anything else is kept.
        if (g_simConfig.netNodeKind == 'N' || g_simConfig.netNodeKind == 'n')
            g_simConfig.netNodeKind = g_netGameData.nodeType ? 'S' : 'C';
        // Both the return value and the flag must agree that the link is up.
        if (NetworkInit() != 0 || !f.networkUp) {
            NetLinkState = LINK_NOT_ESTABLISHED;  // "NETWORK LINK NOT ESTABLISHED"
            MenuClickFeedback();
        }
        return;
    case 0xF0: case 0xF1: case 0xF2: case 0xF3:
        // A game can be picked only while neither hosting nor joined, as the slot and the name
        // entry belong to a join still to come.
        if (NetSetupRefused(!f.networkUp || f.hosting || f.client)) return;
        OptionBytes.netGameSlot = (int8_t)(code - 0xF0);
        // The name is typed afresh into the blank field; the menu's flow opens the entry line.
        std::memset(NetNameEntryField, '_', sizeof NetNameEntryField - 1);
        NetNameEntryField[sizeof NetNameEntryField - 1] = 0;
        ScreenQueue.entryState = NAME_ENTRY_KIND;
        // The entry length leaves out the terminating NUL set just above.
        ScreenQueue.entryStyleData = (uint8_t)(sizeof NetNameEntryField - 1);
        return;
    case 0xFA:
        if (NetSetupRefused(!f.networkUp || f.client)) return;
        NetHostStart();
        // The host start is judged by the flag it should have raised, not by a return value.
        if (NetSetupRefused(!f.hosting)) NetLinkState = LINK_HOST_REFUSED;
        return;
    case 0xFB: {
        if (NetSetupRefused(!f.networkUp || f.hosting || f.client)) return;
        // The name as the join sends it (the field's blank underscores end it) is checked
        // against the players' names.
        char name[sizeof g_netGameData.playerName];
        NetNameFieldTake(name, (int)sizeof name);
        if (NetNameInUse()) {
            NetLinkState = LINK_NAME_IN_USE;  // " Name in use - make another."
            MenuClickFeedback();
            return;
        }
        // The typed name becomes the game data's, which the selection's preparation takes
        // back into the field; as a client the selection then looks for the host and joins.
        std::memcpy(g_netGameData.playerName, name, sizeof name);
        // Node type 0 and kind 'C' both say client and are set together, matching the choice made
        // for 0xDF.
        g_netGameData.nodeType = 0;
        g_simConfig.netNodeKind = 'C';
        NetLinkState = LINK_RESELECT;
        return;
    }
    default: return;
    }
}

// ---- Orders, statistics ---------------------------------------------------------------------

enum : int { ORDERS_LINES = 16, ORDERS_LINE_CHARS = 58 };

// Pours a text into the sixteen lines of screen 20 with word wrap. The text ends at the given
// length, at a NUL or at "~", whichever comes first. All the lines are visited even after the end,
// so what an earlier, longer text left behind is blanked.
void OrdersPagePour(const char *heading, const char *text, int length)
{
    int room = 0;
    if (char *h = ScreenFieldText(SCREEN_FIELD_ORDERS_HEADING, &room)) {
        int n = (int)std::strlen(heading);
        std::memset(h, ' ', (size_t)room);
        std::memcpy(h, heading, (size_t)(n < room ? n : room));
    }
    int i = 0;
    bool ended = false;
    // Once ended is set it holds for every later position, which is how a broken "^" code stops
    // the remaining lines too.
    auto End = [&](int at) { return ended || at >= length || text[at] == 0 || text[at] == '~'; };
    for (int line = 0; line < ORDERS_LINES; ++line) {
        int len = 0;
        char *out = ScreenBuiltinLine(20, line + 1, &len);
        // A line without room for its five leading code characters is skipped and takes no text,
        // so the text goes on in the next one.
        if (!out || len < 5) continue;
        out += 5;  // the code characters
        int width = len - 5 < ORDERS_LINE_CHARS ? len - 5 : ORDERS_LINE_CHARS;
        if (width <= 0) continue;
        int col = 0;
        // The blank on which the last line broke would otherwise indent this one.
        if (!End(i) && text[i] == ' ') ++i;  // a line's leading blank
        while (!End(i)) {
            if (text[i] == '^') {
                // "^" and the four characters after it are skipped; one that the text does not
                // hold four more characters for ends it.
                int k = 1;
                while (k <= 4 && !End(i + k)) ++k;
                if (k <= 4) {
                    ended = true;
                    break;
                }
                i += 5;
                continue;
            }
            // The next word (or one blank).
            int w = 0;
            if (text[i] == ' ') w = 1;
            else
                while (!End(i + w) && text[i + w] != ' ' && text[i + w] != '^') ++w;
            // With a width of 58 and 55 columns used, a five-letter word would reach 60, so it
            // waits for the next line.
            if (col + w > width) {
                // Without this case a word wider than the line would fit nowhere and hold up the
                // text on every line. The rest of it goes on in the following line.
                if (col == 0) w = width;  // a word longer than a line is cut
                else break;               // it starts the next line
            }
            // A line end or a 0xFF of the text would end the screen's line or its script in
            // the built-in block, cutting every later pour short: they go in as blanks.
            for (int c = 0; c < w; ++c) {
                unsigned char ch = (unsigned char)text[i + c];
                out[col + c] = ch < 0x20 || ch == 0xFF ? ' ' : (char)ch;
            }
            col += w;
            i += w;
        }
        if (End(i)) ended = true;
        // Blanks from the last word to the edge, or the whole line once the text is over.
        std::memset(out + col, ' ', (size_t)(width - col));
    }
}

static void OrdersPage(bool objective)
{
    if (FlightKind == 2) {
        static const char kFree[] = " Enjoy your flight!";
        OrdersPagePour("FREE FLIGHT", kFree, (int)sizeof kFree - 1);
        return;
    }
    // The string must stay alive through the pour, which reads its characters directly.
    std::string text = MissionTextSection(objective ? MTEXT_OBJECTIVE : MTEXT_ORDERS);
    OrdersPagePour(objective ? " OBJECTIVE " : "  ORDERS   ", text.c_str(), (int)text.size());
}

namespace {
// One number on the statistics page: which counter, where it is printed, and for a ratio which
// counter to divide by. A weapon has three of them: fired, hits and hits in percent of fired.
struct StatsEntry {
    int line;        // the text line of screen 14 (0 the heading)
    int32_t offset;  // the counter in the run-result block
    int column, digits;
    int32_t ratioOf;  // the fired counter of a ratio entry, else -1
};
// Lines: 3 AIM-9L, 4 AIM-120, 5 AIM-54, 6 AGM-65, 7 MK-82, 8 MK-84, 9 cannon, 12 flares,
// 13 chaff.
constexpr StatsEntry kStats[] = {
    {9, 164, 28, 5, -1}, {9, 168, 37, 4, -1}, {9, 168, 48, 3, 164},
    {4, 172, 28, 5, -1}, {4, 176, 37, 4, -1}, {4, 176, 48, 3, 172},
    {3, 180, 28, 5, -1}, {3, 184, 37, 4, -1}, {3, 184, 48, 3, 180},
    {5, 188, 28, 5, -1}, {5, 192, 37, 4, -1}, {5, 192, 48, 3, 188},
    {6, 196, 28, 5, -1}, {6, 200, 37, 4, -1}, {6, 200, 48, 3, 196},
    {7, 204, 28, 5, -1}, {7, 208, 37, 4, -1}, {7, 208, 48, 3, 204},
    {8, 212, 28, 5, -1}, {8, 216, 37, 4, -1}, {8, 216, 48, 3, 212},
    {12, 244, 28, 4, -1}, {12, 248, 37, 4, -1}, {12, 248, 48, 3, 244},
    {13, 252, 28, 4, -1}, {13, 256, 37, 4, -1}, {13, 256, 48, 3, 252},
};
// The fired and hits pairs a hit count may not exceed. The countermeasures' decoys are not
// hits of their own releases: a decoy counted without a release shows as 999%.
constexpr int32_t kPairs[][2] = {{164, 168}, {172, 176}, {180, 184}, {188, 192},
                                 {196, 200}, {204, 208}, {212, 216}, {220, 224}};
}  // namespace

// Writes the counters of the run into the lines of screen 14. The pairs are put in order first, so
// that the weapons' ratios worked out afterwards stay at 100 or below.
void StatisticsPageFill(void)
{
    for (const auto &p : kPairs) {
        // A reference: the correction goes into the run-result block itself, not just onto the
        // page.
        int32_t &hits = RunResultWord(p[1]);
        int32_t fired = RunResultWord(p[0]);
        if (hits > fired) {
            DebugTrap();  // more hits than shots
            hits = fired;
        }
    }
    for (const StatsEntry &e : kStats) {
        int len = 0;
        char *line = ScreenBuiltinLine(14, e.line, &len);
        if (!line || e.column + e.digits > len) continue;
        int32_t v = RunResultWord(e.offset);
        if (e.ratioOf >= 0) {
            int32_t fired = RunResultWord(e.ratioOf);
            // Three hits of eight give 300 / 8 = 37. The product is taken in 64 bits so that a
            // large count cannot overflow, and nothing fired with nothing hit shows 0.
            v = fired > 0 ? (int32_t)((int64_t)v * 100 / fired) : (v ? 999 : 0);
        }
        DigitsWrite(line + e.column, len - e.column, v < 0 ? 0 : v, e.digits, false, false);
    }
}

// From 06:00:00 inclusive to 21:00:00 exclusive.
int TimeOfDayIsDay(void) { return TimeOfDaySeconds >= 6 * 3600 && TimeOfDaySeconds < 21 * 3600; }

// ---- The actions ----------------------------------------------------------------------------

static void HudBrightnessApply(void)
{
    uint8_t v = OptionBytes.hudBrightness;
    // The option byte runs to 11, so it is held to the highest HUD level here, while the byte
    // itself keeps the player's choice for the menu.
    g_hudOptions.level = v > (uint8_t)HUD_LEVEL_MAX ? (uint8_t)HUD_LEVEL_MAX : v;
    g_hudOptions.levelWork = g_hudOptions.level;
    g_settingsRecord.hudLevel = g_hudOptions.level;
    SkyFogColorByTime();
    HudColourUpdate();
}

// The renderer draws one kind of clouds, the textured deck with its puffs ("BASIC"); it has no
// smoother drawing, so "SMOOTH" is passed by: a step onto it falls back to "OFF" (stepping down
// from "OFF" goes on to "BASIC", or the clouds could not be turned on that way).
enum : uint8_t { CLOUDS_OFF = 0, CLOUDS_BASIC = 1, CLOUDS_SMOOTH = 2 };
static void CloudsStep(void)
{
    uint8_t &clouds = g_renderOptions.clouds;
    const int down = ShiftHeld();
    // Calls the plain step and refreshes only at the end; ScreenStepOption would put "SMOOTH" into
    // the screen before the value is corrected.
    StepOptionValue(&clouds, CLOUDS_SMOOTH, down);
    if (clouds == CLOUDS_SMOOTH) clouds = down ? CLOUDS_BASIC : CLOUDS_OFF;
    ScreenRefreshFields();
}

static void TimeOfDayAction(uint16_t code)
{
    // Only 0x47 starts the editing, and not in a network game; the other time codes just redraw
    // the clock.
    if (code == 0x47 && !NetworkGame()) {
        SwitchToPractice();
        NumberFieldBegin(OptionBytes.minuteMode ? NUMBER_TIME_MINUTES : NUMBER_TIME_HOURS, SimClock.tickNow);
    }
    NumberFieldDraw(NUMBER_TIME_HOURS, SimClock.tickNow);
}

static void SoundLevelStep(int32_t *level)
{
    // A level out of range counts as OFF. This also makes the low byte the whole value, which the
    // step below relies on, as it changes that byte alone.
    if (*level < 0 || *level > 4) *level = 4;
    ScreenToggleOption(Low(level), 4);
}

// The view actions run the view keys of the flight.
static void ViewAction(uint16_t code)
{
    struct View {
        uint16_t code;
        uint8_t key;
        uint8_t ctrl;
    };
    // Pairs of action code and key scan code. 0xAA and 0xAB share key 0x57 and differ only in
    // control; a code that is not listed does nothing.
    static const View kViews[] = {
        {0xA0, 0x3B, 0}, {0xA1, 0x3C, 0}, {0xA2, 0x3D, 0}, {0xA3, 0x3E, 0}, {0xA4, 0x11, 0},
        {0xA5, 0x4A, 0}, {0xA7, 0x43, 0}, {0xA9, 0x44, 0}, {0xAA, 0x57, 0}, {0xAB, 0x57, 1},
        {0xAC, 0x58, 0}, {0xAD, 0x37, 0}, {0xAE, 0x35, 0}, {0xB2, 0x26, 0},
    };
    for (const View &v : kViews) {
        if (v.code != code) continue;
        // The control latch is set as the command needs it and restored afterwards, so a control
        // key the player holds neither alters the view chosen nor loses its state.
        uint8_t ctrl = KeyModifierLatches.ctrl;
        KeyModifierLatches.ctrl = v.ctrl;
        KeyCommand(v.key);
        KeyModifierLatches.ctrl = ctrl;
        return;
    }
}

// The cheats and time compression: refused on a network client (time compression in any
// network game) with the click.
static bool CheatRefused(uint16_t code)
{
    if (NetFlowFlags.client || (code == 0xBE && NetworkGame())) {
        MenuClickFeedback();
        return true;
    }
    return false;
}

void MenuAction(uint16_t code)
{
    SettingsRecord &s = g_settingsRecord;
    // The calibration codes are taken out first; JoyCalibAction handles its whole range itself.
    if (code >= 0x25 && code <= 0x3E) {
        JoyCalibAction(code);
        return;
    }
    // Checked ahead of the switch, so that none of the cheat cases below has to test for a network
    // client.
    if (code >= 0xB4 && code <= 0xBE && CheatRefused(code)) return;
    switch (code) {
    // The aircraft codes do not follow the table's order: 0x0E takes entry 2, type 0x200.
    case 0x0E: AircraftChoose(2); break;
    case 0x10: AircraftChoose(0); break;
    case 0x11: AircraftChoose(1); break;
    case 0x12: AircraftChoose(3); break;
    case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F: PlaceChoose(code); break;
    case 0x23:
        // The setting is changed before its hook is called, here and in the next two cases, so the
        // hook finds the new value.
        ScreenApplyOptions(Low(&g_simConfig.joystickEnable));
        Call(s_input.FlagsSetStick);
        break;
    case 0x96:
        ScreenApplyOptions(Low(&g_simConfig.throttleEnable));
        Call(s_input.FlagsSetThrottle);
        break;
    case 0x97:
        ScreenApplyOptions(Low(&g_simConfig.rudderEnable));
        Call(s_input.FlagsSetRudder);
        break;
    case 0x46: case 0x47: case 0x48: TimeOfDayAction(code); break;
    case 0x4C: ScreenStepOption(&OptionBytes.bandits, 3); break;
    // "Abort Mission - Continue as Practice" carries the flow's code 112 (0x70). No item
    // carries the second display byte's 0x70, so the code is the abort's.
    case 112:
        // The count must come first, because SwitchToPractice overwrites the kind it tests.
        if (FlightKind >= 11) OptionBytes.missionAborts++;
        SwitchToPractice();
        break;
    case 0x5A: case 0x5B: case 0x5C: ScreenApplyOptions(&OptionBytes.settingsToggles[code - 0x5A]); break;
    case 0x61:
        SoundLevelStep(&s.engineLevel);
        // 4 is OFF: engine sounds already playing are stopped.
        if (s.engineLevel == 4) SoundsStopEngines();
        SoundMuteFlags();
        break;
    case 0x62: ScreenStepOption(reinterpret_cast<uint8_t *>(&WeatherSettings.highCover), 1); break;
    case 0x63: ScreenStepOption(reinterpret_cast<uint8_t *>(&WeatherSettings.middleCover), 1); break;
    case 0x64: ScreenStepOption(reinterpret_cast<uint8_t *>(&WeatherSettings.lowCover), 3); break;
    case 0x6B: ScreenStepOption(reinterpret_cast<uint8_t *>(&WeatherSettings.gusts), 1); break;
    case 0x65: NumberFieldBegin(NUMBER_HIGH_LAYER, SimClock.tickNow); break;
    case 0x66: NumberFieldBegin(NUMBER_MIDDLE_LAYER, SimClock.tickNow); break;
    case 0x67: NumberFieldBegin(NUMBER_LOW_LAYER, SimClock.tickNow); break;
    case 0x68: NumberFieldBegin(NUMBER_VISIBILITY, SimClock.tickNow); break;
    case 0x69: NumberFieldBegin(NUMBER_WIND_DIRECTION, SimClock.tickNow); break;
    case 0x6A: NumberFieldBegin(NUMBER_WIND_SPEED, SimClock.tickNow); break;
    case 0x6E: ScreenApplyOptions(&OptionBytes.displayDetail); break;
    case 0x6F:
        ScreenStepOption(&g_renderOptions.visDistance, 2);
        SkyFogColorByTime();  // the fog follows the visibility
        break;
    case 0x71: CloudsStep(); break;
    case 0x72: ScreenApplyOptions(&g_screenEffects.redOut); break;
    case 0x73: ScreenApplyOptions(&g_screenEffects.blackOut); break;
    case 0x74: ScreenApplyOptions(&g_screenEffects.sunGlare); break;
    case 0x75: ScreenApplyOptions(&g_renderOptions.headMotion); break;
    case 0x76: ScreenApplyOptions(&g_renderOptions.headGEffects); break;
    case 0x77: ScreenApplyOptions(&OptionBytes.resolutionChoice); break;
    case 0x78: ScreenStepOption(&OptionBytes.displayThird, 2); break;
    case 0x7A:
        // The maximum is 11 because AUTO follows the eleven percentages.
        ScreenStepOption(&OptionBytes.hudBrightness, 11);
        HudBrightnessApply();
        break;
    case 0x7B: ScreenStepOption(&g_hudOptions.attitudeLadder, 2); break;
    case 0x7C: ScreenApplyOptions(&g_renderOptions.virtualCockpitButton); break;
    case 0x7D: ScreenApplyOptions(&g_hudOptions.autoRange); break;
    case 0x7E: ScreenApplyOptions(&g_hudOptions.onScreenRadar); break;
    case 0x7F: ScreenStepOption(&g_hudOptions.iffMode, 2); break;
    case 0x80: ScreenApplyOptions(&g_hudOptions.altimeter); break;
    case 0x81:
        ScreenApplyOptions(&OptionBytes.autopilot);
        if (MOBJ *player = SimObjectSlot(0)) {  // the player is flown by its pilot while on
            // Only the autopilot bit is touched; the other flags of the byte belong to other code.
            if (OptionBytes.autopilot) player->Flags2 |= FLAGS2_AUTOPILOT;
            else player->Flags2 &= (uint8_t)~FLAGS2_AUTOPILOT;
        }
        break;
    case 0x82: ScreenApplyOptions(&OptionBytes.pullUpWarning); break;
    case 0x83: ScreenApplyOptions(&OptionBytes.warningTones); break;
    case 0x8C:
        ScreenApplyOptions(Low(&s.soundMode));
        // Music is paused in both cases and resumed only if sound is now on.
        MusicPause();
        if (s.soundMode) MusicResume();
        break;
    case 0x8D: SoundLevelStep(&s.effectsLevel); break;
    case 0x8E:
        SoundLevelStep(&s.musicLevel);
        MusicSetVolume();
        break;
    case 0x8F: SoundLevelStep(&s.chatterLevel); break;
    case 0x90: SoundLevelStep(&s.warningsLevel); break;
    case 0x91: SoundLevelStep(&s.voicesLevel); break;
    case 0xB4: ScreenApplyOptions(&OptionBytes.autoLandRequest); break;
    // Runs the shifted key command: the latch is up only for the call and is cleared afterwards.
    case 0xB5: KeyModifierLatches.shiftLeft = 1, KeyCommand(0x32), KeyModifierLatches.shiftLeft = 0; break;
    case 0xB6: KeyModifierLatches.shiftLeft = 1, KeyCommand(0x21), KeyModifierLatches.shiftLeft = 0; break;
    case 0xB7: ScreenApplyOptions(&g_cheatFlags.invulnerable); break;
    case 0xB8: ScreenApplyOptions(&g_cheatFlags.noCrashes); break;
    case 0xB9: ScreenApplyOptions(&g_cheatFlags.noCollisions); break;
    case 0xBA: ScreenApplyOptions(&g_cheatFlags.noDamage); break;
    case 0xBB: ScreenStepOption(&OptionBytes.landingEase, 2); break;
    case 0xBC: ScreenStepOption(&OptionBytes.gunAimingEase, 2); break;
    case 0xBD: ScreenApplyOptions(&OptionBytes.groundTurbulence); break;
    case 0xBE: ScreenStepOption(&TimeAccelerationLevel, 2); break;
    case 0xDF: case 0xE1: case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xFA: case 0xFB:
        NetSetupAction(code);
        break;
    case 0xC8: OrdersPage(true); break;
    case 0xC9: OrdersPage(false); break;
    default:
        if (code >= 0xA0 && code <= 0xB3) ViewAction(code);
        break;
    }
}

// ---- Calibration pages ----------------------------------------------------------------------

static int16_t s_selection[3] = {-1, -1, -1};

void ScreenClearSelection(void)
{
    for (int16_t &s : s_selection) s = -1;
}

static int Limit(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Turns the inputs into marker positions in virtual screen units. It is pure arithmetic, with the
// results held inside the panels that MarkersDraw paints.
CalMarkers CalMarkersFor(int stickX, int stickY, int throttle, int rudder)
{
    CalMarkers m;
    // Centre is 190: an input of -128 gives 164, and 127 gives 190 + 25 = 215, held to 213.
    m.stickX = Limit(190 + 26 * stickX / 128, 164, 213);
    m.stickY = Limit(168 + 19 * stickY / 128, 149, 185);
    // Up the screen is a smaller y, so more throttle lowers it: -16 gives 142, held to 140; 52
    // gives 142 - 19 = 123; 120 gives 103, held to 104.
    m.throttleY = Limit(142 - 39 * (throttle + 16) / 136, 104, 140);
    m.rudderX = Limit(189 + 26 * rudder / 1024, 162, 215);
    m.rudderY = 121;
    return m;
}

// Virtual screen units (320 x 200) to pixels, as the menu panels are placed.
static int PixelX(int x)
{
    // The scale is fixed point with four fraction bits: a factor of 40 means 2.5, so x = 160 with
    // no offset becomes 400. That is a position on an 800-wide screen, which the next line fits to
    // the real width.
    int v = ((x * g_menuTransform.sx) >> 4) + g_menuTransform.ox;
    return (int)std::lround(v * (ScreenMetrics.width / 800.0f));
}
static int PixelY(int y)
{
    int v = ((y * g_menuTransform.sy) >> 4) + g_menuTransform.oy;
    return (int)std::lround(v * (ScreenMetrics.height / 600.0f));
}

enum : uint32_t { MARKER_COLOUR = 0xFFE040FFu, MARKER_BACKGROUND = 0x202838FFu, BAR_COLOUR = 0x40C040FFu };

// The corners come as x1, x2, y1, y2, both x values first.
static void VirtualRect(int x1, int x2, int y1, int y2, uint32_t colour)
{
    PanelRectFill(PixelX(x1), PixelX(x2), PixelY(y1), PixelY(y2), colour);
}
// A plus of five enlarged pixels.
static void MarkerPlus(int x, int y, uint32_t colour)
{
    static const int kDots[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto &d : kDots) VirtualRect(x + d[0], x + d[0] + 1, y + d[1], y + d[1] + 1, colour);
}

// What the stick marker looked like when last moved; a stickX of -1 means that none has been drawn
// yet.
struct CalDrawState {
    int stickX = -1, stickY = -1;  // the last drawn stick marker
    int rawX = 0, rawY = 0;        // the stick input it was drawn for
};
static CalDrawState s_draw;

static void MarkersDraw(void)
{
    const int stickX = JoyControls.roll, stickY = JoyControls.pitch;
    CalMarkers m = CalMarkersFor(stickX, stickY, JoyControls.throttle, InputEventState.rudder);
    // The stick's panel, the throttle bar's panel with its ticks, and the rudder's line.
    VirtualRect(160, 218, 145, 190, MARKER_BACKGROUND);
    VirtualRect(223, 235, 100, 144, MARKER_BACKGROUND);
    for (int t = 104; t <= 140; t += 9) VirtualRect(235, 238, t, t + 1, BAR_COLOUR);
    // The bar reaches from the marker down to 141, so it grows as the throttle opens.
    VirtualRect(225, 233, m.throttleY, 141, BAR_COLOUR);
    VirtualRect(160, 218, 119, 124, MARKER_BACKGROUND);
    // The stick marker follows a move of 3 or more; the old one is drawn over first.
    int dx = stickX - s_draw.rawX, dy = stickY - s_draw.rawY;
    // The move is measured from the input the marker was last placed for, not from the last call.
    // Small jitter is ignored, yet a slow drift adds up and moves the marker in the end.
    if (s_draw.stickX < 0 || dx >= 3 || dx <= -3 || dy >= 3 || dy <= -3) {
        if (s_draw.stickX >= 0) MarkerPlus(s_draw.stickX, s_draw.stickY, MARKER_BACKGROUND);
        s_draw.stickX = m.stickX, s_draw.stickY = m.stickY;
        s_draw.rawX = stickX, s_draw.rawY = stickY;
    }
    MarkerPlus(s_draw.stickX, s_draw.stickY, MARKER_COLOUR);
    MarkerPlus(m.rudderX, m.rudderY, MARKER_COLOUR);
}

static const char *const kButtonFunctions[36] = {
    "Fire selected weapon", "Next air-to-air weapon", "Previous air-to-air weapon", "Next target",
    "Previous target", "Target object in center", "Target closest object", "Release Flare", "Release Chaff",
    "Normal view", "Pan view left", "Pan view right", "Look back", "View Left MFD", "View Right MFD",
    "View Center MFD", "View Lower MFD", "Virtual Cockpit Pan Control", "Panel On/Off", "Fire Cannon",
    "Interior/Exterior view toggle", "Zoom view IN", "Zoom view OUT", "Next air-to-ground weapon",
    "Previous air-to-ground weapon", "Tactical View", "Missile View", "Fly-by View", "Map View", "Air Brake",
    "LANTIRN TOGGLE", "Onscreen Radar Toggle", "Pause Game", "WINGMAN - Follow me",
    "WINGMAN - ATTACK MY TARGET", "WINGMAN - Hold Position",
};

// Functions count from 1: 1 is "Fire selected weapon", 18 the cockpit pan control. Anything
// outside 1 to 36 shows as unassigned.
const char *JoyButtonFunctionName(int function)
{
    if (function < 1 || function > 36) return "  - - -     AB5";
    return kButtonFunctions[function - 1];
}

enum : int { BUTTON_LINES = 15, BUTTON_NAME_CHARS = 30, BUTTON_SCREEN_FIRST = 392 };

void JoyButtonListFill(int twoButtonStick)
{
    for (int b = 0; b < BUTTON_LINES; ++b) {
        int room = 0;
        char *at = ScreenFieldText((ScreenFieldId)(SCREEN_FIELD_BUTTON_1 + b), &room);
        if (!at) continue;
        int function = g_settingsRecord.buttonBindings[b];
        // A stick of two buttons shows fixed functions on its first two lines; the stored bindings
        // are not changed.
        if (twoButtonStick && b < 2) function = b == 0 ? 1 : 18;
        const char *name = JoyButtonFunctionName(function);
        int n = (int)std::strlen(name);
        int width = room < BUTTON_NAME_CHARS ? room : BUTTON_NAME_CHARS;
        // Blanked first, so that a shorter name leaves nothing of a longer one.
        std::memset(at, ' ', (size_t)width);
        std::memcpy(at, name, (size_t)(n < width ? n : width));
    }
}

static bool TwoButtonStick(void)
{
    const PlJoystick *j = g_plJoysticks.current;
    // Without a joystick this is false, and the full list of lines is used.
    return j && j->buttonCount <= 2;
}

// The button lines queued again, the pressed one selected.
static void ButtonLinesQueue(bool two)
{
    int state = InputEventState.joyButton & 0x0F;
    int lines = two ? 2 : BUTTON_LINES;
    for (int b = 0; b < lines; ++b) {
        // The input's low four bits mean different things: on a two-button stick each bit is a
        // button, so 3 marks both lines; otherwise they are a button number, so 3 marks the third
        // line and 0 none.
        bool pressed = two ? (state & (1 << b)) != 0 : state == b + 1;
        uint16_t id = (uint16_t)((BUTTON_SCREEN_FIRST + b) | (pressed ? SCREEN_SELECTED : 0));
        int at = -1;
        // A line already queued is replaced where it stands, so repeated calls do not fill the
        // queue with copies. A zero id ends the queue.
        for (int i = 0; i < SCREEN_QUEUE_IDS && ScreenQueue.ids[i]; ++i)
            if ((ScreenQueue.ids[i] & SCREEN_NUMBER_MASK) == BUTTON_SCREEN_FIRST + b) at = i;
        if (at >= 0) ScreenQueue.ids[at] = id;
        else ScreenQueueAdd(id);
    }
    ScreenQueue.show = 1;
}

// Redirects the screen a menu item leads to, which is how a calibration step branches on its
// result. An item that marks the end of its row is left alone, as overwriting the mark would
// lengthen the row.
static void NextStep(MenuId menu, int item, uint16_t screen)
{
    MenuItem &it = MenuTable[menu].items[item];
    if (it.screen != MENU_ROW_END) it.screen = screen;
}

// One step of the calibration pages. First the live parts are brought up to date for the page now
// shown, then the code decides the hardware step and the page that follows.
void JoyCalibAction(uint16_t code)
{
    // The controls are refreshed first, because the markers drawn below read them.
    Call(s_input.StickToControls);
    NumbersDraw(SimClock.tickNow);
    ScreenFieldsRedraw(OptionFieldsAll());
    bool two = TwoButtonStick();
    JoyButtonListFill(two);
    // A reference: assigning to page in the cases below switches the overlay itself.
    int8_t &page = g_overlayState.pauseOverlayKind;
    if (page == CAL_PAGE_STICK_TEST || page == CAL_PAGE_THROTTLE) MarkersDraw();
    if (page == CAL_PAGE_BUTTONS) ButtonLinesQueue(two);
    switch (code) {
    case 0x33: page = CAL_PAGE_STICK_TEST; break;
    case 0x25:
        g_simConfig.joystickEnable = 1;
        Call(s_input.CalibCentre);
        page = CAL_PAGE_STICK_TEST;
        break;
    case 0x26:
        Call(s_input.CalibMin);
        if (Ask(s_input.StickAccepted)) {
            NextStep(MENU_CAL_STICK, 1, 171);  // "CENTER SET"
        } else {
            NextStep(MENU_CAL_STICK, 1, 172);  // "INVALID CENTER"
            // A refused centre turns the stick off and passes that on through the hook; the
            // accepted branch leaves the stick enabled by step 0x25.
            g_simConfig.joystickEnable = 0;
            Call(s_input.FlagsSetStick);
        }
        break;
    case 0x27: Call(s_input.CalibMax); break;
    case 0x2B: case 0x2D: page = CAL_PAGE_STICK_TEST; break;
    case 0x2C: NumberFieldBegin(NUMBER_SENSITIVITY_X, SimClock.tickNow); break;
    case 0x2E: NumberFieldBegin(NUMBER_SENSITIVITY_Y, SimClock.tickNow); break;
    case 0x2F: NumberFieldBegin(NUMBER_DEAD_ZONE, SimClock.tickNow); break;
    case 0x30: SoundLevelStep(&g_settingsRecord.forceLevel); break;
    case 0x31: MenuSoundPlay(); break;
    case 0x34: page = CAL_PAGE_BUTTONS; break;
    case 0x36:
        g_simConfig.throttleEnable = 1;
        Call(s_input.CalibThrottleMin);
        break;
    case 0x37:
        Call(s_input.CalibThrottleMax);
        page = CAL_PAGE_THROTTLE;
        break;
    case 0x38: {
        int ok = Ask(s_input.ThrottleAccepted);
        // The throttle is switched on at step 0x36 for the measuring and keeps that only if the
        // result is accepted. The hook follows in both cases.
        g_simConfig.throttleEnable = ok ? 1 : 0;
        Call(s_input.FlagsSetThrottle);
        NextStep(MENU_CAL_THROTTLE, 2, ok ? 184 : 185);  // "Throttle should now" / "CHECK THROTTLE"
        break;
    }
    case 0x39: page = CAL_PAGE_BUTTONS; break;
    case 0x3A:
        g_simConfig.rudderEnable = 1;
        Call(s_input.CalibRudderCentre);
        s_selection[2] = -1;
        break;
    case 0x3C:
        Call(s_input.CalibRudderMin);
        // The pedals' next step, or the page asking to check the controller's connection.
        NextStep(MENU_CAL_RUDDER, 2, Ask(s_input.RudderAccepted) ? 190 : 205);
        break;
    case 0x3D:
        Call(s_input.CalibRudderMax);
        // Only a refusal needs action, since step 0x3A already enabled the rudder.
        if (!Ask(s_input.RudderAccepted)) {
            g_simConfig.rudderEnable = 0;
            Call(s_input.FlagsSetRudder);
        }
        break;
    default: break;
    }
    // Drawn a second time because the cases above may have changed the enable settings since the
    // first redraw.
    ScreenFieldsRedraw(OptionFieldsAll());
}
