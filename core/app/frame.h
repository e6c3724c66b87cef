// The frame step: one simulator frame per idle pass of the message loop.
#pragma once

// 0 go on, non-zero stop.
int SimRunFrame(void);
