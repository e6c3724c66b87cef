// A wire-frame cube seen from inside, near one of its corners, drawn with Line3dSubmit (every
// edge that shows crosses a view plane) and its corners with PointSubmit3dB into the 640 x 480
// back buffer: the Direct3D stand-in's picture matches the committed reference
// (tests/render/data/wirecube_golden.txt; ZR4_UPDATE_GOLDEN=1 writes it anew) and the Glide
// stand-in's, drawn with the snap bias, agrees with it as the two drivers agree on a scene.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "core/vecmath.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidestate.h"
#include "gfx/viewparams.h"
#include "render/clipper.h"
#include "render/lines3d.h"
#include "render/projection.h"
#include "shim/win32/win32_module.h"
#include "tests/render/driver_pictures.h"

namespace {

enum : int { kWidth = 640, kHeight = 480 };

struct Counts {
    int lines = 0;
    int (*realLine)(const Vertex3d *) = nullptr;
};
Counts s_counts;

// The camera: the eye inside the cube (corners at +-1000) near the corner (-1000, -1000,
// -1000), looking past the cube's middle, rolled a little. Camera x = q . right, y = q . up,
// z = q . forward for q = point - eye: the rows of the matrix are the world axes' images.
struct Camera {
    float eye[3];
    Mat4f m;
};

Camera MakeCamera(void)
{
    Camera c = {{-440.0f, -520.0f, -560.0f}, {}};
    double f[3] = {1.38, 0.37, 0.39};
    double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double &v : f) v /= fl;
    // right = up x forward with up = (0, 1, 0); up' = forward x right.
    double r[3] = {f[2], 0.0, -f[0]};
    double rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    for (double &v : r) v /= rl;
    double u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
    double roll = -0.42, cr = std::cos(roll), sr = std::sin(roll);
    for (int i = 0; i < 3; ++i) {
        double ri = cr * r[i] + sr * u[i], ui = -sr * r[i] + cr * u[i];
        c.m.e[4 * i + 0] = (float)ri;
        c.m.e[4 * i + 1] = (float)ui;
        c.m.e[4 * i + 2] = (float)f[i];
    }
    return c;
}

void Corner(int n, const Camera &c, float out[3])
{
    for (int i = 0; i < 3; ++i) out[i] = ((n >> i) & 1 ? 1000.0f : -1000.0f) - c.eye[i];
}

int CountedLine(const Vertex3d *first)
{
    ++s_counts.lines;
    return s_counts.realLine(first);
}

// The cube through the current driver: its twelve edges coloured by their axis, then its
// corners in yellow.
void DrawCube(void)
{
    Camera cam = MakeCamera();
    g_viewParams.width = kWidth, g_viewParams.height = kHeight, g_viewParams.left = g_viewParams.top = 0;
    ViewportSetup();
    ClipInitMasks();
    s_counts = Counts{};
    s_counts.realLine = g_driverVect.Line3dDraw;
    g_driverVect.Line3dDraw = CountedLine;
    FrameStatCounters[FSTAT_CLIPPED_POLYGONS] = 0;

    g_driverVect.SceneBegin();
    g_driverVect.DepthTestOff();
    g_driverVect.FogOff();
    g_driverVect.CullOff();
    const float axisColour[3][3] = {{1.0f, 0.2f, 0.2f}, {0.2f, 1.0f, 0.2f}, {0.3f, 0.6f, 1.0f}};
    for (int a = 0; a < 8; ++a)
        for (int axis = 0; axis < 3; ++axis) {
            int b = a | (1 << axis);
            if (b == a) continue;
            float pa[3], pb[3];
            Corner(a, cam, pa);
            Corner(b, cam, pb);
            TransformToVertexSlot(pa, &cam.m, 0);
            TransformToVertexSlot(pb, &cam.m, 1);
            Line3dSubmit(axisColour[axis]);
        }
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    std::memcpy(g_polyDraw.pointColour, yellow, sizeof yellow);
    for (int n = 0; n < 8; ++n) {
        float p[3];
        Corner(n, cam, p);
        TransformToVertexSlot(p, &cam.m, 0);
        PointSubmit3dB();
    }
    g_driverVect.SceneEnd();
    g_driverVect.Line3dDraw = s_counts.realLine;
}

std::vector<uint16_t> ReadBackD3D(void) { return driverpic::ReadBackD3D(kWidth, kHeight); }
std::vector<uint16_t> ReadBackGlide(void) { return driverpic::ReadBackGlide(kWidth, kHeight); }

// The picture as text: every pixel that is not black, "x y rrrr" (565 in hex), row by row.
std::string PictureText(const std::vector<uint16_t> &px)
{
    std::ostringstream s;
    s << "wirecube " << kWidth << " " << kHeight << "\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint16_t p = px[(size_t)y * kWidth + x];
            if (!p) continue;
            char line[32];
            snprintf(line, sizeof line, "%d %d %04x\n", x, y, p);
            s << line;
        }
    return s.str();
}

// The picture for a person: a 24-bit TGA.
void WriteTga(const std::string &path, const std::vector<uint16_t> &px)
{
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = (char)(kWidth & 0xFF), b[13] = (char)(kWidth >> 8);
    b[14] = (char)(kHeight & 0xFF), b[15] = (char)(kHeight >> 8);
    b[16] = 24, b[17] = 0x20;  // top-left origin
    for (uint16_t p : px) {
        b += (char)((p & 0x1F) << 3);
        b += (char)(((p >> 5) & 0x3F) << 2);
        b += (char)((p >> 11) << 3);
    }
    TestWriteFile(path, b);
}

int Lit(const std::vector<uint16_t> &px)
{
    int n = 0;
    for (uint16_t p : px) n += p != 0;
    return n;
}

class WireCube : public D3dTest {};

TEST_F(WireCube, Direct3DMatchesTheReferenceAndGlideAgrees) {
    // Direct3D at display mode 0: no snap bias.
    ASSERT_EQ(Open(0), 0);
    EXPECT_EQ(ProjSnapOffset, 0.0f);
    ClearBack(0);
    DrawCube();
    // Six edges show, each cut by the view; both corners in view are drawn.
    EXPECT_EQ(s_counts.lines, 6);
    EXPECT_EQ(FrameStatCounters[FSTAT_CLIPPED_POLYGONS], 6);
    std::vector<uint16_t> d3d = ReadBackD3D();
    DriverClose_D3D();
    std::string text = PictureText(d3d);
    WriteTga(dir + "wirecube_d3d.tga", d3d);
    std::string golden = std::string(ZR4_SOURCE_DIR) + "/tests/render/data/wirecube_golden.txt";
    const char *update = getenv("ZR4_UPDATE_GOLDEN");
    if (update && update[0] == '1') TestWriteFile(golden, text);
    EXPECT_TRUE(TestReadFile(golden) == text) << "differs from " << golden << "; see " << dir << "wirecube_d3d.tga";
    EXPECT_GT(Lit(d3d), 1000);
    uint16_t yellow565 = 0xFFE0;
    int corners = 0;
    for (uint16_t p : d3d) corners += p == yellow565;
    EXPECT_EQ(corners, 2);

    // Glide at display mode 0, with the snap bias it has from load.
    ASSERT_EQ(driverpic::OpenGlide(), 0);
    DrawCube();
    EXPECT_EQ(s_counts.lines, 6);
    std::vector<uint16_t> glide = ReadBackGlide();
    DriverClose_Glide();
    Win32ModuleFolderSet(nullptr);
    WriteTga(dir + "wirecube_glide.tga", glide);
    int off = 0;
    for (size_t i = 0; i < d3d.size(); ++i) {
        uint16_t a = d3d[i], b = glide[i];
        int dr = std::abs((a >> 11) - (b >> 11)) * 8, dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) * 4,
            db = std::abs((a & 31) - (b & 31)) * 8;
        if (dr > 12 || dg > 12 || db > 12) ++off;
    }
    EXPECT_LT(off, kWidth * kHeight / 200) << off << " pixels differ; see " << dir;
    EXPECT_GT(Lit(glide), Lit(d3d) / 2);
}

}  // namespace
