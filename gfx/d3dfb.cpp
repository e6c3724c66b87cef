// Direct3D frame buffer, clears, swap, points, lines and screenshots.
#include "gfx/d3dfb.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/framestate.h"
#include "gfx/d3ddrv.h"
#include "gfx/d3dpoly.h"
#include "gfx/d3dscene.h"
#include "gfx/g2dtarget.h"
#include "gfx/polydraw.h"
#include "gfx/viewparams.h"

D3dFbCountersRec g_d3dFb;

static IDirect3DDevice7 *Dev(void) { return g_d3d.D3dDevice; }

int LfbUnlockBackWrite_D3D(void)
{
    ++DriverRunStats.testUnLfbLocks;
    if (g_d3d.D3dBackBuffer) g_d3d.D3dBackBuffer->Unlock(nullptr);
    g_lfbLock.kind = LFB_NONE;
    return 0;
}

int LfbUnlockFront_D3D(void)
{
    ++DriverRunStats.testUnLfbLocks;
    if (g_d3d.D3dPrimary) g_d3d.D3dPrimary->Unlock(nullptr);
    g_lfbLock.kind = LFB_NONE;
    return 0;
}

// The other lock kinds have no work here: they report 0 but leave g_lfbLock untouched, so a caller
// gets no new pointer from them.
int LfbLockBackWriteRaw_D3D(void) { return 0; }
int LfbLockFrontWrite_D3D(void) { return 0; }
int LfbLockFrontRead_D3D(void) { return 0; }
int LfbLockBackRead_D3D(void) { return 0; }
int LfbLockDepthRead_D3D(void) { return 0; }
int LfbLockDepthWrite_D3D(void) { return 0; }
int LfbUnlockDepthRead_D3D(void) { return 0; }
int LfbUnlockDepthWrite_D3D(void) { return 0; }

int LfbUnlock_D3D(void)
{
    switch (g_lfbLock.kind) {
    case LFB_DEPTH_READ: LfbUnlockDepthRead_D3D(); break;
    case LFB_DEPTH_WRITE: LfbUnlockDepthWrite_D3D(); break;
    case LFB_BACK_WRITE: LfbUnlockBackWrite_D3D(); break;
    case LFB_FRONT_WRITE: LfbUnlockFront_D3D(); break;
    default: break;
    }
    // The depth unlocks are empty and leave the kind alone, so it is cleared here for every case.
    g_lfbLock.kind = LFB_NONE;
    return 0;
}

int LfbLock_D3D(void)
{
    ++DriverRunStats.testLfbLocks;
    // Taking a lock while one is held is tolerated: the old one is released below, and the error
    // is counted only while lockWhileHeldCounted is still 0.
    if (g_lfbLock.kind != LFB_NONE && !g_lfbLock.lockWhileHeldCounted) {
        g_lfbLock.lockWhileHeldCounted = 1;
        DebugErrorCount();
    }
    LfbUnlock_D3D();
    g_lfbLock.kind = LFB_BACK_WRITE;
    ++g_lfbLock.numLfbLocks;
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    // Without a back buffer the lock is treated as a lost surface, so both cases share the failure
    // path.
    HRESULT hr = g_d3d.D3dBackBuffer ? g_d3d.D3dBackBuffer->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr)
                                     : DDERR_SURFACELOST;
    if (hr == DD_OK) {
        g_lfbLock.writePtr = static_cast<uint8_t *>(desc.lpSurface);
        g_lfbLock.pitch = (uint32_t)desc.lPitch;
        g_d3dFb.lockFailed = 0;
        return 0;
    }
    // Nothing is locked: the 2D operations write nothing until a lock succeeds again.
    D3dErrorBox(hr);
    g_d3dFb.lockFailed = 1;
    return -1;
}

static void ContextCall(HRESULT hr)
{
    if (hr != DD_OK) D3dErrorBox(hr);
}

// Clears depth only, to the far value 1.0; the colour target keeps its contents.
void BufferClear_D3D(void)
{
    DepthMaskOn_D3D();
    if (!g_d3d.D3dContext) return;
    ContextCall(g_d3d.D3dContext->SetClearDepth(1.0f));
    ContextCall(g_d3d.D3dContext->Clear(D3DCLEAR_ZBUFFER));
}

// Despite its name this clears the colour target, to black, and leaves depth as it is.
void DepthClear_D3D(void)
{
    if (!g_d3d.D3dContext) return;
    ContextCall(g_d3d.D3dContext->SetClearColor(0));
    ContextCall(g_d3d.D3dContext->Clear(D3DCLEAR_TARGET));
}

void BufferSwap_D3D(void)
{
    if (g_d3d.D3dContext) ContextCall(g_d3d.D3dContext->UpdateFrame(0));
    // Counted even when there is no context and nothing was presented.
    ++g_d3dFb.totFrames;
}

// With always false the setup is skipped if the last draw already left mode 14 in place. Otherwise
// texturing is switched off so that the vertex colour shows unmodified, and currentTex becomes -1
// because no texture is current any more.
void D3dLineState(bool always)
{
    if (!always && g_d3dScene.lastRenderMode == 14) return;
    g_d3dScene.currentTex = -1;
    if (!Dev()) return;
    Dev()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    Dev()->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    Dev()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
}

static DWORD Rgb(float r, float g, float b, uint32_t a)
{
    return a << 24 | D3dColourByte(r) << 16 | D3dColourByte(g) << 8 | D3dColourByte(b);
}

void DrawPoint_D3D(const float *point, const float *colour)
{
    if (!point || !colour) return;
    D3dLineState(true);
    // Recorded as no known mode, so the next 3D line or point sets its state again instead of
    // skipping it.
    g_d3dScene.lastRenderMode = -1;
    D3DTLVERTEX v = {point[0], point[1], 0.999999f, 0.1f, Rgb(colour[0], colour[1], colour[2], 255), 0, 0, 0};
    if (Dev()) ContextCall(Dev()->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, &v, 1, 0));
}

// The table passes the colour as a pointer to three floats; the two trailing float arguments
// of the slot are not read.
void DrawLine_D3D(const float *first, const float *second, const float *colour, float, float)
{
    if (!first || !second || !colour) return;
    D3dLineState(true);
    g_d3dScene.lastRenderMode = -1;
    DWORD c = Rgb(colour[0], colour[1], colour[2], 255);
    D3DTLVERTEX v[2] = {{first[0], first[1], 0.999999f, 0.1f, c, 0, 0, 0},
                        {second[0], second[1], 0.999999f, 0.1f, c, 0, 0, 0}};
    if (Dev()) ContextCall(Dev()->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, v, 2, 0));
}

static float VtxF(const uint8_t *v, int off)
{
    float f;
    memcpy(&f, v + off, 4);
    return f;
}

// Draws from the given vertex to the one 128 bytes after it, so the caller must pass two adjacent
// vertices. Their x and y are taken as screen positions, and both ends use the first vertex's
// colour.
int Line3dDraw_D3D(const Vertex3d *first)
{
    if (!first) return 0;
    D3dLineState(false);
    g_d3dScene.lastRenderMode = 14;
    const uint8_t *a = reinterpret_cast<const uint8_t *>(first);
    const uint8_t *b = a + 128;
    // The float at byte 68 is a transparency: 0 gives full alpha, 1 gives none.
    uint32_t alpha = D3dColourByte(1.0f - VtxF(a, 68));
    DWORD c = Rgb(VtxF(a, 40), VtxF(a, 44), VtxF(a, 48), alpha);
    D3DTLVERTEX v[2];
    for (int i = 0; i < 2; ++i) {
        const uint8_t *s = i ? b : a;
        float z = VtxF(s, 20);
        // The reciprocal depth is scaled by 1000, so z = 500 gives 2.0; z at or below 0 falls back
        // to 1.0 and avoids the division.
        v[i] = {VtxF(s, 12), VtxF(s, 16), D3dDepthZ(z), z > 0.0f ? 1000.0f / z : 1.0f, c, 0xFF000000u, 0, 0};
    }
    if (Dev()) Dev()->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, v, 2, 0);
    return 0;
}

void PointDraw3dB_D3D(const Vertex3d *point)
{
    if (!point) return;
    D3dLineState(false);
    g_d3dScene.lastRenderMode = 14;
    // The camera point of the working vertex: x, y, z and w in elements 3 to 6.
    const uint8_t *p = reinterpret_cast<const uint8_t *>(point);
    float x = VtxF(p, 12), y = VtxF(p, 16), z = VtxF(p, 20), w = VtxF(p, 24);
    // A zero w cannot be projected, so the point is dropped.
    if (!(w != 0.0f)) return;
    const float *c = g_polyDraw.pointColour;
    // The y term is negated because screen rows grow downwards. With x = 50, w = 100 and a centre
    // of 320 the point lands at 320.5.
    D3DTLVERTEX v = {x / w + (float)g_viewParams.screenCentreX, -y / w + (float)g_viewParams.screenCentreY, D3dDepthZ(z),
                     z > 0.0f ? 1000.0f / z : 1.0f, Rgb(c[0], c[1], c[2], D3dColourByte(1.0f - c[3])), 0, 0, 0};
    if (Dev()) Dev()->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, &v, 1, 0);
}

void PointDrawProjected_D3D(void) {}
void PointDraw3dA_D3D(const Vertex3d *) {}
void PointDrawNoDepthWrite_D3D(const Vertex3d *) {}
int DepthTestedPointDraw_D3D(const Vertex3d *, int32_t, int32_t) { return 0; }

int D3dScreenShotWrite(int width, int height)
{
    (void)width;
    (void)height;
    IDirectDrawSurface7 *s = g_d3d.D3dBackBuffer;
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    HRESULT hr = s ? s->Lock(nullptr, &desc, 0, nullptr) : DDERR_SURFACELOST;
    if (hr != DD_OK) {
        D3dErrorBox(hr);
        return -1;
    }
    // The caller's size is replaced by the surface's real size, which the row loop must not
    // exceed.
    width = (int)desc.dwWidth;
    height = (int)desc.dwHeight;
    char name[32];
    snprintf(name, sizeof(name), "dump%04i.tga", g_d3dFb.D3dScreenShotNumber);
    int fd = FileOpenWrite(name);
    bool ok = fd >= 0;
    if (ok) {
        uint8_t header[18] = {};
        // An uncompressed true-colour TGA with 24 bits a pixel and the size in low-byte-first
        // order. The zero descriptor byte means the bottom row comes first, hence the downward
        // loop over y.
        header[2] = 2;
        header[12] = (uint8_t)width;
        header[13] = (uint8_t)(width >> 8);
        header[14] = (uint8_t)height;
        header[15] = (uint8_t)(height >> 8);
        header[16] = 24;
        ok = FileWrite(fd, header, 18) == 18;
        std::vector<uint8_t> row((size_t)width * 3);
        const uint8_t *base = static_cast<const uint8_t *>(desc.lpSurface);
        for (int y = height - 1; y >= 0 && ok; --y) {
            const uint8_t *src = base + (size_t)y * (size_t)desc.lPitch;
            for (int x = 0; x < width; ++x) {
                uint16_t p;
                memcpy(&p, src + 2 * x, 2);
                // Expands 5-6-5 to bytes in blue, green, red order. The low bits stay 0, so white
                // 0xFFFF becomes 248, 252, 248.
                row[3 * x] = (uint8_t)((p & 0x1F) << 3);
                row[3 * x + 1] = (uint8_t)((p & 0x7E0) >> 3);
                row[3 * x + 2] = (uint8_t)((p & 0xF800) >> 8);
            }
            ok = FileWrite(fd, row.data(), (int32_t)row.size()) == (int32_t)row.size();
        }
        FileClose(fd);
    }
    s->Unlock(nullptr);
    if (!ok) {
        SimLog(LOG_ERROR, "ERROR: screenshot %s could not be written\n", name);
        return -1;
    }
    // The number advances only after a complete write, so a failed attempt's name is used again.
    ++g_d3dFb.D3dScreenShotNumber;
    return 0;
}

int ScreenShot_D3D(int displayMode)
{
    // The table has nine entries. A mode outside it takes no screenshot, and the result is 0 in
    // either case.
    if (displayMode < 0 || displayMode > 8) return 0;
    D3dScreenShotWrite(D3dModeTable[displayMode].width, D3dModeTable[displayMode].height);
    return 0;
}
