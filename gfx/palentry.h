// Palette entries, palette ramps and the menus' panels: single PalTable entries, ramps of
// entries between two or three colours, the software set's palette grid, and the plain and
// bevelled rectangular panels drawn through the 2D polygon list.
#pragma once
#include <cstdint>

void PalEntrySet(int index, int red, int green, int blue);

// A ramp colour: 8-bit channels; as B, red -1 takes green as a palette index (its colour
// times 4); as the middle colour, a negative red means none.
struct PalRampColor {
    int16_t red, green, blue;
};
// Fills n entries from first, stride apart: from B at the first entry to A at the last,
// through M when given (divisor count m). A divisor count below 2 gives a flat ramp.
void PalRampBuild(int n, int m, int stride, int first, PalRampColor a, PalRampColor middle, PalRampColor b);

// The software set's palette grid in the lower right corner.
void PalShow_Vga(void);

// The menu coordinate transform of the current display mode: x' = x * sx / 16 + ox (likewise
// y), then times the text scale factor (width / 800, height / 600). The display tables set it.
struct MenuTransformRec {
    int32_t sx, sy, ox, oy;
};
extern MenuTransformRec g_menuTransform;
// The low byte of the last panel fill colour (the screen engine reads it).
extern uint8_t PanelLastColour;

// Packed 0xRRGGBBAA menu colours 1 and 2 from the configuration.
uint32_t PanelMenuColour(int which);
// A filled panel ("W" box) and the same with its bevelled border ("B" box); menu coordinates.
void PanelBoxDraw(int x1, int x2, int y1, int y2, int fill, int outline);
void PanelBoxDrawBevelled(int x1, int x2, int y1, int y2, int fill, int outline);
// The panel rectangle in screen pixels with the packed colour, through the 2D polygon list.
void PanelRectFill(int x1, int x2, int y1, int y2, uint32_t colour);
