// Option pages: the option actions of the pause menu's items, the value fields written into
// their screens, the numeric fields edited with "+" and "-" (weather, time of day, joystick
// percentages), the weather set-up, the free-flight choices, the mission orders page, the
// statistics page, and the input device and calibration pages with their live markers and
// button list. Owns WeatherSettings, the option bytes without another owner, the numeric
// field being edited and the calibration pages' marker state.
#pragma once
#include <cstdint>

// ---- Value fields ---------------------------------------------------------------------------

// A value field: the option byte, the base of the destination text and the value's offset in
// it, and the value strings (each ended by 0, the list ended by 0xFF). A list of fields ends
// with a record without an option byte.
struct OptionField {
    uint8_t *option;
    char *base;
    const char *strings;
    int32_t offset;
};
// Writes, for every field of the list, the string its option's value selects over the
// destination (without its 0). A value beyond the last string counts an internal error and
// writes nothing. (The bytes are unsigned here: a negative value shows as one beyond the list.)
void ScreenFieldsRedraw(const OptionField *list);
// The fields of every page.
const OptionField *OptionFieldsAll(void);

// ---- Settings of the pages ----------------------------------------------------------------

struct WeatherSettingsRec {
    uint16_t highCover;       // 0 clear, 1 overcast
    uint16_t middleCover;     // 0, 1
    uint16_t lowCover;        // 0 clear, 1 scattered, 2 broken, 3 overcast
    uint16_t highLayer;       // thousands of feet, 21..45
    uint16_t middleLayer;     // 7..20
    uint16_t lowLayer;        // 1..6
    uint16_t windDirection;   // degrees, 0..360
    uint16_t windSpeed;       // knots, 0..140
    uint16_t gusts;           // 0 steady, 1 gusty
    uint16_t visibility;      // miles, 2..100
};
extern WeatherSettingsRec WeatherSettings;

// The option bytes whose settings have no other owner yet (the readers are the Parts that act
// on them), and the page bytes the actions set.
struct OptionBytesRec {
    uint8_t hudBrightness;    // 0..10 as 0%..100%, 11 "AUTO"
    uint8_t autopilot;
    uint8_t pullUpWarning;    // 0 on
    uint8_t warningTones;     // the avionics toggle without a menu item
    uint8_t groundTurbulence; // 1 on
    uint8_t timeCompression;  // 0..2
    uint8_t landingEase;      // 0 easy .. 2 realistic
    uint8_t gunAimingEase;
    uint8_t displayDetail;    // the display state's detail flag
    uint8_t displayThird;     // 0..2
    uint8_t resolutionChoice;
    uint8_t settingsToggles[3];
    uint8_t bandits;          // the free flight's bandits, 0..3
    uint8_t minuteMode;       // the time of day is edited in minutes of the day
    uint8_t autoLandRequest;
    uint8_t practiceNotice;   // the switch to practice is to be announced
    uint8_t playerReload;     // the player's aircraft was changed: reload it
    uint16_t missionAborts;   // aborts of numbered missions continued as practice
    int8_t netGameSlot;       // the game chosen in the network games list (0..3), -1 none
};
extern OptionBytesRec OptionBytes;

// ---- Actions --------------------------------------------------------------------------------

// Runs the option action of a chosen item or of a page redraw (the action code, up to 0x104).
// Codes without an action do nothing.
void MenuAction(uint16_t code);
// Steps an option byte with StepOptionValue, downwards while Shift is held, and redraws the
// fields; ScreenToggleOption steps the other way; ScreenApplyOptions steps with maximum 1;
// ScreenRefreshFields only redraws (every value field and number of the pages).
void ScreenStepOption(uint8_t *option, int maximum);
void ScreenToggleOption(uint8_t *option, int maximum);
void ScreenApplyOptions(uint8_t *option);
void ScreenRefreshFields(void);
// Steps an option byte: up with a wrap to 0 past the maximum, or down (down non-zero) with a
// wrap to the maximum. A value already above the maximum steps as if it were the maximum.
// Returns the new value.
int StepOptionValue(uint8_t *option, int maximum, int down);
// Makes the aircraft being flown the current and only marked item of the aircraft list.
void ScreenSelectCurrentItem(void);
// Clears the three selection fields of the calibration pages.
void ScreenClearSelection(void);
// 1 while the clock's time of day lies from 6:00 up to (not including) 21:00, else 0.
int TimeOfDayIsDay(void);
// Fills the statistics page (screen 14) from the run-result counters, a hit count above its
// fired count lowered to it first.
void StatisticsPageFill(void);
// The network set-up's actions: 0xDF and 0xE1 start the link; 0xF0..0xF3 choose game 1..4 and
// open the player-name entry; 0xFA starts hosting; 0xFB joins the chosen game once the name is
// not in use. Each is refused with the click where it cannot run (the link down, or already
// hosting or joined).
void NetSetupAction(uint16_t code);
// Pours a text into the 16 lines of the orders page (screen 20) under its heading.
void OrdersPagePour(const char *heading, const char *text, int length);

// ---- Numeric fields -------------------------------------------------------------------------

enum NumberFieldId : int8_t {
    NUMBER_NONE = -1,
    NUMBER_WIND_DIRECTION,
    NUMBER_WIND_SPEED,
    NUMBER_VISIBILITY,
    NUMBER_HIGH_LAYER,
    NUMBER_MIDDLE_LAYER,
    NUMBER_LOW_LAYER,
    NUMBER_TIME_HOURS,
    NUMBER_TIME_MINUTES,
    NUMBER_SENSITIVITY_X,
    NUMBER_SENSITIVITY_Y,
    NUMBER_DEAD_ZONE,
    NUMBER_FIELD_COUNT
};
struct NumberFieldState {
    int8_t field;            // NumberFieldId being edited
    uint32_t heldSince;      // the time the key went down (ms)
    uint32_t nextRepeat;
    uint32_t blinkUntil;
    int8_t direction;        // +1, -1, 0 while no key is held
    int8_t redrawCountdown;
};
extern NumberFieldState NumberField;
// The field's value and its limits as the pages see them.
int NumberFieldValue(NumberFieldId id);
// Makes a field the one being edited (at the time `nowMs`).
void NumberFieldBegin(NumberFieldId id, uint32_t nowMs);
// One step of the field being edited at the time `nowMs` with the key the menu holds (a scan
// code, 0 none): "+" (0x0D, keypad 0x4E) steps up, "-" (0x0C, keypad 0x4A) down, at once and,
// after a 500 ms hold, every 48 ms with a step growing from the first step to the last over
// 3,584 ms; another key ends the editing.
void NumberFieldStep(uint32_t nowMs, int key);
// Once a frame while the menu is up: the step with the key held on the keyboard.
void OptionEditStep(void);

// ---- Input device and calibration pages -----------------------------------------------------

// The calibration page selector's values (g_overlayState.pauseOverlayKind).
enum : int8_t { CAL_PAGE_STICK_TEST = 0x33, CAL_PAGE_BUTTONS = 0x34, CAL_PAGE_THROTTLE = 0x38 };

// The input layer's calibration steps and verdicts, and the cockpit kind chosen again for the
// player's new aircraft, installed by the application layer.
struct OptionInputHooks {
    void (*StickToControls)(void);
    void (*CalibCentre)(void);
    void (*CalibMin)(void);
    void (*CalibMax)(void);
    void (*CalibThrottleMax)(void);
    void (*CalibThrottleMin)(void);
    void (*CalibRudderCentre)(void);
    void (*CalibRudderMin)(void);
    void (*CalibRudderMax)(void);
    void (*CalibDefaults)(void);
    void (*FlagsSetStick)(void);
    void (*FlagsSetThrottle)(void);
    void (*FlagsSetRudder)(void);
    int (*StickAccepted)(void);     // the last centre reading was accepted
    int (*ThrottleAccepted)(void);
    int (*RudderAccepted)(void);
    void (*CockpitKindSelect)(void);
};
// Null or a table of nulls: nothing is calibrated and nothing is accepted.
void OptionInputHooksInstall(const OptionInputHooks *hooks);

// The marker positions in virtual screen units.
struct CalMarkers {
    int stickX, stickY;
    int throttleY;
    int rudderX, rudderY;
};
// From the stick (-128..127 each axis), the throttle control (-16..120) and the rudder
// reading (-1024..1024), each limited to its panel.
CalMarkers CalMarkersFor(int stickX, int stickY, int throttle, int rudder);
// Runs a calibration page's action (0x25..0x3E, and the live pages again from the overlay).
void JoyCalibAction(uint16_t code);
// The name of a button function (1..36), or "  - - -     AB5" for any other binding.
const char *JoyButtonFunctionName(int function);
// Fills the 15 button lines from the bindings; a two-button stick shows functions 1 and 18.
void JoyButtonListFill(int twoButtonStick);
