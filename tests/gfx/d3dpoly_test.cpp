// Direct3D polygon drawing by render mode on the stand-in: each row of the render-mode table
// draws a small quad, compared with a golden picture (tests/gfx/data/d3dpoly_golden.txt;
// ZR4_UPDATE_GOLDEN=1 writes it anew) and checked at its centre; and the edge cases: short
// polygons, missing textures, the pod view, long fans.
#include "tests/gfx/d3d_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "gfx/palette.h"
#include "gfx/scenestate.h"
#include "gfx/simdrawbytes.h"
#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "gfx/vertexlists.h"

namespace {

// Side of the compared picture in pixels. The test quad spans 2 to 14, so a black border stays
// visible on each side and a draw that spills over shows up.
enum : int { kSize = 16 };

// The order of the fields matters: the tests fill this with positional braces, and FloatPoly maps
// each field to its byte offset.
struct FloatVertex {
    float x, y, z, w, u, v, r, g, b, a, fog;
};

// A float polygon in the pipeline's layout.
std::vector<uint8_t> FloatPoly(const std::vector<FloatVertex> &vs)
{
    // Eight header bytes, the first four holding the vertex count, then 128 bytes a vertex. Bytes
    // not listed below stay zero. The x of vertex 1, for example, lands at 8 + 128 + 12 = 148.
    std::vector<uint8_t> p(8 + 128 * vs.size(), 0);
    int32_t n = (int32_t)vs.size();
    memcpy(p.data(), &n, 4);
    for (size_t i = 0; i < vs.size(); ++i) {
        uint8_t *v = p.data() + 8 + 128 * i;
        const FloatVertex &s = vs[i];
        const std::pair<int, float> fields[] = {{12, s.x}, {16, s.y}, {20, s.z}, {24, s.w}, {28, s.u}, {32, s.v},
                                                {40, s.r}, {44, s.g}, {48, s.b}, {68, s.a}, {72, s.fog}};
        for (const auto &f : fields) memcpy(v + f.first, &f.second, 4);
    }
    return p;
}

// The quad (2, 2) .. (14, 14) with the four corners' colours and texture coordinates.
std::vector<FloatVertex> Quad(float z, float uvMax, float a = 1.0f)
{
    // Clockwise from the top left: red, green, blue, white. Four different colours make a swapped
    // corner or a wrong shading mode change the picture.
    return {{2, 2, z, 0.5f, 0, 0, 1, 0, 0, a, 0},
            {14, 2, z, 0.5f, uvMax, 0, 0, 1, 0, a, 0},
            {14, 14, z, 0.5f, uvMax, uvMax, 0, 0, 1, a, 0},
            {2, 14, z, 0.5f, 0, uvMax, 1, 1, 1, a, 0}};
}

// Opens the device and a scene, and points library 2 at two small textures. The globals refer to
// memory and surfaces held here, so TearDown has to unhook them before this object goes.
class D3dPolyTest : public D3dTest {
protected:
    RasterVertexList list = {};
    TexSlot slots[11] = {};
    IDirectDrawSurface7 *checker = nullptr, *alphaTex = nullptr;

    void SetUp() override
    {
        D3dTest::SetUp();
        ASSERT_EQ(Open(1), 0);
        Target2d(800, 600);
        ClearBack(0);
        g_driverVect.DepthTestOff();
        ASSERT_EQ(D3dSceneBegin(), 0);
        ScenePolyState = ScenePolyStateRec{};
        TargetPodMode = 0;
        // Library 2: an 8 x 8 checker of red and white (565), and an 8 x 8 texture whose left
        // half is opaque blue and right half transparent (4444).
        TexSlotArrays[2] = {slots, 10};
        // Texel (0, 0) is white, (4, 0) and (0, 4) are red: four blocks of 4 x 4.
        checker = MakeTexture(D3DX_SF_R5G6B5, [](int x, int y) -> uint16_t { return ((x / 4 + y / 4) & 1) ? 0xF800 : 0xFFFF; });
        // The transparent half is white (0x0FFF) rather than black, so a draw that ignores alpha
        // shows up against the black target.
        alphaTex = MakeTexture(D3DX_SF_A4R4G4B4, [](int x, int) -> uint16_t { return x < 4 ? 0xF00F : 0x0FFF; });
        // Requests carry the texture number plus one: 6 selects surface 5, the checker, and 7
        // selects surface 6, the alpha texture.
        pDD7TextureLists[2].surfaces[5] = checker;
        pDD7TextureLists[2].surfaces[6] = alphaTex;
        slots[5].widthLog2 = slots[6].widthLog2 = 3;
        slots[6].hasAlpha = 1;
        PalTable[7][0] = 63, PalTable[7][1] = 0, PalTable[7][2] = 0;
        G2dTextState.colourIndex = 7;
    }
    void TearDown() override
    {
        // The list and the device let go of the textures before they are released. The pointers
        // are tested because TearDown also runs when SetUp stopped at a failed assertion. The base
        // class comes last, since the device is still needed here.
        pDD7TextureLists[2].surfaces[5] = pDD7TextureLists[2].surfaces[6] = nullptr;
        if (g_d3d.D3dDevice) g_d3d.D3dDevice->SetTexture(0, nullptr);
        if (checker) checker->Release();
        if (alphaTex) alphaTex->Release();
        TexSlotArrays[2] = {nullptr, 0};
        D3dTest::TearDown();
    }
    // The caller owns the returned surface; TearDown releases it. The source pitch of 16 bytes is
    // 8 texels of 2 bytes.
    template <class F>
    IDirectDrawSurface7 *MakeTexture(D3DX_SURFACEFORMAT format, F texel)
    {
        DWORD w = 8, h = 8;
        IDirectDrawSurface7 *s = nullptr;
        EXPECT_EQ(D3DXCreateTexture(g_d3d.D3dDevice, nullptr, &w, &h, &format, nullptr, &s, nullptr), DD_OK);
        uint16_t px[64];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) px[8 * y + x] = texel(x, y);
        EXPECT_EQ(D3DXLoadTextureFromMemory(g_d3d.D3dDevice, s, 0, px, nullptr, format, 16, nullptr, 0), DD_OK);
        return s;
    }
    // Clears floatPolygon because a float polygon takes precedence over a raster list: the float
    // cases set only floatPolygon and leave the old list pointer in place.
    void RasterQuad()
    {
        const int corners[4][2] = {{2, 2}, {14, 2}, {14, 14}, {2, 14}};
        for (int i = 0; i < 4; ++i) {
            RasterVertex &v = list.v[i];
            v = RasterVertex{};
            v.sx = corners[i][0];
            v.sy = corners[i][1];
            v.depth = 1000;
            v.invDepth = 1000 << 14;
            v.u = (i == 1 || i == 2) ? (1 << 25) : 0;
            v.v = (i >= 2) ? (1 << 25) : 0;
            // One pure colour per corner, and black at the fourth, unlike Quad. Only the first
            // corner has red, so the 0xF800 expected for mode 2 raster is that corner's colour.
            v.red = 255 * (i == 0);
            v.green = 255 * (i == 1);
            v.blue = 255 * (i == 2);
            v.shade = 7 << 16;
        }
        list.count = 4;
        g_polyDraw.rasterList = list.v;
        g_polyDraw.floatPolygon = nullptr;
    }
    std::string Picture()
    {
        std::ostringstream s;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                char hex[6];
                snprintf(hex, sizeof(hex), "%04x", Pixel(x, y));
                s << hex << (x + 1 < kSize ? " " : "\n");
            }
        }
        return s.str();
    }
};

// flatColour stores a pointer to three floats, so the colours must outlive the draw call.
const float kGreen[3] = {0, 1, 0};
const float kBlue[3] = {0, 0, 1};
const float kWhite[3] = {1, 1, 1};

// Splits the file at its "case " lines into name and picture. getline strips the line ends, so
// they are put back to match Picture() exactly. Text before the first heading is dropped.
std::map<std::string, std::string> GoldenRead(const std::string &path)
{
    std::map<std::string, std::string> m;
    std::istringstream in(TestReadFile(path));
    std::string line, name, body;
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) == 0) {
            if (!name.empty()) m[name] = body;
            name = line.substr(5);
            body.clear();
        } else {
            body += line + "\n";
        }
    }
    // No heading follows the last case, so it is stored here.
    if (!name.empty()) m[name] = body;
    return m;
}

TEST_F(D3dPolyTest, EachRenderModeMatchesItsGoldenPicture)
{
    struct Case {
        const char *name;
        int mode;
        bool raster;
        int texPlusOne;    // 0 untextured
        // Zero means the centre is not checked on its own and only the golden picture decides.
        uint16_t centre;   // expected pixel at (8, 8)
    };
    // Centres are 565 values. Mode 3 draws at alpha 0.5 over black: half of white is 16, 32, 16,
    // which packs to 0x8410.
    const Case cases[] = {
        {"mode 0 palette flat", 0, false, 0, 0xF800},
        {"mode 1 flat", 1, false, 0, 0x07E0},
        {"mode 1 flat raster", 1, true, 0, 0x001F},
        {"mode 2 shaded", 2, false, 0, 0},
        {"mode 2 shaded raster", 2, true, 0, 0xF800},
        {"mode 3 translucent", 3, false, 0, 0x8410},
        {"mode 4 constant", 4, false, 0, 0x8000},
        {"mode 4 constant raster", 4, true, 0, 0x8000},
        {"mode 5 texture flat", 5, false, 6, 0},
        {"mode 6 screen texture", 6, false, 6, 0},
        {"mode 7 texture alpha mask", 7, false, 7, 0},
        {"mode 8 biased constant", 8, false, 0, 0x8000},
        {"mode 9 texture vertex colour", 9, false, 6, 0},
        {"mode 9 texture raster", 9, true, 6, 0},
        {"mode 10 decal", 10, false, 6, 0},
        {"mode 11 texture vertex colour", 11, false, 7, 0},
    };
    std::string path = std::string(ZR4_SOURCE_DIR) + "/tests/gfx/data/d3dpoly_golden.txt";
    bool update = getenv("ZR4_UPDATE_GOLDEN") && getenv("ZR4_UPDATE_GOLDEN")[0] == '1';
    std::map<std::string, std::string> golden = GoldenRead(path);
    std::string written;
    for (const Case &c : cases) {
        ClearBack(0);
        D3dRenderModeCacheReset();  // each case applies its mode's state
        // Declared outside the branches because floatPolygon only points into it; it has to live
        // until the draw below.
        std::vector<uint8_t> poly;
        if (c.raster) {
            RasterQuad();
        } else {
            // Texture coordinates: in texels x 2^17 for modes 9 to 11 (8 texels wide), 0 .. 1
            // for the screen-space modes, and as they are in the translucent queue for mode 5.
            float uv = (c.mode >= 9) ? 8.0f * 131072.0f : 1.0f;
            poly = FloatPoly(Quad(c.mode == 6 || c.mode == 7 ? 0.5f : 1000.0f, uv, c.mode == 3 ? 0.5f : 1.0f));
            g_polyDraw.floatPolygon = poly.data();
        }
        ScenePolyState.translucentQueue = c.mode == 5;
        ScenePolyState.overlayDecal = c.mode == 10;
        ScenePolyState.decalDistance = 16;
        g_polyDraw.renderMode = c.mode;
        g_polyDraw.textureLibrary = 2;
        g_polyDraw.textureNumberPlusOne = c.texPlusOne;
        // Mode 1 uses blue for the raster list and green for the float polygon, so the two paths
        // cannot be mistaken for each other.
        g_polyDraw.flatColour = c.mode == 1 ? (c.raster ? kBlue : kGreen) : kWhite;
        // The low byte is red: 0x80 >> 3 is 16, giving the 0x8000 expected for modes 4 and 8.
        g_polyDraw.constantColour = 0xFF000080u;
        G2dTextState.colourIndex = 7;
        EXPECT_EQ(DrawPolygon_D3D(), 0);
        std::string pic = Picture();
        written += std::string("case ") + c.name + "\n" + pic;
        if (c.centre) {
            EXPECT_EQ(Pixel(8, 8), c.centre) << c.name;
        }
        EXPECT_EQ(Pixel(0, 0), 0) << c.name;    // outside the quad
        EXPECT_EQ(Pixel(15, 15), 0) << c.name;
        // An update run skips the comparison with the old pictures, but the centre and border
        // checks still apply. A case absent from the file reads as an empty string and fails.
        if (!update) {
            EXPECT_EQ(pic, golden[c.name]) << c.name;
        }
        // A completed draw uses up the texture request, so each case must set it again.
        EXPECT_EQ(g_polyDraw.textureNumberPlusOne, 0);
    }
    if (update) {
        ASSERT_TRUE(TestWriteFile(path, written));
    }
}

TEST_F(D3dPolyTest, ShortPolygonsMissingTexturesAndEmptyModesDrawNothingOrFlat)
{
    uint32_t errors = DebugInternalErrors();
    std::vector<FloatVertex> two = Quad(1000.0f, 1.0f);
    // Two vertices make no polygon: the call reports an internal error and counts nothing.
    two.resize(2);
    std::vector<uint8_t> poly = FloatPoly(two);
    g_polyDraw.floatPolygon = poly.data();
    g_polyDraw.renderMode = 1;
    g_polyDraw.flatColour = kGreen;
    g_polyDraw.textureNumberPlusOne = 6;
    int32_t polygons = FrameStatCounters[FSTAT_POLYGONS];
    DrawPolygon_D3D();
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(FrameStatCounters[FSTAT_POLYGONS], polygons);
    EXPECT_EQ(g_polyDraw.textureNumberPlusOne, 6);  // the request stays set
    EXPECT_EQ(Pixel(8, 8), 0);

    // Mode 9 without a texture: mid grey as mode 1; the next textured polygon applies its state.
    poly = FloatPoly(Quad(1000.0f, 8.0f * 131072.0f));
    // The assignment replaced the vector's buffer, so the pointer must be taken again.
    g_polyDraw.floatPolygon = poly.data();
    g_polyDraw.renderMode = 9;
    g_polyDraw.textureNumberPlusOne = 0;
    DrawPolygon_D3D();
    EXPECT_EQ(FrameStatCounters[FSTAT_POLYGONS], polygons + 1);
    // flatColour was still green before this call, so the grey comes from the fallback and not
    // from the current flat colour.
    EXPECT_EQ(Pixel(8, 8), 0x8410);
    EXPECT_EQ(g_d3dScene.lastRenderMode, 1);
    g_polyDraw.renderMode = 9;
    g_polyDraw.textureLibrary = 2;
    g_polyDraw.textureNumberPlusOne = 6;
    DrawPolygon_D3D();
    // The fallback recorded mode 1, so mode 9 counts as a change and its stage state reaches the
    // device.
    EXPECT_EQ(StageState(D3DTSS_COLOROP), (DWORD)D3DTOP_MODULATE);

    // A texture without a surface draws flat in the current flat colour.
    ClearBack(0);
    g_polyDraw.renderMode = 9;
    // Selects surface 8, which the fixture leaves unset.
    g_polyDraw.textureNumberPlusOne = 9;
    g_polyDraw.flatColour = kGreen;
    DrawPolygon_D3D();
    EXPECT_EQ(Pixel(8, 8), 0x07E0);

    // Mode 3 with a raster list and mode 10 with neither scene byte draw nothing.
    ClearBack(0);
    RasterQuad();
    g_polyDraw.renderMode = 3;
    DrawPolygon_D3D();
    // SetUp cleared both scene bytes, and the polygon and texture are valid, so only the missing
    // bytes stop mode 10. The single check below covers both draws.
    g_polyDraw.floatPolygon = poly.data();
    g_polyDraw.renderMode = 10;
    g_polyDraw.textureNumberPlusOne = 6;
    DrawPolygon_D3D();
    EXPECT_EQ(Pixel(8, 8), 0);
}

TEST_F(D3dPolyTest, PodViewDrawsGreenOnlyExceptGlyphs)
{
    const float red[3] = {1, 0, 0};
    const float yellow[3] = {1, 1, 0};
    std::vector<uint8_t> poly = FloatPoly(Quad(1000.0f, 1.0f));
    g_polyDraw.floatPolygon = poly.data();
    TargetPodMode = 1;
    g_polyDraw.renderMode = 1;
    g_polyDraw.flatColour = red;
    DrawPolygon_D3D();
    // Red has no green part, so nothing but black remains; yellow, 0xFFE0, keeps its green,
    // 0x07E0. With the depth test off, each draw covers the one before.
    EXPECT_EQ(Pixel(8, 8), 0);
    g_polyDraw.renderMode = 1;
    g_polyDraw.flatColour = yellow;
    DrawPolygon_D3D();
    EXPECT_EQ(Pixel(8, 8), 0x07E0);
    FontGlyphsDrawing = 1;
    DrawPolygon_D3D();
    EXPECT_EQ(Pixel(8, 8), 0xFFE0);
    // SetUp resets TargetPodMode but not this flag, so it is put back here for later tests.
    FontGlyphsDrawing = 0;
    TargetPodMode = 0;
}

TEST_F(D3dPolyTest, LongFansAreDrawnWholeInPieces)
{
    // A convex 40-gon around (40, 40): every pixel near the centre and near the rim is drawn.
    for (int n : {24, 40}) {
        ClearBack(0);
        std::vector<FloatVertex> vs;
        for (int i = 0; i < n; ++i) {
            float a = 6.2831853f * (float)i / (float)n;
            vs.push_back({40 + 30 * std::cos(a), 40 + 30 * std::sin(a), 1000, 0.5f, 0, 0, 0, 0, 0, 1, 0});
        }
        std::vector<uint8_t> poly = FloatPoly(vs);
        g_polyDraw.floatPolygon = poly.data();
        g_polyDraw.renderMode = 1;
        g_polyDraw.flatColour = kWhite;
        DrawPolygon_D3D();
        int missing = 0;
        for (int y = 12; y <= 68; ++y)
            for (int x = 12; x <= 68; ++x) {
                float dx = (float)x + 0.5f - 40, dy = (float)y + 0.5f - 40;
                // Pixel centres are tested, hence the 0.5. Even the 24-gon's sides lie 30 *
                // cos(7.5 degrees), about 29.7, from the centre, so the 27.5 circle is wholly
                // inside and a gap between pieces counts as missing.
                if (dx * dx + dy * dy < 27.5f * 27.5f && Pixel(x, y) != 0xFFFF) {
                    ++missing;
                }
            }
        EXPECT_EQ(missing, 0) << n;
    }
}

TEST_F(D3dPolyTest, DecalBiasAndTheDirectDepthWriteOff)
{
    EXPECT_EQ(D3dDecalBias(16), 24576);
    EXPECT_EQ(D3dDecalBias(0), 65536);
    EXPECT_EQ(D3dDecalBias(1), 65536);
    // The distance is unsigned: this value exceeds the signed 32-bit range and still gives the
    // small bias of something far away.
    EXPECT_EQ(D3dDecalBias(4000000000u), 512);
    // An alpha texture turns depth writes off on the device; the cached byte is then unknown,
    // so the next DepthMaskOn reaches the device.
    g_driverVect.DepthMaskOn();
    std::vector<uint8_t> poly = FloatPoly(Quad(1000.0f, 8.0f * 131072.0f));
    g_polyDraw.floatPolygon = poly.data();
    g_polyDraw.renderMode = 11;
    g_polyDraw.textureLibrary = 2;
    g_polyDraw.textureNumberPlusOne = 7;
    DrawPolygon_D3D();
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ZWRITEENABLE), (DWORD)FALSE);
    // If the cache still held "on" from the first DepthMaskOn, this call would be skipped as a
    // repeat and depth writes would stay off.
    g_driverVect.DepthMaskOn();
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ZWRITEENABLE), (DWORD)TRUE);
}

}  // namespace
