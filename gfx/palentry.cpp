// Palette entries, palette ramps and the menus' panels: writes PalTable entries one at a
// time or as 8.8 fixed-point ramps, draws the software set's palette grid, and builds the
// plain and bevelled panel polygons in the menu colours.
#include "gfx/palentry.h"

#include <cmath>

#include "core/simconfig.h"
#include "gfx/drvsoft.h"
#include "gfx/drvswitch.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/palette.h"

// The panels and the screen scripts place things on a virtual screen of 320 x 200 over the
// 800 x 600 layout, which every display mode scales to its size: 2.5 and 3 pixels a unit.
MenuTransformRec g_menuTransform = {40, 48, 0, 0};
uint8_t PanelLastColour;

void PalEntrySet(int index, int red, int green, int blue) {
    uint8_t *e = PalTable[index & 0xFF];
    e[0] = (uint8_t)red;
    e[1] = (uint8_t)green;
    e[2] = (uint8_t)blue;
}

static uint8_t RampStore(int32_t v) {
    // 8.8 to 6 bits: shift right 10, rounded up on the last bit shifted out, limited to 63.
    int32_t c = (v >> 10) + ((v >> 9) & 1);
    return (uint8_t)(c < 0 ? 0 : c > 63 ? 63 : c);
}

static void RampOne(int n, int divisor, int stride, int first, const int start[3], const int end[3]) {
    int32_t value[3], step[3];
    for (int k = 0; k < 3; ++k) {
        value[k] = start[k] << 8;
        // A divisor count below 2 would divide by zero: such a ramp stays at its start.
        step[k] = divisor > 1 ? ((end[k] - start[k]) << 8) / (divisor - 1) : 0;
    }
    for (int e = 0; e < n; ++e) {
        if (e > 0)
            for (int k = 0; k < 3; ++k) value[k] += step[k];
        PalEntrySet(first + e * stride, RampStore(value[0]), RampStore(value[1]), RampStore(value[2]));
    }
}

void PalRampBuild(int n, int m, int stride, int first, PalRampColor a, PalRampColor middle, PalRampColor b) {
    int ca[3] = {a.red, a.green, a.blue};
    int cb[3] = {b.red, b.green, b.blue};
    if (b.red == -1) {
        const uint8_t *e = PalTable[b.green & 0xFF];
        for (int k = 0; k < 3; ++k) cb[k] = e[k] * 4;
    }
    if (middle.red < 0) {
        RampOne(n, m, stride, first, cb, ca);
        return;
    }
    int cm[3] = {middle.red, middle.green, middle.blue};
    RampOne(n / 2, m / 2, stride, first, cb, cm);
    RampOne(n - n / 2, m - m / 2, stride, first + (m / 2) * stride, cm, ca);
}

void PalShow_Vga(void) {
    int left = ScreenMetrics.width - 80, top = ScreenMetrics.height - 64;
    for (int index = 0; index < 256; ++index) {
        int x0 = left + (index / 16) * 5, y0 = top + (index % 16) * 4;
        for (int y = y0; y < y0 + 3; ++y) {
            uint8_t *row = G2dRowStart(y);
            if (!row || y < 0 || y >= g_g2dRowTable.rowCount) continue;
            for (int x = x0; x < x0 + 4; ++x)
                if (x >= 0 && x < g_g2dRowTable.width) row[x] = (uint8_t)index;
        }
    }
}

static uint8_t ColourByte(float v) {
    float s = v * 255.0f;
    return (uint8_t)(s <= 0.0f ? 0 : s >= 255.0f ? 255 : (int)s);
}

uint32_t PanelMenuColour(int which) {
    const SimConfig &c = g_simConfig;
    float r = which == 1 ? c.menu1Red : c.menu2Red, g = which == 1 ? c.menu1Grn : c.menu2Grn;
    float b = which == 1 ? c.menu1Blu : c.menu2Blu, a = which == 1 ? c.menu1Alp : c.menu2Alp;
    return ((uint32_t)ColourByte(r) << 24) | ((uint32_t)ColourByte(g) << 16) | ((uint32_t)ColourByte(b) << 8) |
           ColourByte(a);
}

static int MenuX(int x) {
    int v = ((x * g_menuTransform.sx) >> 4) + g_menuTransform.ox;
    return (int)std::lround(v * (ScreenMetrics.width / 800.0f));
}
static int MenuY(int y) {
    int v = ((y * g_menuTransform.sy) >> 4) + g_menuTransform.oy;
    return (int)std::lround(v * (ScreenMetrics.height / 600.0f));
}

static void PolyRect(int x1, int x2, int y1, int y2, uint32_t colour, uint8_t renderState) {
    G2dPolyListRec &l = g_g2dPolyList;
    l.count = 4;
    const int corners[4][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
    for (int i = 0; i < 4; ++i) {
        l.points[i][0] = (uint16_t)corners[i][0];
        l.points[i][1] = (uint16_t)corners[i][1];
    }
    g_g2dPolyStyle.renderMode = 4;  // flat, alpha
    g_g2dPolyStyle.renderState = renderState;
    g_g2dPolyStyle.colour = colour;
    G2dPolyListDraw();
}

void PanelRectFill(int x1, int x2, int y1, int y2, uint32_t colour) { PolyRect(x1, x2, y1, y2, colour, 0); }

// Steps 1 to 3 of both panels: the transformed rectangle, filled. Returns it in the four ints.
static void PanelFill(int &x1, int &x2, int &y1, int &y2, int fill) {
    x1 = MenuX(x1), x2 = MenuX(x2), y1 = MenuY(y1), y2 = MenuY(y2);
    uint32_t colour;
    if (fill == -1)
        colour = PanelMenuColour(1);
    else
        colour = g_screenOverride.on ? g_screenOverride.colour : PanelMenuColour(2);
    G2dTextState.colourIndex = (uint8_t)fill;
    PanelLastColour = (uint8_t)fill;
    PanelRectFill(x1, x2, y1, y2, colour);
}

void PanelBoxDraw(int x1, int x2, int y1, int y2, int fill, int) { PanelFill(x1, x2, y1, y2, fill); }

void PanelBoxDrawBevelled(int x1, int x2, int y1, int y2, int fill, int outline) {
    PanelFill(x1, x2, y1, y2, fill);
    G2dTextState.colourIndex = (uint8_t)outline;
    PolyRect(x1 - 1, x2 + 1, y1 - 1, y1, 0x908484FFu, 2);  // top
    PolyRect(x1 - 1, x1, y1, y2 + 1, 0xA09898FFu, 2);      // left
    PolyRect(x2, x2 + 1, y1, y2 + 1, 0x4C4C4CFFu, 2);      // right
    PolyRect(x1 - 1, x2 + 1, y2, y2 + 1, 0x5C5C5CFFu, 2);  // bottom
    if (g_driverSwitch.currentDriver == DRIVER_SOFTWARE && !g_screenOverride.on) {
        PixelPutIndex(0x26, x1 - 1, y1 - 1);
        PixelPutIndex(0x24, x2 + 1, y1 - 1);
    }
}
