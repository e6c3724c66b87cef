// Option pages: the option actions of the pause menu's items, the value fields written into
// their screens, the aircraft list's current item and the calibration pages' selection. Not
// built yet beyond their least forms: no action changes a setting and no field is rewritten.
#pragma once
#include <cstdint>

// Runs the option action of a chosen item or of a page redraw (the action code, up to 0x104).
void MenuAction(uint16_t code);
// Writes every value field of the pages from its setting.
void ScreenRefreshFields(void);
// Makes the aircraft being flown the current and only marked item of the aircraft list.
void ScreenSelectCurrentItem(void);
// Clears the three selection fields of the calibration pages.
void ScreenClearSelection(void);
// 1 while the clock's time of day lies from 6:00 up to (not including) 21:00, else 0.
int TimeOfDayIsDay(void);

// Steps an option byte: up with a wrap to 0 past the maximum, or down (down non-zero) with a
// wrap to the maximum. A value already above the maximum steps as if it were the maximum.
void StepOptionValue(uint8_t *option, int maximum, int down);
