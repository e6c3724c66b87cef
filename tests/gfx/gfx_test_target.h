// A small 8-bit 2D target for the graphics tests: a buffer wider than the target (each row's
// tail and a margin around the whole block hold a guard value), the row table and the clip
// rectangle pointed at it, and the software set installed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/drvsoft.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/spanmask.h"

struct TestTarget {
    static constexpr uint8_t kGuard = 0xEE;
    static constexpr int kMargin = 4096;
    int width, height, pitch;
    std::vector<uint8_t> block;

    TestTarget(int w, int h, int extra = 16) : width(w), height(h), pitch(w + extra) {
        block.assign((size_t)kMargin * 2 + (size_t)pitch * h, kGuard);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) At(x, y) = 0;
        g_driverSwitch = DriverSwitchState{};
        g_driverVect = DriverVect{};
        VectProcdures_Vga();
        InitSpanTables();
        g_spanMasks.spanMode = g_spanMasks.maskSelect = g_spanMasks.unmaskedDisc = 0;
        SoftRasterListsClear();
        g_softRaster.lineSuppress = 0;
        G2dTextState.colourIndex = 7;
        G2dTextState.backgroundIndex = 0xFF;
        G2dTextState.shadow = 0;
        G2dTextState.charLimit = 0;
        G2dTextState.font = 0;
        G2dTextState.windowOriginX = G2dTextState.windowOriginY = 0;
        G2dTextState.rightMargin = 7;
        g_g2dViewWindowSet = G2dClipRectFromWindow;
        G2dTargetSet(Base(), w, h, pitch, 0, 0x80000000u);
    }
    uint8_t *Base() { return block.data() + kMargin; }
    uint8_t &At(int x, int y) { return block[(size_t)kMargin + (size_t)y * pitch + (size_t)x]; }
    // Every byte outside the target still holds the guard value.
    bool OutsideUntouched() {
        for (size_t i = 0; i < block.size(); ++i) {
            long off = (long)i - kMargin;
            bool inside = off >= 0 && off < (long)pitch * height && off % pitch < width;
            if (!inside && block[i] != kGuard) return false;
        }
        return true;
    }
    int Count(uint8_t colour) {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += At(x, y) == colour;
        return n;
    }
    // The target as text, '.' for 0, '#' for `ink`, 's' for colour 0 drawn as shadow is not
    // distinguishable from 0, so shadows are drawn with the background kept at 0.
    std::string Picture(uint8_t ink) {
        std::string s;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) s += At(x, y) == ink ? '#' : At(x, y) == 0 ? '.' : '?';
            s += '\n';
        }
        return s;
    }
};
