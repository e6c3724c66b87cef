// The built-in screen scripts: one writable block that the build makes from
// cockpit/screenscripts.txt (406 16-bit offsets counted from the block's start, one per screen
// number, then the scripts), the value fields that the flow and the option, orders, network
// and calibration pages write in place, and the queries over the scripts. Owns the block.
#pragma once
#include <cstdint>

enum : int { SCREEN_BUILTIN_COUNT = 406 };

// The block (generated). Writable: the pages overwrite their value fields in place.
extern uint8_t ScreenBuiltinBlock[];
extern const int32_t ScreenBuiltinBlockBytes;

// A built-in screen's script: its first byte and the end of the block, or null for a number
// outside 1..406 and a number without a script.
struct ScreenScriptRef {
    const uint8_t *start;
    const uint8_t *end;
};
ScreenScriptRef ScreenBuiltinScript(int number);

// The text of a built-in screen id (library ids and numbers without a script: null): its text
// lines, without their code characters, joined by "\n". The text lives until the next call.
const char *ScreenBuiltinText(uint16_t id);

// Text line `index` (0 = the first after the header) of built-in screen `number`: its first
// code character, and in *length the characters up to its CR; null when there is no such line.
char *ScreenBuiltinLine(int number, int index, int *length = nullptr);

// The value fields the pages write in place, named in the script source. Each is LEN
// characters of one text line (the comments give the screen and the field's width).
enum ScreenFieldId : int {
    SCREEN_FIELD_NUMBER,            // 0x28 " xxx % ": four digits and two characters (7)
    SCREEN_FIELD_PLAYER_EVENT,      // 52: the player-joined or player-left line (52)
    SCREEN_FIELD_GAME_1,            // 276..279: "Game n: " then the game's line (27)
    SCREEN_FIELD_GAME_2,
    SCREEN_FIELD_GAME_3,
    SCREEN_FIELD_GAME_4,
    SCREEN_FIELD_ORDERS_HEADING,    // 20: " OBJECTIVE " or "  ORDERS   ", from column 28 (11)
    SCREEN_FIELD_TIME_HOURS,        // 202 "00  :" (2)
    SCREEN_FIELD_TIME_MINUTES,      // 203 "00" (2)
    SCREEN_FIELD_BANDITS,           // 139: the number of bandits (1)
    SCREEN_FIELD_WEATHER_HIGH_COVER,    // 236 (9)
    SCREEN_FIELD_WEATHER_MIDDLE_COVER,  // 237 (9)
    SCREEN_FIELD_WEATHER_LOW_COVER,     // 238 (9)
    SCREEN_FIELD_WEATHER_HIGH_LAYER,    // 239: thousands of feet (2)
    SCREEN_FIELD_WEATHER_MIDDLE_LAYER,  // 240 (2)
    SCREEN_FIELD_WEATHER_LOW_LAYER,     // 241 (2)
    SCREEN_FIELD_WEATHER_VISIBILITY,    // 242: miles (3)
    SCREEN_FIELD_WEATHER_WIND_DIRECTION,  // 243: degrees (3)
    SCREEN_FIELD_WEATHER_WIND_SPEED,    // 244: knots (3)
    SCREEN_FIELD_WEATHER_GUSTS,         // 245 (8)
    SCREEN_FIELD_SENSITIVITY_X,     // 193: percent (3)
    SCREEN_FIELD_SENSITIVITY_Y,     // 193 (3)
    SCREEN_FIELD_DEAD_ZONE,         // 195: percent (3)
    SCREEN_FIELD_FORCE_FEEDBACK,    // 197 (4)
    SCREEN_FIELD_JOYSTICK,          // 285 "OFF" / " ON" (3)
    SCREEN_FIELD_THROTTLE,          // 286 (3)
    SCREEN_FIELD_RUDDER,            // 287 (3)
    SCREEN_FIELD_CLOUDS,            // 322 (6)
    SCREEN_FIELD_VISIBILITY,        // 323 (5)
    SCREEN_FIELD_REDOUT,            // 328 (3)
    SCREEN_FIELD_BLACKOUT,          // 329 (3)
    SCREEN_FIELD_SUN_WASH,          // 330 (3)
    SCREEN_FIELD_LOOK_INTO_TURN,    // 331 (3)
    SCREEN_FIELD_HEAD_G_EFFECTS,    // 332 (3)
    SCREEN_FIELD_HUD_BRIGHTNESS,    // 342 (4)
    SCREEN_FIELD_PITCH_LADDER,      // 343 (6)
    SCREEN_FIELD_VIRTUAL_COCKPIT,   // 344 (3)
    SCREEN_FIELD_RADAR_AUTO_RANGE,  // 345 (3)
    SCREEN_FIELD_ONSCREEN_RADAR,    // 346 (3)
    SCREEN_FIELD_TARGETING_MODE,    // 347 (14)
    SCREEN_FIELD_ALTIMETER_MODE,    // 348 (14)
    SCREEN_FIELD_AUTOPILOT,         // 349 (3)
    SCREEN_FIELD_PULL_UP_WARNING,   // 350 (3)
    SCREEN_FIELD_WARNING_TONES,     // 351: the avionics toggle without a menu item (3)
    SCREEN_FIELD_ALL_SOUNDS,        // 362 (3)
    SCREEN_FIELD_SOUND_EFFECTS,     // 363 (4)
    SCREEN_FIELD_MUSIC,             // 364 (4)
    SCREEN_FIELD_RADIO_CHATTER,     // 365 (4)
    SCREEN_FIELD_WARNING_SIGNALS,   // 366 (4)
    SCREEN_FIELD_VOICE_WARNINGS,    // 367 (4)
    SCREEN_FIELD_ENGINE_SOUND,      // 368 (4)
    SCREEN_FIELD_INVULNERABLE,      // 374 " NO" / "YES" (3)
    SCREEN_FIELD_NO_GROUND_CRASHES, // 375 (3)
    SCREEN_FIELD_NO_COLLISIONS,     // 376 (3)
    SCREEN_FIELD_NO_SURFACE_DAMAGE, // 377 (3)
    SCREEN_FIELD_LANDING_EASE,      // 378 (9)
    SCREEN_FIELD_GUN_AIMING_EASE,   // 379 (9)
    SCREEN_FIELD_GROUND_TURBULENCE, // 380 (3)
    SCREEN_FIELD_TIME_COMPRESSION,  // 381 (3)
    SCREEN_FIELD_BUTTON_1,          // 392..406: "Bn  " then the bound function's name (30)
    SCREEN_FIELD_BUTTON_2,
    SCREEN_FIELD_BUTTON_3,
    SCREEN_FIELD_BUTTON_4,
    SCREEN_FIELD_BUTTON_5,
    SCREEN_FIELD_BUTTON_6,
    SCREEN_FIELD_BUTTON_7,
    SCREEN_FIELD_BUTTON_8,
    SCREEN_FIELD_BUTTON_9,
    SCREEN_FIELD_BUTTON_10,
    SCREEN_FIELD_BUTTON_11,
    SCREEN_FIELD_BUTTON_12,
    SCREEN_FIELD_BUTTON_13,
    SCREEN_FIELD_BUTTON_14,
    SCREEN_FIELD_BUTTON_15,
    SCREEN_FIELD_HIT_PROMPT,        // 82: the lost object's "<name> HAS BEEN HIT." (44)
    SCREEN_FIELD_COUNT
};
// Where a field lies: its offset in ScreenBuiltinBlock and its length (generated; -1 and 0
// for SCREEN_FIELD_COUNT).
struct ScreenFieldRec {
    int32_t offset;
    int32_t length;
};
ScreenFieldRec ScreenFieldLocate(ScreenFieldId id);
// The field's first character in the block (null for SCREEN_FIELD_COUNT); *length its width.
char *ScreenFieldText(ScreenFieldId id, int *length = nullptr);

// Screen 14, the statistics page: its heading (line 0) and the seven store lines (1 .. 7) of
// the flow's store names, each pointing at the line's text behind its code characters. The
// statistics counters sit at offsets 28, 37 and 48 of a line counting its code characters.
enum : int { WEAPON_STATS_LINES = 8, WEAPON_STATS_LINE_CHARS = 48 };
extern char *const WeaponStatsLines[WEAPON_STATS_LINES];
