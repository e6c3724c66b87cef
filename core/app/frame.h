// The frame step: one simulator frame per idle pass of the message loop.
#pragma once

// 0 go on, non-zero stop.
int SimRunFrame(void);

#include <cstdint>

// The panel mode (0..2) of the view window: how the text panel shares the screen.
extern uint8_t ViewPanelMode;

// Frames of full redraw still requested (the flow and the keyboard frame set 3).
extern uint8_t ScreenRefreshCount;
