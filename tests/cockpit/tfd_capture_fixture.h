// The fixture of the captured-frame tests of the text screens and overlays: the Direct3D
// stand-in opened into an 800 x 600 2D target, the sample world's texture fonts registered in
// the effects library as the start-up registers them, and the first font loaded as the
// engine's.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cockpit/screens.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "gfx/drvsoft.h"
#include "gfx/palentry.h"
#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "tests/gfx/d3d_fixture.h"
#include "tools/mkworld/mkw_tfdfont.h"

class TfdCaptureTest : public D3dTest {
protected:
    TexSlot slots[20] = {};
    std::vector<IDirectDrawSurface7 *> sheets;
    TfdFont *font = nullptr;
    void SetUp() override
    {
        D3dTest::SetUp();
        ASSERT_EQ(Open(1), 0);
        Target2d(800, 600);
        // The texture fonts' glyph sheets in the effects library, as the start-up registers them.
        TexSlotArrays[TFD_EFFECTS_LIBRARY] = {slots, 19};
        int id = 13;
        for (const MkwTfdFontData &f : MkwTfdFonts())
            for (const MkwTfdSheet &s : f.sheets) {
                DWORD w = MKW_TFD_SHEET_SIDE, h = MKW_TFD_SHEET_SIDE;
                D3DX_SURFACEFORMAT format = D3DX_SF_A8R8G8B8;
                IDirectDrawSurface7 *surface = nullptr;
                ASSERT_EQ(D3DXCreateTexture(g_d3d.D3dDevice, nullptr, &w, &h, &format, nullptr, &surface, nullptr), DD_OK);
                ASSERT_EQ(D3DXLoadTextureFromMemory(g_d3d.D3dDevice, surface, 0, s.bgra.data(), nullptr, format,
                                                    4 * MKW_TFD_SHEET_SIDE, nullptr, 0), DD_OK);
                slots[id] = TexSlot{};
                slots[id].state = 1;
                slots[id].width = slots[id].height = MKW_TFD_SHEET_SIDE;
                slots[id].format = IMG_ARGB_8888;
                slots[id].hasAlpha = 1;
                pDD7TextureLists[TFD_EFFECTS_LIBRARY].surfaces[id] = surface;
                sheets.push_back(surface);
                ++id;
            }
        const MkwTfdFontData &first = MkwTfdFonts()[0];
        std::string path = dir + first.name;
        ASSERT_TRUE(TestWriteFile(path, std::string(first.tfd.begin(), first.tfd.end())));
        int32_t sum = 0;
        font = FontLoadTfd(path.c_str(), 13, &sum);
        ASSERT_NE(font, nullptr);
        FontStateReset();
        FontScalesUpdate();
        FontFirst = font;
        NamedColorsInit();
        g_menuTransform = {40, 48, 0, 0};
        SimConfig &c = g_simConfig;  // the see-through panel colour's defaults
        c.menu1Red = 0.3f, c.menu1Grn = 0.5f, c.menu1Blu = 0.7f, c.menu1Alp = 0.9f;
        g_displayMode.currentCode = SCREEN_KIND_OTHER;
    }
    void TearDown() override
    {
        ScreenStateReset();
        SimPaused = 0;
        FontFirst = nullptr;
        FontState.font = nullptr;
        FontFree(font);
        for (int id = 13; id < 13 + (int)sheets.size(); ++id) pDD7TextureLists[TFD_EFFECTS_LIBRARY].surfaces[id] = nullptr;
        if (g_d3d.D3dDevice) g_d3d.D3dDevice->SetTexture(0, nullptr);
        for (IDirectDrawSurface7 *s : sheets) s->Release();
        TexSlotArrays[TFD_EFFECTS_LIBRARY] = {nullptr, 0};
        D3dTest::TearDown();
    }
};
