// Direct3D texture slots over the Direct3D 7 stand-in: creation, re-creation by format,
// stride, size and reload request, the null-data warning, ids at the capacity, palette
// sharing, every source format loaded into every offered format, lock and unlock errors, and
// two threads registering and drawing at once.
#include "gfx/d3dtex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "gfx/cockpitdraw.h"
#include "gfx/d3ddrv.h"
#include "gfx/d3dops.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/palette.h"
#include "gfx/texslot.h"
#include "shim/d3d7/d3d7_testctl.h"
#include "tests/support/test_support.h"

namespace {

// A 768-byte palette: index 0 black, 1 white, the rest grey by index.
static std::vector<uint8_t> TestPalette()
{
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = (uint8_t)i;
    // The loop above leaves index 1 at the near-black 1, 1, 1, so its three bytes are raised to
    // 255 here. The bitmap helper fills with index 1 unless told otherwise, which is why a
    // converted texture is expected to read back as 0xFFFFFFFF.
    p[3] = p[4] = p[5] = 255;
    return p;
}

// Fixture that gives each test its own device, log directory and slot arrays, while the code under
// test reaches all of them through globals. SetUp therefore writes every global a test may have
// changed, and TearDown clears the pointers to objects that end with the test.
class D3dTex : public ::testing::Test {
protected:
    std::string dir;
    // These vectors own the slot memory; TexSlotArraySet only gets their data pointer. They must
    // not grow or be reassigned while an array is set, or the global table would point at freed
    // memory.
    std::vector<TexSlot> slots[TEX_LIB_COUNT];
    ID3DXContext *context = nullptr;
    std::vector<uint8_t> palette = TestPalette();

    void SetUp() override
    {
        dir = TestTempDir("d3dtex") + "/";
        DebugLogStart(dir.c_str());
        SimLogSetCategories(LOG_ALL);
        D3d7StandInSetControls(nullptr);
        ASSERT_EQ(D3DXInitialize(), DD_OK);
        ASSERT_EQ(D3DXCreateContextEx(D3DX_DEFAULT, 0, nullptr, nullptr, 16, 0, 16, 0, 1, 64, 64, 0, &context),
                  DD_OK);
        g_d3d.D3dContext = context;
        // The device and the DirectDraw object come from the context as counted references of
        // their own, so TearDown releases each of them besides the context.
        g_d3d.D3dDirectDraw = context->GetDD();
        g_d3d.D3dDevice = context->GetD3DDevice();
        D3dPixelFormatsBuild();
        // The surface lists are global and end at an entry whose surfaces pointer is null. Entries
        // are nulled without a Release, since a pointer left here would belong to a device that no
        // longer exists.
        for (TexSurfaceList *l = pDD7TextureLists; l->surfaces; ++l)
            for (int i = 0; i < l->capacity; ++i) l->surfaces[i] = nullptr;
        for (int lib = 0; lib < TEX_LIB_COUNT; ++lib) {
            // 40 slots are enough for most libraries and make a low id such as 201 invalid.
            // TEXLIB_XTRA gets 600, more than the 512 surfaces its list holds, so that a refusal
            // of id 512 must come from the list's capacity and not from the slot count.
            int count = lib == TEXLIB_XTRA ? 600 : 40;
            // One slot more than the count that is set, because TearDown also tries the id equal
            // to the count. With 40 slots that is index 40, which still lies inside the vector.
            slots[lib].assign((size_t)count + 1, TexSlot{});
            TexSlotArraySet(lib, slots[lib].data(), count);
        }
        // With the option off, 8-bit images take the D3DX creation and load path; tests of the
        // direct surface path switch it on themselves. Both this and the map flags outlive a test,
        // so they are set back here.
        g_simConfig.usePalettizedTextures = 0;
        MapViewFlags = {};
        ASSERT_EQ(TerrainPalettesCreate(), 0);
    }
    void TearDown() override
    {
        // Textures go first, while their device, slot arrays and palette records still exist. Ids
        // that were not in use just return 1, which is ignored, so a test need not free what it
        // registered.
        for (int lib = 0; lib < TEX_LIB_COUNT; ++lib) {
            for (int tex = 0; tex <= TexSlotArrays[lib].count; ++tex) FreeTexture_D3D(lib, tex);
            // Detached because the vector behind the array is destroyed together with the fixture.
            TexSlotArraySet(lib, nullptr, 0);
        }
        TerrainPalettesDestroy();
        if (g_d3d.D3dDevice) g_d3d.D3dDevice->Release();
        if (g_d3d.D3dDirectDraw) g_d3d.D3dDirectDraw->Release();
        if (context) context->Release();
        g_d3d.D3dContext = nullptr;
        g_d3d.D3dDirectDraw = nullptr;
        g_d3d.D3dDevice = nullptr;
        D3DXUninitialize();
        D3d7StandInSetControls(nullptr);
        SimLogSetOutputs(0);
    }
    // Reads the file as it stands at the moment of the call. A string taken earlier does not
    // contain later lines, so a test has to call this again after the step whose message it looks
    // for.
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
    // A bitmap of w x h pixels of the format, every byte `fill`, rows `pitch` bytes apart.
    static G2dBitmap Bitmap(int w, int h, int format, int pitch = 0, uint8_t fill = 1)
    {
        G2dBitmap b = {};
        b.width = w;
        b.height = h;
        b.format = format;
        // A pitch of 0 means packed rows: 16 pixels of IMG_RGB_565 give 32 bytes. A larger pitch,
        // such as 48 for the same row, leaves padding that a loader has to step over.
        b.pitch = pitch ? pitch : w * ImgBytesPerPixel(format);
        // The pixels come from MemAlloc because a registration with freeSource 1 frees them
        // through the program's own memory routines, as Drop does. A buffer from new or a vector
        // could not be handed over like that.
        b.pixels = static_cast<uint8_t *>(MemAlloc((size_t)b.pitch * h));
        memset(b.pixels, fill, (size_t)b.pitch * h);
        return b;
    }
    // Accepts a bitmap whose pixels the registration has already freed, since that leaves the
    // pointer null. It is needed after registrations with freeSource 0, where the caller still
    // owns the buffer.
    static void Drop(G2dBitmap *b)
    {
        if (b->pixels) MemFreeAndNull(&b->pixels);
    }
};

TEST_F(D3dTex, FirstRegistrationCreatesLoadsAndFreesTheSource) {
    G2dBitmap b = Bitmap(16, 8, IMG_PAL_8);
    // A refused registration must leave the source alone even with freeSource 1, because the next
    // line registers the same pixels under a valid id.
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_OBJECTS, 201, 1, &b, palette.data()), 1);  // id above count 40
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_OBJECTS, 3, 1, &b, palette.data()), 0);
    EXPECT_EQ(b.pixels, nullptr);
    const TexSlot &s = slots[TEXLIB_OBJECTS][3];
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.height, 8);
    EXPECT_EQ(s.stride, 16);
    EXPECT_EQ(s.format, IMG_PAL_8);
    // The device offers palettised textures here, so source and surface format agree although the
    // palettised option is off. They differ only when D3DX has to convert.
    EXPECT_EQ(s.deviceFormat, IMG_PAL_8);
    // The derived fields follow from 16 x 8 pixels at one byte each: 2 to the power 4 is 16, and
    // 16 bytes a row times 8 rows is 128.
    EXPECT_EQ(s.widthLog2, 4);
    EXPECT_EQ(s.word48, -1);
    EXPECT_EQ(s.dataSize, 128);
    EXPECT_EQ(s.ownPalette, 1);
    EXPECT_NE(s.palette, nullptr);
    EXPECT_NE(TexSurfaceGet(TEXLIB_OBJECTS, 3), nullptr);
    std::string log = Log();
    EXPECT_NE(log.find("TextureCreate_D3D(lib= 1, tex= 3, wid=  16, hite=   8, ZR4fmt=  6)\n"), std::string::npos);
    EXPECT_NE(log.find(" D3dTextureCreateX(lib= 1, tex= 3): D3DXCreateTexture()\n"), std::string::npos);
    EXPECT_NE(log.find("RegisterTexture_D3D(lib= 1  tex= 3): XlMemFreeResetPtr(0x"), std::string::npos);
}

TEST_F(D3dTex, TheDirect3dSetReachesTheSlotsThroughTheTable) {
    DriverVect saved = g_driverVect;
    // Starting from the no-op set makes sure that a working entry below was filled by one of the
    // two set-up calls and not left over from an earlier driver. The saved table is put back at
    // the end because it is shared by the whole program.
    g_driverVect = g_driverNoopSet;
    VectProcdures_D3D();
    FrameSlotsSet_D3D();
    G2dBitmap b = Bitmap(8, 8, IMG_ARGB_1555);
    ASSERT_EQ(g_driverVect.RegisterTexture(TEXLIB_EFFECTS, 13, 1, &b, nullptr), 0);
    EXPECT_EQ(slots[TEXLIB_EFFECTS][13].hasAlpha, 1);
    void *bits = nullptr;
    int w, h, pitch, fmt;
    EXPECT_EQ(g_driverVect.TextureLock(TEXLIB_EFFECTS, 13, &bits, &w, &h, &pitch, &fmt), 0);
    EXPECT_EQ(fmt, IMG_ARGB_1555);
    EXPECT_EQ(g_driverVect.TextureUnlock(TEXLIB_EFFECTS, 13), 0);
    EXPECT_EQ(g_driverVect.FreeTexture(TEXLIB_EFFECTS, 13), 0);
    // State and surface are checked together, since a slot marked free while its surface is still
    // listed counts as an internal error elsewhere.
    EXPECT_EQ(slots[TEXLIB_EFFECTS][13].state, 0);
    EXPECT_EQ(TexSurfaceGet(TEXLIB_EFFECTS, 13), nullptr);
    g_driverVect = saved;
}

TEST_F(D3dTex, ReRegistrationKeepsOrReCreatesTheSurface) {
    struct Case {
        const char *what;
        int w, h, format, pitch;
        bool reload;
        bool recreate;
    };
    // The order of the cases matters, as each starts from the slot the one before left behind.
    // "Other stride" keeps the 1555 format and goes only from 32 to 48 bytes; "smaller image"
    // keeps format and stride and changes only the size, so each reason for re-creation is met
    // alone.
    const Case cases[] = {
        {"same image", 16, 16, IMG_RGB_565, 32, false, false},
        {"reload pending", 16, 16, IMG_RGB_565, 32, true, true},
        {"other format", 16, 16, IMG_ARGB_1555, 32, false, true},
        {"other stride", 16, 16, IMG_ARGB_1555, 48, false, true},
        {"smaller image", 8, 8, IMG_ARGB_1555, 48, false, true},
        {"same again", 8, 8, IMG_ARGB_1555, 48, false, false},
    };
    G2dBitmap first = Bitmap(16, 16, IMG_RGB_565, 32);
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_GEO0, 5, 1, &first, nullptr), 0);
    TexSlot &s = slots[TEXLIB_GEO0][5];
    for (const Case &c : cases) {
        SimLogSetOutputs(0);
        DebugLogStart(dir.c_str());
        SimLogSetCategories(LOG_ALL);
        // Compared only where the surface must be kept. A re-created surface may be given the
        // address of the one just released, so a differing pointer would prove nothing there and
        // the log lines are used instead.
        IDirectDrawSurface7 *before = TexSurfaceGet(TEXLIB_GEO0, 5);
        // Taken before the registration overwrites them, because the message prints the old values
        // beside the new ones.
        int oldFormat = s.format, oldStride = s.stride;
        // Set by hand to stand for a reload request. With an otherwise identical image it is the
        // only thing that can force the new surface, and the registration has to clear it, or the
        // next case would re-create as well.
        s.reloadPending = c.reload ? 1 : 0;
        G2dBitmap b = Bitmap(c.w, c.h, c.format, c.pitch);
        ASSERT_EQ(RegisterTexture_D3D(TEXLIB_GEO0, 5, 0, &b, nullptr), 0) << c.what;
        EXPECT_NE(b.pixels, nullptr) << c.what;  // freeSource 0 keeps them
        // With freeSource 0 the slot holds the caller's pointer and not a copy. Once Drop has run,
        // s.data is stale until the next registration replaces it.
        EXPECT_EQ(s.data, b.pixels) << c.what;
        EXPECT_EQ(s.reloadPending, 0) << c.what;
        EXPECT_EQ(s.width, c.w) << c.what;
        EXPECT_EQ(s.stride, c.pitch) << c.what;
        EXPECT_EQ(s.format, c.format) << c.what;
        std::string log = Log();
        char line[200];
        if (c.recreate) {
            snprintf(line, sizeof line,
                     "  Need to RE-create texture: lib= 4  tex= 5  Old fmt= %i  New fmt= %i  Old stride= %i  "
                     "New stride= %i\n",
                     oldFormat, c.format, oldStride, c.pitch);
            EXPECT_NE(log.find(line), std::string::npos) << c.what;
            EXPECT_NE(log.find("Freeing (Release()) texture object... lib= 4, tex= 5"), std::string::npos);
        } else {
            snprintf(line, sizeof line, "  Texture slot already created: lib= 4  tex= 5  fmt= %i  stride= %i\n",
                     c.format, c.pitch);
            EXPECT_NE(log.find(line), std::string::npos) << c.what;
            EXPECT_EQ(TexSurfaceGet(TEXLIB_GEO0, 5), before) << c.what;
        }
        Drop(&b);
    }
}

TEST_F(D3dTex, NullDataAndBadIdsChangeNothing) {
    G2dBitmap b = Bitmap(8, 8, IMG_RGB_565);
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_TERRAIN, 2, 0, &b, nullptr), 0);
    // A byte copy of the whole slot, so the memcmp below also catches a change to a field that no
    // other check looks at.
    TexSlot before = slots[TEXLIB_TERRAIN][2];
    // Shares everything with b except the pixel pointer, so null data is the only reason for the
    // refusal. The buffer still belongs to b alone.
    G2dBitmap empty = b;
    empty.pixels = nullptr;
    EXPECT_EQ(RegisterTexture_D3D(TEXLIB_TERRAIN, 2, 1, &empty, nullptr), 1);
    EXPECT_EQ(memcmp(&before, &slots[TEXLIB_TERRAIN][2], sizeof before), 0);
    EXPECT_NE(Log().find("  WARNING: Can't register NULL data! (lib= 0  tex= 2)\n"), std::string::npos);

    // The capacity id is refused everywhere, even with a larger slot array (XTRA: 512).
    EXPECT_EQ(RegisterTexture_D3D(TEXLIB_XTRA, 512, 0, &b, nullptr), 1);
    EXPECT_EQ(TextureCreate_D3D(TEXLIB_XTRA, 512, "", b.pixels, 8, 8, IMG_RGB_565), 1);
    EXPECT_EQ(TextureLoad_D3D(TEXLIB_XTRA, 512, b.pixels, IMG_RGB_565, IMG_RGB_565, 16, nullptr), 1);
    EXPECT_EQ(slots[TEXLIB_XTRA][512].state, 0);
    // 511 is the last valid id of a list of 512. Its success shows that the refusals of 512 above
    // are not off by one.
    EXPECT_EQ(RegisterTexture_D3D(TEXLIB_XTRA, 511, 0, &b, nullptr), 0);
    // The two other range errors: a negative id in a valid library, and a library number that is
    // itself out of range.
    EXPECT_EQ(RegisterTexture_D3D(TEXLIB_GEO5, -1, 0, &b, nullptr), 1);
    EXPECT_EQ(RegisterTexture_D3D(10, 0, 0, &b, nullptr), 1);
    std::string log = Log();
    EXPECT_NE(log.find("TextureCreate_D3D(lib= 3, tex= 512): ERROR invalid texId!\n"), std::string::npos);
    EXPECT_NE(log.find("TextureLoad_D3Df(lib= 3, tex= 512): ERROR invalid texId!\n"), std::string::npos);

    // A created slot refuses a second creation; a free slot refuses a load and a free.
    EXPECT_EQ(TextureCreate_D3D(TEXLIB_TERRAIN, 2, "", b.pixels, 8, 8, IMG_RGB_565), 1);
    EXPECT_NE(Log().find("TextureCreate_D3D(lib= 0, tex= 2): ERROR texture already in use!\n"), std::string::npos);
    EXPECT_EQ(TextureLoad_D3D(TEXLIB_TERRAIN, 9, b.pixels, IMG_RGB_565, IMG_RGB_565, 16, nullptr), 1);
    EXPECT_EQ(FreeTexture_D3D(TEXLIB_TERRAIN, 9), 1);
    EXPECT_EQ(FreeTexture_D3D(TEXLIB_TERRAIN, 2), 0);
    EXPECT_EQ(FreeTexture_D3D(TEXLIB_TERRAIN, 2), 1);
    // A free slot with a surface left in its list entry is an internal error.
    uint32_t errors = DebugInternalErrors();
    G2dBitmap c = Bitmap(8, 8, IMG_RGB_565);
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_TERRAIN, 4, 0, &c, nullptr), 0);
    // Forces the inconsistent state by hand: marked free, but with the surface still listed. The
    // state is set back to 1 further down so that TearDown can release that surface in the normal
    // way.
    slots[TEXLIB_TERRAIN][4].state = 0;
    EXPECT_EQ(FreeTexture_D3D(TEXLIB_TERRAIN, 4), 1);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_NE(Log().find("ERROR: slot in pDD7TextureLists should have been NULL! (libId= 0, texId= 4)\n"),
              std::string::npos);
    slots[TEXLIB_TERRAIN][4].state = 1;
    Drop(&b);
    Drop(&c);
}

TEST_F(D3dTex, GeoLibrariesShareThePaletteRecordsOthersOwnOne) {
    // Counts palette destructions from here on. Freeing the four geo tiles must add none, since
    // they only point at shared records, while the terrain texture with its own record must add
    // exactly one.
    int destroys = numPalDestroys;
    G2dBitmap g = Bitmap(8, 8, IMG_PAL_8);
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_GEO2, 1, 0, &g, palette.data()), 0);
    EXPECT_EQ(slots[TEXLIB_GEO2][1].palette, TerrainPalRec);
    EXPECT_EQ(slots[TEXLIB_GEO2][1].ownPalette, 0);
    // Flags {1, 1, 0} choose the map record and {1, 0, 0} further down the terrain record, so the
    // first flag alone is not enough to switch.
    MapViewFlags = {1, 1, 0};
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_GEO2, 2, 0, &g, palette.data()), 0);
    EXPECT_EQ(slots[TEXLIB_GEO2][2].palette, MapPalRec);
    MapViewFlags = {1, 0, 0};
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_GEO2, 3, 0, &g, palette.data()), 0);
    EXPECT_EQ(slots[TEXLIB_GEO2][3].palette, TerrainPalRec);
    // No palette, or not a palettised image: no record.
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_GEO2, 4, 0, &g, nullptr), 0);
    EXPECT_EQ(slots[TEXLIB_GEO2][4].palette, nullptr);
    G2dBitmap rgb = Bitmap(8, 8, IMG_RGB_565);
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_EFFECTS, 1, 0, &rgb, palette.data()), 0);
    EXPECT_EQ(slots[TEXLIB_EFFECTS][1].palette, nullptr);
    for (int t = 1; t <= 4; ++t) EXPECT_EQ(FreeTexture_D3D(TEXLIB_GEO2, t), 0);
    EXPECT_EQ(numPalDestroys, destroys);

    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_TERRAIN, 1, 0, &g, palette.data()), 0);
    EXPECT_EQ(slots[TEXLIB_TERRAIN][1].ownPalette, 1);
    EXPECT_NE(slots[TEXLIB_TERRAIN][1].palette, TerrainPalRec);
    EXPECT_EQ(FreeTexture_D3D(TEXLIB_TERRAIN, 1), 0);
    EXPECT_EQ(numPalDestroys, destroys + 1);
    EXPECT_EQ(slots[TEXLIB_TERRAIN][1].palette, nullptr);
    Drop(&g);
    Drop(&rgb);
}

TEST_F(D3dTex, PalettisedTexturesTakeTheSurfacePathWhenAsked) {
    g_simConfig.usePalettizedTextures = 1;
    G2dBitmap b = Bitmap(8, 4, IMG_PAL_8, 12, 7);
    // Each row's first byte is marked 0x10 to 0x13, at source offsets 0, 12, 24 and 36. A loader
    // that stepped by the width of 8 would start row 1 at offset 8 and find the fill value 7
    // instead of 0x11.
    for (int y = 0; y < 4; ++y) b.pixels[y * 12] = (uint8_t)(0x10 + y);
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_EFFECTS, 6, 0, &b, palette.data()), 0);
    std::string log = Log();
    EXPECT_NE(log.find(" D3dTextureCreateSurf(lib= 2, tex= 6)\n"), std::string::npos);
    EXPECT_NE(log.find(" D3dTextureLoadSurf(lib= 2, tex= 6)\n"), std::string::npos);
    void *bits = nullptr;
    int w = 0, h = 0, pitch = 0, fmt = 0;
    ASSERT_EQ(D3dTextureLock(TEXLIB_EFFECTS, 6, &bits, &w, &h, &pitch, &fmt), 0);
    EXPECT_EQ(fmt, IMG_PAL_8);
    const uint8_t *p = static_cast<const uint8_t *>(bits);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(p[y * pitch], 0x10 + y);  // rows taken 12 source bytes apart
        EXPECT_EQ(p[y * pitch + 7], 7);
    }
    EXPECT_EQ(D3dTextureUnlock(TEXLIB_EFFECTS, 6), 0);
    Drop(&b);
}

TEST_F(D3dTex, WithoutPalettisedTexturesD3dxConvertsAndSaysSo) {
    // The current controls are copied and one field is changed, so the other settings keep their
    // values.
    D3d7StandInControls c = *D3d7StandInGetControls();
    c.noPalettedTextures = true;
    D3d7StandInSetControls(&c);
    g_simConfig.usePalettizedTextures = 1;  // asked for, but the device does not offer it
    EXPECT_EQ(D3dFormatSupported(IMG_PAL_8), 0);
    G2dBitmap b = Bitmap(4, 4, IMG_PAL_8);  // every pixel index 1: white
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_OBJECTS, 7, 0, &b, palette.data()), 0);
    const TexSlot &s = slots[TEXLIB_OBJECTS][7];
    // The slot keeps both formats: format is what the image was registered with and decides
    // whether a later registration matches, while deviceFormat is what the surface really holds
    // and what a lock reports.
    EXPECT_EQ(s.format, IMG_PAL_8);
    EXPECT_EQ(s.deviceFormat, IMG_ARGB_8888);
    std::string log = Log();
    // Searched as one string, so the three lines must follow each other directly, with no other
    // message between them.
    size_t at = log.find("  D3dTextureCreateX(lib= 1, tex= 7):\n"
                         "   WARNING: board/driver does not support D3D pixel format 7.\n"
                         "   Conversion taking place to D3D format 2\n");
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(log.find(" D3dTextureCreateSurf("), std::string::npos);
    void *bits = nullptr;
    int w, h, pitch, fmt;
    ASSERT_EQ(D3dTextureLock(TEXLIB_OBJECTS, 7, &bits, &w, &h, &pitch, &fmt), 0);
    uint32_t px;
    memcpy(&px, bits, 4);
    EXPECT_EQ(px, 0xFFFFFFFFu);  // the palette's white, through the slot's own record
    EXPECT_EQ(D3dTextureUnlock(TEXLIB_OBJECTS, 7), 0);
    Drop(&b);
}

// Source pixels: opaque white, opaque black (alpha-only sources: full and no alpha).
struct SourceFormat {
    int format;
    // Bytes in memory order, low byte first: white in IMG_RGB_555 is 0x7FFF and is written 0xFF,
    // 0x7F. The vector's length also serves as the source's bytes per pixel.
    std::vector<uint8_t> white, black;
};
// Expected device pixels of opaque white, opaque black and transparent white.
struct DeviceFormat {
    // Bytes of one pixel on the surface, which can differ from the source: IMG_RGB_888 takes 3
    // bytes in an image but 4 on the device.
    int format, bytes;
    // The mask drops bits the format gives no meaning to, such as the top bit of IMG_RGB_555 or
    // the fourth byte of IMG_RGB_888, whose content is not checked.
    uint32_t white, black, clearWhite, mask;
};

TEST_F(D3dTex, EverySourceFormatLoadsIntoEveryOfferedFormat) {
    const SourceFormat sources[] = {
        {IMG_ALPHA_8, {0xFF}, {0x00}},
        {IMG_INTENS_8, {0xFF}, {0x00}},
        {IMG_PAL_8, {0x01}, {0x00}},
        {IMG_RGB_555, {0xFF, 0x7F}, {0, 0}},
        {IMG_RGB_565, {0xFF, 0xFF}, {0, 0}},
        {IMG_ARGB_1555, {0xFF, 0xFF}, {0x00, 0x80}},
        {IMG_ARGB_4444, {0xFF, 0xFF}, {0x00, 0xF0}},
        {IMG_RGB_888, {0xFF, 0xFF, 0xFF}, {0, 0, 0}},
        {IMG_ARGB_8888, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0xFF}},
    };
    // An alpha-only surface stores opacity and no colour, so opaque white and opaque black both
    // read 0xFF there. An intensity surface is the reverse: clear white still reads 0xFF because
    // its alpha is lost.
    const DeviceFormat devices[] = {
        {IMG_PAL_8, 1, 0x01, 0x00, 0x00, 0xFF},
        {IMG_ALPHA_8, 1, 0xFF, 0xFF, 0x00, 0xFF},
        {IMG_INTENS_8, 1, 0xFF, 0x00, 0xFF, 0xFF},
        {IMG_RGB_555, 2, 0x7FFF, 0x0000, 0x7FFF, 0x7FFF},
        {IMG_RGB_565, 2, 0xFFFF, 0x0000, 0xFFFF, 0xFFFF},
        {IMG_ARGB_1555, 2, 0xFFFF, 0x8000, 0x7FFF, 0xFFFF},
        {IMG_ARGB_4444, 2, 0xFFFF, 0xF000, 0x0FFF, 0xFFFF},
        {IMG_RGB_888, 4, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF},
        {IMG_ARGB_8888, 4, 0xFFFFFFFF, 0xFF000000, 0x00FFFFFF, 0xFFFFFFFF},
    };
    // Creation and load are called directly here, without the registration that would make a
    // palette record, so one is built by hand.
    PalRec pal = {};
    pal.count = 256;
    memcpy(pal.rgb, palette.data(), 768);
    for (const DeviceFormat &d : devices) {
        ASSERT_EQ(D3dFormatSupported(d.format), 1) << d.format;
        for (const SourceFormat &s : sources) {
            // Indices stay indices; true colour into a palettised surface is not asked for.
            if (d.format == IMG_PAL_8 && s.format != IMG_PAL_8) continue;
            const int tex = 10;
            int bpp = (int)s.white.size();
            // Two pixels a row, four rows, padded to 16 bytes.
            std::vector<uint8_t> src(64, 0xEE);
            for (int y = 0; y < 4; ++y) {
                memcpy(&src[y * 16], s.white.data(), bpp);
                memcpy(&src[y * 16 + bpp], s.black.data(), bpp);
            }
            // On success the creation returns the format it obtained, not 0 as the registration
            // does, so this also shows that no other format was substituted.
            ASSERT_EQ(TextureCreate_D3D(TEXLIB_EFFECTS, tex, "", src.data(), 2, 4, d.format), d.format);
            ASSERT_EQ(TextureLoad_D3D(TEXLIB_EFFECTS, tex, src.data(), s.format, d.format, 16,
                                      s.format == IMG_PAL_8 ? &pal : nullptr), 0)
                << s.format << " into " << d.format;
            // The lock reports the format noted in the slot. As the registration is bypassed, the
            // test has to note it.
            slots[TEXLIB_EFFECTS][tex].deviceFormat = d.format;
            void *bits = nullptr;
            int w, h, pitch, fmt;
            ASSERT_EQ(D3dTextureLock(TEXLIB_EFFECTS, tex, &bits, &w, &h, &pitch, &fmt), 0);
            int db = d.bytes;
            for (int y = 0; y < 4; ++y) {
                const uint8_t *row = static_cast<const uint8_t *>(bits) + y * pitch;
                uint32_t p0 = 0, p1 = 0;
                // Only the pixel's own bytes are copied into a zeroed word. On a little-endian
                // machine the bytes 0xFF, 0x7F become 0x7FFF, which compares directly with the
                // table.
                memcpy(&p0, row, db);
                memcpy(&p1, row + db, db);
                uint32_t wantWhite = d.white;
                // The second pixel of an alpha-only source is the byte 0, which means white with
                // no alpha and not black. Loaded into IMG_ARGB_4444 it gives 0x0FFF, where the
                // other sources give 0xF000.
                uint32_t wantBlack = s.format == IMG_ALPHA_8 ? d.clearWhite : d.black;
                EXPECT_EQ(p0 & d.mask, wantWhite & d.mask) << s.format << " into " << d.format << " row " << y;
                EXPECT_EQ(p1 & d.mask, wantBlack & d.mask) << s.format << " into " << d.format << " row " << y;
            }
            EXPECT_EQ(D3dTextureUnlock(TEXLIB_EFFECTS, tex), 0);
            EXPECT_EQ(FreeTexture_D3D(TEXLIB_EFFECTS, tex), 0);
        }
    }
}

TEST_F(D3dTex, LockAndUnlockErrors) {
    G2dBitmap b = Bitmap(8, 8, IMG_RGB_565);
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_OBJECTS, 1, 0, &b, nullptr), 0);
    void *bits = nullptr;
    int w = 0, h = 0, pitch = 0, fmt = 0;
    uint32_t errors = DebugInternalErrors();
    ASSERT_EQ(D3dTextureLock(TEXLIB_OBJECTS, 1, &bits, &w, &h, &pitch, &fmt), 0);
    EXPECT_NE(bits, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    EXPECT_GE(pitch, 16);
    EXPECT_EQ(fmt, IMG_RGB_565);
    // A second lock before the unlock is refused and counted as an internal error; the first lock
    // stays valid and the unlock that follows succeeds.
    EXPECT_EQ(D3dTextureLock(TEXLIB_OBJECTS, 1, &bits, &w, &h, &pitch, &fmt), 1);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(D3dTextureUnlock(TEXLIB_OBJECTS, 1), 0);
    EXPECT_EQ(slots[TEXLIB_OBJECTS][1].locked, 0);
    // Unlocking an unlocked slot counts an error and still unlocks.
    EXPECT_EQ(D3dTextureUnlock(TEXLIB_OBJECTS, 1), 1);  // the surface itself was not locked
    EXPECT_EQ(DebugInternalErrors(), errors + 2);
    // Free slot, no surface, bad id.
    EXPECT_EQ(D3dTextureLock(TEXLIB_OBJECTS, 2, &bits, &w, &h, &pitch, &fmt), 1);
    EXPECT_EQ(D3dTextureUnlock(TEXLIB_OBJECTS, 2), 1);
    EXPECT_EQ(D3dTextureLock(TEXLIB_XTRA, 512, &bits, &w, &h, &pitch, &fmt), 1);
    // A refused device lock is logged and leaves the slot unlocked.
    D3d7StandInControls c = *D3d7StandInGetControls();
    c.failLock = true;
    D3d7StandInSetControls(&c);
    EXPECT_EQ(D3dTextureLock(TEXLIB_OBJECTS, 1, &bits, &w, &h, &pitch, &fmt), 1);
    EXPECT_EQ(slots[TEXLIB_OBJECTS][1].locked, 0);
    EXPECT_NE(Log().find("D3dTextureLock(lib= 1, tex= 1): ERROR could not lock texture!\n"), std::string::npos);
    // And a registration whose load cannot lock reports the failure.
    g_simConfig.usePalettizedTextures = 1;
    G2dBitmap p = Bitmap(8, 8, IMG_PAL_8);
    EXPECT_EQ(RegisterTexture_D3D(TEXLIB_OBJECTS, 3, 0, &p, palette.data()), 1);
    EXPECT_NE(Log().find("  D3dTextureLoadSurf(lib= 1, tex= 3): ERROR could not lock texture!\n"),
              std::string::npos);
    D3d7StandInSetControls(nullptr);
    Drop(&b);
    Drop(&p);
}

// The loader thread re-registers geo tiles in changing formats while the main thread registers
// its own textures and draws with them.
TEST_F(D3dTex, TwoThreadsRegisterAndDrawAtOnce) {
    for (int t = 0; t < 5; ++t) {
        G2dBitmap b = Bitmap(8, 8, IMG_RGB_565, 0, (uint8_t)t);
        ASSERT_EQ(RegisterTexture_D3D(TEXLIB_OBJECTS, t, 1, &b, nullptr), 0);
    }
    // The threads share only these atomics. The loader notes a failure in a flag, and the main
    // thread checks it after the join, so the test's assertions stay on one thread.
    std::atomic<bool> failed{false}, go{false}, stop{false};
    std::atomic<int> rounds{0};
    std::thread loader([&] {
        while (!go.load()) std::this_thread::yield();
        // Three slots a library and the format flipping each round: every registration
        // after the first round re-creates a surface.
        // It runs as long as the main thread draws, and at least 60 rounds.
        for (int round = 0; round < 60 || !stop.load(); ++round) {
            rounds = round + 1;
            G2dBitmap b = Bitmap(16, 16, round % 2 ? IMG_RGB_565 : IMG_PAL_8, 0, (uint8_t)round);
            // Nine rounds visit the three slots of all three libraries. Nine is odd, so a slot
            // meets the other format on each return: GEO1 slot 0 gets IMG_PAL_8 in round 0,
            // IMG_RGB_565 in round 9 and IMG_PAL_8 again in round 18.
            if (RegisterTexture_D3D(TEXLIB_GEO1 + (round / 3) % 3, round % 3, 1, &b, palette.data()) != 0)
                failed = true;
        }
    });
    IDirect3DDevice7 *dev = g_d3d.D3dDevice;
    D3DTLVERTEX v[3] = {{1, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {30, 1, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                        {1, 30, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1}};
    go = true;
    // Mostly drawing, now and then a registration of the main thread's own.
    for (int frame = 0; frame < 240; ++frame) {
        int tex = frame % 5;
        // True in frames 7, 15, 23 and so on, 30 times in 240 frames. Frame 7 gives slot 2 the
        // 4444 format, and frame 47 returns to that slot with 565, so these surfaces get replaced
        // too.
        if (frame % 8 == 7) {
            G2dBitmap b = Bitmap(8, 8, frame % 16 == 7 ? IMG_ARGB_4444 : IMG_RGB_565, 0, (uint8_t)frame);
            if (RegisterTexture_D3D(TEXLIB_OBJECTS, tex, 1, &b, nullptr) != 0) failed = true;
        }
        dev->BeginScene();
        // The surface is fetched anew every frame, since the registration just above may have
        // released the one used before.
        dev->SetTexture(0, TexSurfaceGet(TEXLIB_OBJECTS, tex));
        dev->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 3, 0);
        dev->EndScene();
    }
    // Without this the loader would never leave its loop and the join would hang. Its minimum of
    // 60 rounds also guarantees that all nine geo slots are filled when they are checked below.
    stop = true;
    loader.join();
    // The device holds a reference to the texture bound last, so it is unbound before TearDown
    // frees the slots.
    dev->SetTexture(0, nullptr);
    EXPECT_FALSE(failed.load());
    EXPECT_GE(rounds.load(), 60);
    for (int lib = TEXLIB_GEO1; lib <= TEXLIB_GEO1 + 2; ++lib)
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(slots[lib][t].state, 1);
            EXPECT_NE(TexSurfaceGet(lib, t), nullptr);
        }
}

}  // namespace

namespace {

TEST_F(D3dTex, ImageSmallerThanItsRoundedSurfaceLoadsOnlyItsOwnRows) {
    // 48 x 24 becomes a 64 x 32 surface; the converting load must read exactly 48 x 24 source
    // pixels (the sanitizer build catches a read past them) and leave the rest alone.
    D3d7StandInControls c = *D3d7StandInGetControls();
    c.noPalettedTextures = true;
    D3d7StandInSetControls(&c);
    g_simConfig.usePalettizedTextures = 1;
    G2dBitmap b = Bitmap(48, 24, IMG_PAL_8);  // every pixel index 1: white
    ASSERT_EQ(RegisterTexture_D3D(TEXLIB_OBJECTS, 9, 0, &b, palette.data()), 0);
    EXPECT_NE(Log().find(" D3dTextureLoadX(lib= 1, tex= 9"), std::string::npos);
    void *bits = nullptr;
    int w, h, pitch, fmt;
    ASSERT_EQ(D3dTextureLock(TEXLIB_OBJECTS, 9, &bits, &w, &h, &pitch, &fmt), 0);
    ASSERT_EQ(fmt, IMG_ARGB_8888);
    ASSERT_GE(pitch, 64 * 4);  // the surface's own rows, rounded up to 64 pixels
    const uint8_t *p = static_cast<const uint8_t *>(bits);
    // Reads one pixel by the pitch the lock returned, not by the image width. With a pitch of 256,
    // pixel (47, 23) lies at 23 * 256 + 47 * 4 = 6076.
    auto at = [&](int x, int y) {
        uint32_t v;
        memcpy(&v, p + (size_t)y * pitch + (size_t)x * 4, 4);
        return v;
    };
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(47, 23), 0xFFFFFFFFu);
    // (47, 23) is the last pixel of the image; (48, 0) and (0, 24) are the first ones past its
    // right and bottom edges. Since the whole image is white, a white pixel there would mean the
    // load had gone beyond 48 x 24.
    EXPECT_NE(at(48, 0), 0xFFFFFFFFu);
    EXPECT_NE(at(0, 24), 0xFFFFFFFFu);
    EXPECT_EQ(D3dTextureUnlock(TEXLIB_OBJECTS, 9), 0);
    Drop(&b);
}

}  // namespace
