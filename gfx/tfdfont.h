// Texture fonts and named colours.
#pragma once

// Packs the named colours for the current screen pixel format; run after every driver change.
void NamedColorsInit(void);
