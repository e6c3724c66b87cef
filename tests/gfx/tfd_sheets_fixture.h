// The Direct3D stand-in opened into an 800 x 600 2D target with the sample world's texture-font
// glyph sheets registered in the effects library as the start-up registers them: the base of
// every test that draws texture-font text through the driver.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "tests/gfx/d3d_fixture.h"
#include "tools/mkworld/mkw_tfdfont.h"

// Each glyph sheet becomes a surface that is entered under one id in two tables: the slot record
// gives its size and format, the surface list gives the driver its pixels. Ids run on from 13
// through the fonts in order, and tests must load each font with its first sheet's id. TearDown
// empties the tables and releases the surfaces before the base class finishes.
class TfdSheetsTest : public D3dTest {
protected:
    TexSlot slots[20] = {};
    std::vector<IDirectDrawSurface7 *> sheets;
    void SetUp() override
    {
        D3dTest::SetUp();
        ASSERT_EQ(Open(1), 0);
        Target2d(800, 600);
        // The count is the last id, 19, for an array of 20 records.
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
    }
    void TearDown() override
    {
        // Counting the sheets made so far also suits a SetUp that stopped halfway, since TearDown
        // still runs then.
        for (int id = 13; id < 13 + (int)sheets.size(); ++id) pDD7TextureLists[TFD_EFFECTS_LIBRARY].surfaces[id] = nullptr;
        // The texture is unbound before its surface is released.
        if (g_d3d.D3dDevice) g_d3d.D3dDevice->SetTexture(0, nullptr);
        for (IDirectDrawSurface7 *s : sheets) s->Release();
        sheets.clear();
        TexSlotArrays[TFD_EFFECTS_LIBRARY] = {nullptr, 0};
        FontState.font = nullptr;
        D3dTest::TearDown();
    }
};
