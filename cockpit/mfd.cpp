// MFD displays and page cycling: the display lists and panel layouts by cockpit kind, the walk
// over the displays that locks each texture (or makes its software pixels the 2D target), the
// key selection and page cycling, the clearing of a display on a page change, and the pages'
// colour and fill helpers. Owns the display tables, the working layout and SelectedDisplayId.
#include "cockpit/mfd.h"

#include <algorithm>
#include <cstring>

#include "cockpit/avionics.h"
#include "cockpit/hud.h"
#include "cockpit/keycommand.h"
#include "cockpit/panel.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "gfx/drvswitch.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/palette.h"
#include "gfx/softtex.h"
#include "gfx/texslot.h"
#include "sim/simloop.h"

// Runs the cockpit displays once per frame of flight. PanelSelectDisplayList and PanelSelectLayout
// pick the tables for CockpitKind and must run again when the kind changes; until
// PanelSelectLayout has run, the rectangles are all zero. MfdDisplaysDraw then walks the current
// list: it applies the pending key, publishes the rectangle, texture and page number in globals,
// makes the texture the 2D target and calls MfdPageDraw. That clears the display if needed and
// calls the page's handler, which takes no arguments and works from those globals and the current
// colour.
uint8_t SelectedDisplayId = 9;
uint8_t MfdDisplay8SubMode;
MfdPageRect MfdPage;
int32_t MfdPageTexture, MfdPageNumber;
PanelLayout PanelWorkingLayout;

// ---- The display lists -------------------------------------------------------------------------

// The common cycle 7, 8, 9, 10, 2, 3 (each page cleared every frame) from a start index.
#define MFD_CYCLE(start) {start, {7, 1, 8, 1, 9, 1, 10, 1, 2, 1, 3, 1, -1, 0}}
// A cycle of one page: advancing meets the -1 in the second pair and falls back to index 0, so the
// page stays the same.
#define MFD_SINGLE(page, flags) {0, {page, flags, -1, 0}}
// Each display owns its record, so cycling one leaves the others alone. The start index picks the
// first page: 1 gives page 8, 0 gives page 7 and 2 gives page 9.
static PageCycleRecord s_k3Page11 = MFD_SINGLE(11, 0), s_k3F6 = MFD_CYCLE(1), s_k3F7 = MFD_CYCLE(0),
                       s_k3F8 = MFD_CYCLE(2);
static PageCycleRecord s_k1F5 = MFD_CYCLE(0), s_k1F6 = MFD_CYCLE(1), s_k1F7 = MFD_CYCLE(2),
                       s_k1Page11 = MFD_SINGLE(11, 1);
static PageCycleRecord s_k2F5 = MFD_CYCLE(0), s_k2Page12 = MFD_SINGLE(12, 1), s_k2F6 = MFD_CYCLE(1),
                       s_k2F7 = MFD_CYCLE(3), s_k2Page11 = MFD_SINGLE(11, 1), s_k2F8 = MFD_CYCLE(2);
static PageCycleRecord s_k4F5 = MFD_CYCLE(0), s_k4Page7 = MFD_SINGLE(7, 0), s_k4F6 = MFD_CYCLE(0),
                       s_k4F7 = MFD_CYCLE(0), s_k4Page11 = MFD_SINGLE(11, 1);
#undef MFD_CYCLE
#undef MFD_SINGLE

enum : int32_t { F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42 };
static constexpr uint32_t RT = MFD_TEXTURE_ROWTABLE;
#define MFD_ENDROW {nullptr, MFD_END, 0, -1, 0, 0, 0}
// An entry with key 0 cannot be selected or cycled, because the walk ignores a pending key of 0.
// The page 11 entry also has redraw -1, so its texture is never cleared here.
static MfdDisplayEntry s_list3[] = {
    {&s_k3Page11, 0, 20, -1, -1, 7, 205 | RT}, {&s_k3F6, F6, 4, -1, 0, 6, 200 | RT},
    {&s_k3F7, F7, 20, -1, 0, 8, 201 | RT},     {&s_k3F8, F8, 28, -1, 0, 9, 202 | RT},
    MFD_ENDROW,
};
// The F8 entry has no cycle and must stay right behind the F6 entry: it works on the last cycle
// the walk met, which makes F6 and F8 two keys of display 9.
static MfdDisplayEntry s_list1[] = {
    {&s_k1F5, F5, 12, -1, 0, 7, 200 | RT}, {&s_k1F6, F6, 4, -1, 0, 9, 202 | RT},
    {nullptr, F8, 4, -1, 0, 9, 202},       {&s_k1F7, F7, 20, -1, 0, 8, 201 | RT},
    {&s_k1Page11, 0, 20, -1, 0, 8, 205},   MFD_ENDROW,
};
static MfdDisplayEntry s_list2[] = {
    {&s_k2F5, F5, 12, -1, 0, 7, 200 | RT}, {&s_k2Page12, 0, 36, -1, 0, 7, 204},
    {&s_k2F6, F6, 4, -1, 0, 6, 201 | RT},  {&s_k2F7, F7, 20, -1, 0, 8, 202 | RT},
    {&s_k2Page11, 0, 44, -1, 0, 8, 205},   {&s_k2F8, F8, 28, -1, 0, 9, 203 | RT},
    MFD_ENDROW,
};
// The page 7 entry draws into texture 200 as the F5 entry does, so it must come after it, and its
// redraw of -1 keeps it from wiping what the F5 entry has just drawn.
static MfdDisplayEntry s_list4[] = {
    {&s_k4F5, F5, 12, -1, 0, 7, 200 | RT},     {&s_k4Page7, 0, 20, -1, -1, 8, 200},
    {&s_k4F6, F6, 4, -1, 0, 9, 203 | RT},      {nullptr, F8, 4, -1, 0, 9, 203},
    {&s_k4F7, F7, 20, -1, 0, 8, 202 | RT},     {&s_k4Page11, 0, 20, -1, -1, 8, 205 | RT},
    MFD_ENDROW,
};
#undef MFD_ENDROW

DisplayListRow DisplayListTable[] = {{3, s_list3}, {1, s_list1}, {2, s_list2}, {4, s_list4}, {-1, nullptr}};
static MfdDisplayEntry *s_currentList = s_list3;

MfdDisplayEntry *MfdCurrentList(void) { return s_currentList; }

void PanelSelectDisplayList(void)
{
    // The first row, kind 3, serves a kind that has no row. The lists are not copied, so a
    // display's cycle position survives a change to another list and back.
    s_currentList = DisplayListTable[0].list;
    for (const DisplayListRow *r = DisplayListTable; r->kind != -1; ++r)
        if (r->kind == CockpitKind) {
            s_currentList = r->list;
            return;
        }
}

// ---- The panel layouts -----------------------------------------------------------------------

namespace {
// The values that differ between cockpit kinds; MakeLayout supplies the rest, the same for each
// kind but for one rectangle.
struct LayoutFields {
    int16_t autoLabel[2];
    int16_t gauge1[4], gauge2[4];
    int16_t radarBlock, airTargetBlock;
    bool kind1;
};

constexpr PanelLayout MakeLayout(const LayoutFields &s)
{
    PanelLayout l{};
    // Offsets are in bytes and the array holds 16-bit words, hence the halving: put(84, {3, 72})
    // fills w[42] and w[43], the x and y that TextAt(84, ...) reads. Words not put stay 0. The
    // layouts are constexpr, so an offset past the array fails to compile.
    auto put = [&l](int offset, std::initializer_list<int16_t> v) {
        int i = offset / 2;
        for (int16_t x : v) l.w[i++] = x;
    };
    for (int off : {4, 12, 20, 28, 36, 44}) put(off, {0, 0, 127, 127});
    // Must follow the loop, which would otherwise overwrite this rectangle with the common one.
    if (s.kind1) put(36, {0, 2, 127, 127});
    put(84, {3, 72});
    put(88, {3, 80});
    put(92, {34, 80});
    put(96, {34, 72});
    put(100, {84, 3});
    put(104, {79, 80});
    put(108, {14, 30});
    put(116, {34, 38});
    put(120, {51, 38});
    put(144, {s.autoLabel[0], s.autoLabel[1]});
    put(164, {3, 3});
    put(168, {32, 3});
    put(172, {46, 3});
    put(176, {30, 3});
    put(180, {31, 3});
    put(184, {3, 12});
    put(188, {30, 12});
    put(192, {s.gauge1[0], s.gauge1[1], s.gauge1[2], s.gauge1[3]});
    put(200, {s.gauge2[0], s.gauge2[1], s.gauge2[2], s.gauge2[3]});
    // Row shifts that the radar and air target pages hand to TargetBlock; kind 4's -9 lifts the
    // block nine rows.
    put(310, {s.radarBlock});
    put(314, {s.airTargetBlock});
    return l;
}
}  // namespace

static constexpr PanelLayout s_layout1 = MakeLayout({{89, 5}, {72, 22, 75, 60}, {91, 22, 94, 60}, 7, 0, true});
static constexpr PanelLayout s_layout2 = MakeLayout({{9, 5}, {98, 44, 101, 72}, {0, 0, 0, 0}, 14, 10, false});
static constexpr PanelLayout s_layout3 = MakeLayout({{0, 0}, {47, 98, 49, 126}, {67, 98, 69, 126}, 7, 0, false});
static constexpr PanelLayout s_layout4 = MakeLayout({{65, 5}, {46, 67, 47, 121}, {61, 67, 62, 121}, -9, 0, false});

const PanelLayoutRow PanelLayoutTable[] = {
    {2, &s_layout2}, {3, &s_layout3}, {1, &s_layout1}, {4, &s_layout4}, {-1, nullptr}};

void PanelSelectLayout(void)
{
    // The fallback is the first row here too, which in this table is kind 2. The layout is copied,
    // so changes to PanelWorkingLayout leave the constant tables as they are.
    const PanelLayout *found = PanelLayoutTable[0].layout;
    for (const PanelLayoutRow *r = PanelLayoutTable; r->kind != -1; ++r)
        if (r->kind == CockpitKind) {
            found = r->layout;
            break;
        }
    PanelWorkingLayout = *found;
}

// ---- Colours and the fill ----------------------------------------------------------------------

static uint16_t Pack565(uint8_t r, uint8_t g, uint8_t b)
{
    // Keeps the top 5, 6 and 5 bits: (40, 200, 40) becomes 5, 50 and 5, packed as 0x2E45.
    return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

uint16_t MfdBackground565(void) { return (uint16_t)g_simConfig.mfdColour; }

void MfdColour(uint8_t r, uint8_t g, uint8_t b, uint8_t index)
{
    // Both forms are set because a caller does not know the target's depth; FillSpan picks the one
    // that fits.
    G2dTextState.colour2d = Pack565(r, g, b);
    G2dTextState.colourIndex = index;
}

void MfdColourIndex(uint8_t index) { G2dTextState.colourIndex = index; }

// One colour for a span: the 565 value on a 16-bit target, the palette index on an 8-bit one.
static void FillSpan(int x0, int y0, int x1, int y1, uint16_t value565, uint8_t index)
{
    const G2dRowTable &t = g_g2dRowTable;
    const int bpp = t.bytesPerPixel == 2 ? 2 : 1;
    // The edges are inclusive. The pitch limits the span as well as the width, so a row is never
    // written past its own bytes: a pitch of 256 at 2 bytes per pixel ends at x = 127. A rectangle
    // wholly outside ends up reversed and the loops do not run.
    const int right = std::min<int>(std::min<int>(g_g2dClip.right, t.width - 1), (int)t.pitch / bpp - 1);
    if (x0 < 0) x0 = 0;
    if (x0 < g_g2dClip.left) x0 = g_g2dClip.left;
    if (x1 > right) x1 = right;
    if (y0 < 0) y0 = 0;
    if (y0 < g_g2dClip.top) y0 = g_g2dClip.top;
    if (y1 > g_g2dClip.bottom) y1 = g_g2dClip.bottom;
    if (y1 >= t.rowCount) y1 = t.rowCount - 1;
    for (int y = y0; y <= y1; ++y) {
        uint8_t *row = G2dRowStart(y);
        if (!row) continue;
        for (int x = x0; x <= x1; ++x) {
            if (bpp == 2) std::memcpy(row + 2 * (size_t)x, &value565, 2);
            else row[x] = index;
        }
    }
}

void MfdFillRect(int x0, int y0, int x1, int y1)
{
    FillSpan(x0, y0, x1, y1, (uint16_t)G2dTextState.colour2d, G2dTextState.colourIndex);
}

void MfdDisplayDeadlineRestart(void) { HudHoldDeadline = SimClock.halves + 4; }

// ---- The walk ----------------------------------------------------------------------------------

static int CurrentPage(const PageCycleRecord *c)
{
    const int i = c->index;
    return i >= 0 && i < PAGE_CYCLE_PAIRS ? c->pairs[2 * i] : -1;
}

static void CycleAdvance(PageCycleRecord *c)
{
    int i = c->index + 1;
    // Wraps at the end mark, or at the array's end when all seven pairs are used. In the common
    // cycle index 5 (page 3) steps to 6, finds -1 and returns to 0 (page 7). lastPage is left
    // alone, which is how MfdPageDraw notices the change.
    if (i < 0 || i >= PAGE_CYCLE_PAIRS || c->pairs[2 * i] == -1) i = 0;
    c->index = i;
    const int page = c->pairs[2 * i];
    if (page == 1) MfdDisplayDeadlineRestart();
    if (page == 10) MfdDisplay8SubMode = 1;
}

void MfdPageDraw(MfdDisplayEntry *e)
{
    PageCycleRecord *c = e->cycle;
    const int i = c->index;
    // lastPage holds a cycle index, not a page number, and starts at -1, so the first draw clears.
    // An entry marked never skips this block and keeps its -1.
    if (e->redraw != MFD_REDRAW_NEVER) {
        const bool clearEvery = i >= 0 && i < PAGE_CYCLE_PAIRS && (c->pairs[2 * i + 1] & PAGE_FLAG_CLEAR);
        if (clearEvery || i != e->lastPage) {
            e->redraw = 1;
            e->lastPage = i;
        }
    }
    if (e->redraw == 1) {
        e->redraw = 0;
        // The whole display less its right column, as the clipped fill leaves it.
        FillSpan(g_g2dClip.left, g_g2dClip.top, g_g2dClip.right - 1, g_g2dClip.bottom, MfdBackground565(),
                 MFD_BACKGROUND_INDEX);
    }
    // With the avionics setting at 0 the display is still cleared, but no page is drawn on it.
    if (g_simConfig.kvAvionics != 0) {
        const int page = CurrentPage(c);
        if (page >= 0 && page < PANEL_PAGES) PanelPageTable[page]();
    }
}

int MfdPageDrawSoftware(uint32_t texture)
{
    // Bit 31 is a flag, not part of the texture number, so it is masked off for the lookup and
    // passed to G2dTargetSet separately. A return of 1 makes the walk skip the display.
    SoftwareTextureRecord *r = SoftwareTextureRecordOf(TEXLIB_OBJECTS, (int)(texture & ~MFD_TEXTURE_ROWTABLE));
    if (!r || !r->pixels || r->size <= 0 || r->rowLength < r->size) return 1;
    // A record whose pixels cannot hold size x size pixels gets no target: a page must not
    // write outside its texture.
    G2dTargetSet(r->pixels, r->size, r->size, r->rowLength, 0, texture & MFD_TEXTURE_ROWTABLE);
    // Set after G2dTargetSet so that it holds for this target: FillSpan then writes palette
    // indices, one byte per pixel.
    g_g2dRowTable.bytesPerPixel = 1;
    g_g2dClip = G2dClipRect{0, r->size - 1, 0, r->size - 1};
    return 0;
}

void MfdDisplaysDraw(void)
{
    // Leaves before PendingDisplayKey is reset, so a key pressed outside flight stays pending.
    if (!FlightRunning()) return;
    MfdDrawActive = 1;
    const bool d3d = g_driverSwitch.currentDriver == DRIVER_D3D;
    const int32_t rowTop = G2dTextState.textRowTop, rowBottom = G2dTextState.textRowBottom;
    const uint8_t font = G2dTextState.font;
    G2dTextState.font = 0;
    PageCycleRecord *lastCycle = nullptr;
    for (MfdDisplayEntry *e = s_currentList; e && e->key != MFD_END; ++e) {
        if (e->cycle) {
            lastCycle = e->cycle;
            const int16_t *w = &PanelWorkingLayout.w[e->layoutOffset / 2];
            MfdPage = MfdPageRect{w[0], w[1], w[2], w[3]};
        }
        // The first press selects a display and a further press cycles it. In list 1, F6 cycles at
        // once at the start, since display 9 is already selected: index 1 goes to 2, page 9. F8
        // does the same, but its entry comes after the display was drawn, so the new page shows on
        // the next frame.
        if (PendingDisplayKey != 0 && PendingDisplayKey == e->key) {
            if (SelectedDisplayId != e->displayId) {
                SelectedDisplayId = (uint8_t)e->displayId;
            } else if (lastCycle) {
                CycleAdvance(lastCycle);
            }
        }
        if (!e->cycle) continue;
        const int texture = (int)(e->texture & ~MFD_TEXTURE_ROWTABLE);
        MfdPageTexture = texture;
        // Read after the key handling, so a page just cycled to is the one published and drawn.
        MfdPageNumber = CurrentPage(e->cycle);
        if (!d3d) {
            if (MfdPageDrawSoftware(e->texture) != 0) continue;
        } else if (AvionicsLockMfdTexture(0, 1, texture) != 0) {
            continue;
        }
        // Texts stay inside the display's rows.
        G2dTextState.textRowTop = 0;
        // Depends on the row count of the target just set, so it cannot move above the lock.
        G2dTextState.textRowBottom = g_g2dRowTable.rowCount - 1;
        MfdPageDraw(e);
        if (d3d) AvionicsDrawMfd(CockpitKind, 0, MfdPageNumber);
        AvionicsUnlockMfdTexture(1, texture);
    }
    G2dTextState.textRowTop = rowTop;
    G2dTextState.textRowBottom = rowBottom;
    G2dTextState.font = font;
    // Dropped even when no entry matched, such as F5 with list 3, so it cannot act on a later
    // frame.
    PendingDisplayKey = 0;
    MfdDrawActive = 0;
}
