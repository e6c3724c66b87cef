// The avionics bridge on a Direct3D display texture: an RGB 565 texture locked through the
// driver table is handed to the stand-in library of the game tree, which draws its page into
// it; the 2D layer is aimed at the same pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cockpit/avionics.h"
#include "cockpit/keycommand.h"
#include "cockpit/mfd.h"
#include "cockpit/panel.h"
#include "core/framestate.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "gfx/d3ddrv.h"
#include "gfx/d3dops.h"
#include "gfx/d3dtex.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/g2dtarget.h"
#include "gfx/imgformat.h"
#include "gfx/palette.h"
#include "gfx/texslot.h"
#include "shim/d3d7/d3d7_testctl.h"
#include "sim/simloop.h"
#include "shim/win32/win32_module.h"
#include "tests/support/test_support.h"

namespace {

class AvionicsD3d : public ::testing::Test {
protected:
    std::string dir;
    // Storage behind the global slot arrays. TearDown detaches it with a null array before the
    // vectors are destroyed.
    std::vector<TexSlot> slots[TEX_LIB_COUNT];
    ID3DXContext *context = nullptr;
    DriverVect saved{};
    void SetUp() override
    {
        dir = TestTempDir("avionics-d3d") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        D3d7StandInSetControls(nullptr);
        ASSERT_EQ(D3DXInitialize(), DD_OK);
        ASSERT_EQ(D3DXCreateContextEx(D3DX_DEFAULT, 0, nullptr, nullptr, 16, 0, 16, 0, 1, 64, 64, 0, &context),
                  DD_OK);
        g_d3d.D3dContext = context;
        g_d3d.D3dDirectDraw = context->GetDD();
        g_d3d.D3dDevice = context->GetD3DDevice();
        D3dPixelFormatsBuild();
        // The table ends at an entry without surfaces. Emptying the lists keeps pointers from an
        // earlier test's device out of this one.
        for (TexSurfaceList *l = pDD7TextureLists; l->surfaces; ++l)
            for (int i = 0; i < l->capacity; ++i) l->surfaces[i] = nullptr;
        for (int lib = 0; lib < TEX_LIB_COUNT; ++lib) {
            // One more than the count of 256, because slot numbers run from 0 to the count
            // inclusive, as the loop in TearDown shows.
            slots[lib].assign(257, TexSlot{});
            TexSlotArraySet(lib, slots[lib].data(), 256);
        }
        g_simConfig.usePalettizedTextures = 0;
        ASSERT_EQ(TerrainPalettesCreate(), 0);
        saved = g_driverVect;
        // Starts from the no-op table, so an entry that the Direct3D set-up leaves alone does
        // nothing when called.
        g_driverVect = g_driverNoopSet;
        VectProcdures_D3D();
        FrameSlotsSet_D3D();
        Win32ModuleFolderSet(ZR4_GAME_DIR);
    }
    void TearDown() override
    {
        AvionicsShutdown();
        ScreenRowTableFill(nullptr, 0, 0);
        AvionicsPageByte = 0;
        g_lfbLock = LfbLockState{};
        AvionicsBridge = AvionicsBridgeRec{nullptr, -1, 0, 0};
        Win32ModuleFolderSet(nullptr);
        g_driverVect = saved;
        for (int lib = 0; lib < TEX_LIB_COUNT; ++lib) {
            for (int tex = 0; tex <= TexSlotArrays[lib].count; ++tex) FreeTexture_D3D(lib, tex);
            TexSlotArraySet(lib, nullptr, 0);
        }
        TerrainPalettesDestroy();
        // googletest runs TearDown even after a failed ASSERT in SetUp, so these pointers may
        // still be null.
        if (g_d3d.D3dDevice) g_d3d.D3dDevice->Release();
        if (g_d3d.D3dDirectDraw) g_d3d.D3dDirectDraw->Release();
        if (context) context->Release();
        g_d3d.D3dContext = nullptr;
        g_d3d.D3dDirectDraw = nullptr;
        g_d3d.D3dDevice = nullptr;
        D3DXUninitialize();
        SimLogSetOutputs(0);
    }
};

TEST_F(AvionicsD3d, TheLibraryDrawsItsPageIntoAnRgb565Texture)
{
    G2dBitmap b = {};
    b.width = b.height = 128;
    b.format = IMG_RGB_565;
    b.pitch = 256;
    b.pixels = static_cast<uint8_t *>(MemAlloc(256 * 128));
    // Pixels that nobody draws stay 0xFFFF, which lets the count below tell them from drawn ones.
    std::memset(b.pixels, 0xFF, 256 * 128);
    ASSERT_EQ(g_driverVect.RegisterTexture(TEXLIB_EFFECTS, 5, 1, &b, nullptr), 0);
    g_simConfig.simAvionics = 1;
    ASSERT_EQ(AvionicsStart(), 0);
    ASSERT_NE(AvionicsBridge.context, nullptr);

    ASSERT_EQ(AvionicsLockMfdTexture(0, TEXLIB_EFFECTS, 5), 0);
    EXPECT_EQ(AvionicsBridge.pixelMode, 3);
    EXPECT_EQ(AvionicsPageByte, 1);
    // Taken while the texture is locked and compared further down with the address and pitch that
    // a second lock reports.
    uint8_t *row0 = G2dRowStart(0), *row1 = G2dRowStart(1);
    EXPECT_EQ(AvionicsDrawMfd(2, 0, 2), 0);
    // Drawing into the texture holds the lock kind that no unlock releases, until the unlock.
    EXPECT_EQ(g_lfbLock.kind, LFB_FRONT_READ);
    EXPECT_EQ(AvionicsUnlockMfdTexture(TEXLIB_EFFECTS, 5), 0);
    EXPECT_EQ(g_lfbLock.kind, LFB_NONE);

    void *bits = nullptr;
    int w = 0, h = 0, pitch = 0, format = 0;
    ASSERT_EQ(g_driverVect.TextureLock(TEXLIB_EFFECTS, 5, &bits, &w, &h, &pitch, &format), 0);
    ASSERT_EQ(format, IMG_RGB_565);
    // The 2D layer was aimed at the texture's rows.
    EXPECT_EQ(row0, bits);
    EXPECT_EQ(row1 - row0, pitch);
    // The background is green 20 of 255. RGB 565 keeps six bits of green from bit 5 up, so 20 >> 2
    // = 5 and 5 << 5 = 160.
    const uint16_t background = (uint16_t)((20 >> 2) << 5);
    int back = 0, drawn = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint16_t p;
            std::memcpy(&p, static_cast<uint8_t *>(bits) + (size_t)y * pitch + 2 * (size_t)x, 2);
            back += p == background;
            // Counts symbols and lines: pixels that are neither background nor the untouched fill.
            drawn += p != background && p != 0xFFFF;
        }
    g_driverVect.TextureUnlock(TEXLIB_EFFECTS, 5);
    EXPECT_GT(back, w * h / 2);
    EXPECT_GT(drawn, 50);
}

// Two F6 codes in a kind-2 cockpit: the first selects the display of texture 201, the second
// shows the next page of its cycle, which the locked texture then holds.
TEST_F(AvionicsD3d, TwoF6CodesShowTheNextPageOnTexture201)
{
    std::vector<uint8_t> blank(256 * 128, 0xFF);
    for (int tex = 200; tex <= 205; ++tex) {
        G2dBitmap b = {};
        b.width = b.height = 128;
        b.format = IMG_RGB_565;
        b.pitch = 256;
        b.pixels = static_cast<uint8_t *>(MemAlloc(256 * 128));
        std::memcpy(b.pixels, blank.data(), blank.size());
        ASSERT_EQ(g_driverVect.RegisterTexture(TEXLIB_OBJECTS, tex, 1, &b, nullptr), 0);
    }
    const uint8_t savedDriver = g_driverSwitch.currentDriver;
    g_driverSwitch.currentDriver = DRIVER_D3D;
    g_simConfig.simAvionics = 1;
    g_simConfig.kvAvionics = 1;
    ASSERT_EQ(AvionicsStart(), 0);
    FlightBits |= FLIGHT_BIT_RUNNING;
    CockpitKind = 2;
    PanelSelectDisplayList();
    PanelSelectLayout();
    // The two ASSERTs below confirm that the third entry is the one under test, so a reordered
    // list fails here and not in the pixel checks.
    MfdDisplayEntry *f6 = MfdCurrentList() + 2;
    ASSERT_EQ(f6->key, 0x40);
    ASSERT_EQ(f6->texture & ~MFD_TEXTURE_ROWTABLE, 201u);
    // Copies the texture out, row padding included. It uses EXPECT because ASSERT cannot be used
    // in a function that returns a value; a lock that gives no pixels returns an empty vector.
    auto texture201 = [&]() {
        void *bits = nullptr;
        int w = 0, h = 0, pitch = 0, format = 0;
        std::vector<uint8_t> out;
        EXPECT_EQ(g_driverVect.TextureLock(TEXLIB_OBJECTS, 201, &bits, &w, &h, &pitch, &format), 0);
        if (bits) out.assign(static_cast<uint8_t *>(bits), static_cast<uint8_t *>(bits) + (size_t)pitch * h);
        g_driverVect.TextureUnlock(TEXLIB_OBJECTS, 201);
        return out;
    };
    // A display other than the one under test is selected, so the first key code has to change the
    // selection without stepping the page.
    SelectedDisplayId = 9;
    f6->cycle->index = 1;  // page 8
    MfdDisplaysDraw();
    const std::vector<uint8_t> before = texture201();
    ASSERT_FALSE(before.empty());
    EXPECT_NE(before, std::vector<uint8_t>(before.size(), 0xFF)) << "page 8 was not drawn";
    PendingDisplayKey = 0x40;
    MfdDisplaysDraw();
    EXPECT_EQ(SelectedDisplayId, 6);
    EXPECT_EQ(f6->cycle->index, 1);
    // Drawing page 8 again must give identical bytes; otherwise the difference expected after the
    // second code would prove nothing.
    EXPECT_EQ(texture201(), before);
    PendingDisplayKey = 0x40;
    MfdDisplaysDraw();
    EXPECT_EQ(f6->cycle->index, 2);  // page 9
    EXPECT_NE(texture201(), before);
    // The fixture does not restore these three, so the test does.
    FlightBits &= (uint8_t)~FLIGHT_BIT_RUNNING;
    g_simConfig.kvAvionics = 0;
    g_driverSwitch.currentDriver = savedDriver;
}

}  // namespace
