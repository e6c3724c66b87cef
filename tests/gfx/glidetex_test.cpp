// Glide texture memory: the plan's layout and its limit, the cache's one download per texture
// and plan, the class of a texture, and flat drawing when the directory cannot give one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidetex.h"
#include "gfx/imgformat.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/vertexlists.h"
#include "tests/gfx/glide_fake.h"
#include "tests/support/test_support.h"

namespace {

class GlideTex : public ::testing::Test {
protected:
    std::string dir;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(256 * 256 * 2, 1);
    std::vector<GlideTexDirEntry> entries;
    GlideTexDirectory directory = {};
    void SetUp() override {
        dir = TestTempDir("glidetex") + "/";
        DebugLogStart(dir.c_str());
        GlideFakeInstall();
        g_glideDriver.glideTexMinAddress = 0;
        g_glideDriver.glideTexMaxAddress = 0x400000;
        g_glideCombine = GlideCombineCache{-1, -1, -1, -1, 0, 0};
        g_polyDraw = PolyDrawState{};
        TexMemPlan_Glide();
    }
    void TearDown() override {
        for (int lib = 0; lib < 8; ++lib) GlideTexDirectorySet(lib, nullptr);
        g_polyDraw = PolyDrawState{};
        g_glideApi = GlideApi{};
        SimLogSetOutputs(0);
    }
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
    // Library 1 lists textures of the given widths and IMG_ formats.
    void Directory(const std::vector<std::pair<int, int>> &textures) {
        entries.clear();
        for (auto [width, format] : textures) entries.push_back({width, format, 0, pixels.data(), width});
        directory = {GLIDE_DIR_LIST, (int32_t)entries.size(), entries.data()};
        GlideTexDirectorySet(1, &directory);
    }
    // Draws texture id `tex` of library 1 as a textured raster polygon.
    void Draw(int tex) {
        static RasterVertexList list;
        list.count = 3;
        for (int i = 0; i < 3; ++i) list.v[i] = RasterVertex{}, list.v[i].sx = i * 10, list.v[i].sy = i * 5, list.v[i].z = 100;
        g_polyDraw.rasterList = list.v;
        g_polyDraw.floatPolygon = nullptr;
        g_polyDraw.textureLibrary = 1;
        g_polyDraw.textureNumberPlusOne = tex + 1;
        TexCacheDraw_Glide();
    }
    int Slots() const {
        int n = 0;
        for (const GlideTexClass &k : g_glideTexMem.classes) n += k.count;
        return n;
    }
};

TEST_F(GlideTex, FourMegabytePlanLaysItsSlotsOutUpToTheLimit) {
    const GlideTexMemory &m = g_glideTexMem;
    EXPECT_EQ(m.planTarget, 0x400000);
    EXPECT_EQ(Slots(), 88);
    EXPECT_EQ(m.slots[0].address, 0);
    EXPECT_EQ(m.slots[8].address, 8 * 0x4000);
    EXPECT_EQ(m.slots[m.idList[m.classes[0].listStart]].address, 0x24000);
    EXPECT_EQ(m.lastEnd, 0x3F0000);
    std::string log = Log();
    EXPECT_NE(log.find("Hardware texture memory target allocation:  4194304 \n"), std::string::npos);
    EXPECT_NE(log.find("Ending address of last allocated texture:   4128768 \n"), std::string::npos);
    EXPECT_EQ(log.find("WARNING"), std::string::npos);
    // No slot reaches across the 2 MB line, and slots never overlap.
    std::vector<std::pair<int, int>> spans;
    for (const GlideTexClass &k : m.classes)
        for (int i = k.listStart; i < k.listEnd; ++i) {
            int a = m.slots[m.idList[i]].address;
            EXPECT_FALSE(a < 0x200000 && a + k.slotSize > 0x200000) << a;
            spans.push_back({a, a + k.slotSize});
        }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first);

    // A 2 MB unit plans for 2 MB; with the highest address at the last slot's end the plan
    // stops one slot short, and the class keeps only the slots it could place.
    g_glideDriver.glideTexMaxAddress = 0x3F0000;
    TexMemPlan_Glide();
    EXPECT_EQ(Slots(), 87);
    EXPECT_NE(Log().find("WARNING: HIT HARDWARE TEXTURE MEMORY LIMIT\n"), std::string::npos);
    for (const GlideTexClass &k : m.classes)
        for (int i = k.listStart; i < k.listEnd; ++i) EXPECT_GE(m.slots[m.idList[i]].address, 0);
}

TEST_F(GlideTex, PlanIsChosenByTheHighestAddress) {
    struct Case { uint32_t max; int target; };
    for (Case c : {Case{0x300000, 0x200000}, Case{0x500000, 0x400000}, Case{0x700000, 0x600000}, Case{0x800000, 0x800000}}) {
        g_glideDriver.glideTexMaxAddress = c.max;
        TexMemPlan_Glide();
        EXPECT_EQ(g_glideTexMem.planTarget, c.target);
    }
}

TEST_F(GlideTex, OneDownloadPerTexturePerPlan) {
    Directory({{64, IMG_ARGB_4444}, {32, IMG_PAL_8}});
    Draw(0);
    Draw(0);
    EXPECT_EQ(g_glideFake.count("grTexDownloadMipMap"), 1);
    // A 64-wide 4444 texture takes class 5 (64 wide, 2 bytes) and the 4444 format, LOD 2.
    const GlideTexMemory &m = g_glideTexMem;
    int slot = m.idList[m.classes[5].listStart];
    EXPECT_EQ(GlideTexMap(1)[0], slot);
    std::string source = "grTexSource 0 " + std::to_string(m.slots[slot].address) + " 3 2 12";
    EXPECT_TRUE(g_glideFake.has(source)) << source;
    Draw(1);
    EXPECT_EQ(g_glideFake.count("grTexDownloadMipMap"), 2);
    // A new plan forgets every texture.
    TexMemPlan_Glide();
    Draw(0);
    EXPECT_EQ(g_glideFake.count("grTexDownloadMipMap"), 3);
    // Reload asks for the download again.
    g_polyDraw.textureReload = 1;
    Draw(0);
    EXPECT_EQ(g_glideFake.count("grTexDownloadMipMap"), 4);
}

TEST_F(GlideTex, FullClassReusesItsLastSlotForEveryDraw) {
    // Class 1 (32 wide, 2 bytes) has two slots in the 4 MB plan.
    Directory({{32, IMG_RGB_565}, {32, IMG_RGB_565}, {32, IMG_ARGB_1555}});
    Draw(0);
    Draw(1);
    Draw(2);  // takes the last slot from texture 1
    EXPECT_EQ(GlideTexMap(1)[1], -1);
    EXPECT_EQ(GlideTexMap(1)[2], -1);
    Draw(2);
    Draw(1);
    Draw(0);
    EXPECT_EQ(g_glideFake.count("grTexDownloadMipMap"), 5);
}

TEST_F(GlideTex, RefreshedTexturesDownloadAgainInTheirFramesOnly) {
    // Library 1 texture 202 refreshes with mask 3 and phase 1.
    std::vector<std::pair<int, int>> list(203, {64, IMG_PAL_8});
    Directory(list);
    DrawingViewedObject = 1;
    for (uint32_t frame = 0; frame < 10; ++frame) {
        WorldFrameCounter = frame;
        Draw(202);
        Draw(202);
    }
    EXPECT_EQ(g_glideFake.count("grTexDownloadMipMap"), 4);  // loaded in 0, refreshed in 1, 5, 9
    DrawingViewedObject = 0;
    WorldFrameCounter = 13;
    Draw(202);
    EXPECT_EQ(g_glideFake.count("grTexDownloadMipMap"), 4);
    Draw(201 - 200);  // an ordinary texture never refreshes
    WorldFrameCounter = 17;
    DrawingViewedObject = 1;
    Draw(1);
    EXPECT_EQ(g_glideFake.count("grTexDownloadMipMap"), 5);
    WorldFrameCounter = 0;
}

TEST_F(GlideTex, TexturesWithoutAClassOrPixelsDrawFlat) {
    Directory({{48, IMG_PAL_8}, {64, IMG_PAL_4}, {64, IMG_RGB_888}, {600, IMG_PAL_8}});
    entries.push_back({64, IMG_PAL_8, 0, nullptr, 64});
    directory.count = (int32_t)entries.size();
    directory.entries = entries.data();
    for (int tex : {0, 1, 2, 3, 4, 9, 5000}) {
        GlideFakeInstall();
        Draw(tex);
        EXPECT_EQ(g_glideFake.count("grTexDownloadMipMap"), 0) << tex;
        EXPECT_EQ(g_glideFake.count("grTexSource"), 0) << tex;
        EXPECT_EQ(g_glideFake.count("grDrawPolygon"), 1) << tex;  // the flat routine
    }
    g_polyDraw.textureLibrary = 8;  // no directory beyond library 7
    GlideFakeInstall();
    Draw(0);
    g_polyDraw.textureLibrary = 8;
    EXPECT_EQ(g_glideFake.count("grTexSource"), 0);
}

TEST_F(GlideTex, PaletteDownloadConvertsSixBitComponents) {
    uint8_t rgb[768] = {};
    rgb[3] = 63, rgb[4] = 32, rgb[5] = 1;
    int before = GlidePaletteDownloads;
    uint32_t seen[256] = {};
    static uint32_t *s_seen;
    s_seen = seen;
    g_glideApi.grTexDownloadTable = [](GrChipID_t, GrTexTable_t, void *data) { std::memcpy(s_seen, data, 1024); };
    TexPaletteSet_Glide(rgb);
    EXPECT_EQ(seen[1], (252u << 16) | (128u << 8) | 4u);
    EXPECT_EQ(GlidePaletteDownloads, before + 1);
}

}  // namespace
