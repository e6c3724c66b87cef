// In-flight menu. Not built yet beyond the selection state and the two feedback calls the
// keyboard frame and the joystick page use.
#pragma once
#include <cstdint>

// The open menu page is InFlightMenuPage (core/base/framestate.h): non-zero while one is open.
struct MenuSelectionState {
    int32_t actionIndex;  // negative = no pending action
    int32_t itemIndex;
};
extern MenuSelectionState MenuSelection;

// The menu sound at volume 0x7fff.
void MenuSoundPlay(void);
// The menu click and the input repeat timer.
void MenuClickFeedback(void);
