// MFD displays and page cycling: the display lists and panel layouts of the four cockpit
// kinds, the per-frame walk that draws each display's page into its texture, the F5 to F8
// selection and cycling, the clearing of a display when its page changes, and the page
// rectangle and colours the information pages draw with. Owns the tables, PendingDisplayKey's
// consumption, SelectedDisplayId and the working layout.
#pragma once
#include <cstdint>

// A display's page cycle: the index of the current pair, then {page, flags} pairs ended by a
// page of -1. Flag bit 0: clear the display every frame while that page is shown.
enum : int { PAGE_CYCLE_PAIRS = 7, PAGE_FLAG_CLEAR = 1 };
struct PageCycleRecord {
    int32_t index;
    int32_t pairs[2 * PAGE_CYCLE_PAIRS];
};

// One display of a list; a list ends with an entry whose key is -1 and cycle null (the end
// mark). A null cycle record marks a second key of the nearest preceding entry with one.
enum : uint32_t { MFD_TEXTURE_ROWTABLE = 0x80000000u };
enum : int32_t { MFD_REDRAW_NEVER = -1, MFD_END = -1 };
struct MfdDisplayEntry {
    PageCycleRecord *cycle;
    int32_t key;           // 0x3F..0x42 (F5..F8), 0 none, -1 the end mark
    int32_t layoutOffset;  // byte offset of the display's rectangle in the PanelLayout
    int32_t lastPage;      // the cycle index drawn last, -1 at start
    int32_t redraw;        // -1 never clear, 0 nothing pending, 1 clear before the next draw
    int32_t displayId;     // 6..9
    uint32_t texture;      // texture of library 1; bit 31 the full row-address table
};
struct DisplayListRow {
    int32_t kind;
    MfdDisplayEntry *list;
};
extern DisplayListRow DisplayListTable[];

enum : int { PANEL_LAYOUT_WORDS = 158 };
struct PanelLayout {
    int16_t w[PANEL_LAYOUT_WORDS];
};
struct PanelLayoutRow {
    int32_t kind;
    const PanelLayout *layout;
};
extern const PanelLayoutRow PanelLayoutTable[];
// The layout of the applied kind; its fields are read by byte offset.
extern PanelLayout PanelWorkingLayout;
inline int16_t PanelLayoutWord(int byteOffset)
{
    return byteOffset >= 0 && byteOffset / 2 < PANEL_LAYOUT_WORDS ? PanelWorkingLayout.w[byteOffset / 2] : 0;
}
// The display list of the applied kind.
MfdDisplayEntry *MfdCurrentList(void);

// The rectangle of the display being drawn, and its texture and page.
struct MfdPageRect {
    int32_t x0, y0, x1, y1;
};
extern MfdPageRect MfdPage;
extern int32_t MfdPageTexture, MfdPageNumber;

// The selected display id: 9 at start; the head-up display (1) after a flight's view reset or
// the forward-look key, a multi-function display (6 to 9) after its F5 to F8 key. The head-up
// display draws only while it is the selected one.
enum : uint8_t { DISPLAY_ID_HUD = 1 };
extern uint8_t SelectedDisplayId;
// The sub-mode flag the key dispatcher keeps for display 8: set when a display cycles to page
// 10.
extern uint8_t MfdDisplay8SubMode;

// The per-frame walk (flight only).
void MfdDisplaysDraw(void);
// Clears the entry's display when needed and runs the current page's own handler.
void MfdPageDraw(MfdDisplayEntry *entry);
// Makes the software texture's pixels the 2D target: 0, or 1 when there is none.
int MfdPageDrawSoftware(uint32_t texture);
// The background colour packed from mfdRed, mfdGrn and mfdBlu (palette index 254 on palettised
// targets).
enum : uint8_t { MFD_BACKGROUND_INDEX = 254 };
uint16_t MfdBackground565(void);

// Colours of the pages: RGB 565 for texture targets and a palette index for 8-bit ones.
void MfdColour(uint8_t r, uint8_t g, uint8_t b, uint8_t index);
void MfdColourIndex(uint8_t index);
// Fills x0..x1, y0..y1 of the current page target in the current colour, clipped to the
// target and the clip window.
void MfdFillRect(int x0, int y0, int x1, int y1);

// ---- The information pages (cockpit/mfdpages.cpp) ------------------------------------------
// The pages' redraw requests: set to 1 by the mark-all routine and by their events, consumed
// by the pages (the gear lamp counts its request down by each draw).
struct MfdPageRequestsRec {
    int8_t gear, airBrake, wheelBrake, ecm, hook, weaponLine, gunLabel;
};
extern MfdPageRequestsRec MfdPageRequests;
// Titles and labels of the pages.
extern int8_t PageTitleRedraw;
// Sets every page request, the title request and the navigation page's request.
void MfdPagesMarkAll(void);
// A fuel gauge in the rectangle at the layout offset: rows from the bottom in proportion to
// fuel (x 256) over the capacity, never more than the rectangle; nothing for a capacity of 0.
void MfdFuelGauge(int layoutOffset, int32_t fuel, int32_t capacity, uint8_t r, uint8_t g, uint8_t b,
                  uint8_t index);
