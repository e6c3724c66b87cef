// Glide driver: loading the Glide library, opening the board for a display mode, the switch
// that installs the Glide operation set, and closing.
#pragma once

// 0, or a negative value when the library or the board cannot be opened.
int DriverOpen_Glide(int displayMode);
void DriverClose_Glide(void);
// SetMode with the mode, the operation set and the frame slots.
void SwitchToGlide(int displayMode);
// Sets the display mode on the open driver; 0, or -1 when the mode cannot be set.
int StartGlide(int displayMode);
