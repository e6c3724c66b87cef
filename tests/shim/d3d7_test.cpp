// Direct3D 7 stand-in: devices and ZR4_NO_D3D, contexts at their sizes with one back-buffer
// address for the run, surface locks, texture formats and textures, drawing through the
// device, error strings and the release of every object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shim/d3d7/d3d7.h"
#include "shim/d3d7/d3d7_testctl.h"

namespace {

class D3d7Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shell that runs the tests may have set this variable, and D3DXInitialize below would
        // then fail.
        unsetenv("ZR4_NO_D3D");
        D3d7StandInSetControls(nullptr);
        ASSERT_EQ(D3DXInitialize(), DD_OK);
    }
    void TearDown() override { D3DXUninitialize(); }
    // A failed creation is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. Callers therefore check for null themselves, and they own the reference
    // returned.
    ID3DXContext *Create(DWORD flags, DWORD w, DWORD h)
    {
        ID3DXContext *c = nullptr;
        EXPECT_EQ(D3DXCreateContextEx(D3DX_DEFAULT, flags, nullptr, nullptr, D3DX_DEFAULT, 0, D3DX_DEFAULT, 0, 1, w,
                                      h, D3DX_DEFAULT, &c),
                  DD_OK);
        return c;
    }
    // Returns null when the lock is refused, which lets a test check for a second lock on the same
    // surface. After a successful lock the caller must call Unlock.
    static void *Lock(IDirectDrawSurface7 *s, DDSURFACEDESC2 *d)
    {
        *d = DDSURFACEDESC2{};
        d->dwSize = sizeof(*d);
        return s->Lock(nullptr, d, DDLOCK_WAIT, nullptr) == DD_OK ? d->lpSurface : nullptr;
    }
};

TEST_F(D3d7Test, DevicesAndTheNoDeviceControl)
{
    ASSERT_EQ(D3DXGetDeviceCount(), 2u);
    D3DX_DEVICEDESC d = {};
    ASSERT_EQ(D3DXGetDeviceDescription(0, &d), DD_OK);
    EXPECT_NE(std::string(d.driverDesc).find("Pri"), std::string::npos);
    EXPECT_NE(std::string(d.driverDesc).find("Hard"), std::string::npos);
    ASSERT_EQ(D3DXGetDeviceDescription(1, &d), DD_OK);
    EXPECT_NE(std::string(d.driverDesc).find("Emul"), std::string::npos);
    EXPECT_EQ(D3DXGetDeviceDescription(2, &d), D3DXERR_INVALIDDEVICE);
    D3DDEVICEDESC7 caps = {};
    ASSERT_EQ(D3DXGetDeviceCaps(0, nullptr, &caps, nullptr, nullptr), DD_OK);
    EXPECT_TRUE(caps.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_WBUFFER);
    // The library is restarted here with the variable set, and that start fails. TearDown then
    // calls D3DXUninitialize again on a library that is not running.
    D3DXUninitialize();
    setenv("ZR4_NO_D3D", "1", 1);
    EXPECT_EQ(D3DXInitialize(), D3DXERR_NODIRECT3DDEVICEAVAILABLE);
    EXPECT_EQ(D3DXGetDeviceCount(), 0u);
    ID3DXContext *c = nullptr;
    EXPECT_EQ(D3DXCreateContextEx(D3DX_DEFAULT, 0, nullptr, nullptr, 0, 0, 0, 0, 1, D3DX_DEFAULT, D3DX_DEFAULT, 0, &c),
              D3DXERR_NOTINITIALIZED);
    EXPECT_EQ(c, nullptr);
    unsetenv("ZR4_NO_D3D");
    char text[100];
    // The length counts the terminator, so 8 leaves room for seven characters.
    D3DXGetErrorString(D3DXERR_NODIRECT3DDEVICEAVAILABLE, 8, text);
    EXPECT_EQ(std::string(text), "No Dire");
}

TEST_F(D3d7Test, ContextsTakeTheirSizeAndKeepOneBackBufferAddress)
{
    int live = D3d7StandInLiveObjects();
    void *first = nullptr;
    struct Case {
        DWORD flags, w, h, wantW, wantH;
    } cases[] = {{0, D3DX_DEFAULT, D3DX_DEFAULT, 800, 600}, {D3DX_CONTEXT_FULLSCREEN, 1024, 768, 1024, 768},
                 {D3DX_CONTEXT_FULLSCREEN, 1600, 1200, 1600, 1200}};
    for (const Case &k : cases) {
        ID3DXContext *c = Create(k.flags, k.w, k.h);
        ASSERT_NE(c, nullptr);
        IDirectDrawSurface7 *back = nullptr;
        ASSERT_EQ(c->GetBackBuffer(0, &back), DD_OK);
        DDSURFACEDESC2 d;
        void *bits = Lock(back, &d);
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(d.dwWidth, k.wantW);
        EXPECT_EQ(d.dwHeight, k.wantH);
        EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0xF800u);
        // The 800 x 600 context sets the address, and the 1024 x 768 and 1600 x 1200 ones must
        // return the same one.
        if (!first) first = bits;
        EXPECT_EQ(bits, first);
        DDSURFACEDESC2 again;
        EXPECT_EQ(Lock(back, &again), nullptr);  // already locked
        EXPECT_EQ(back->Unlock(nullptr), DD_OK);
        EXPECT_EQ(back->Unlock(nullptr), DDERR_NOTLOCKED);
        back->Release();
        c->Release();
    }
    ID3DXContext *c = nullptr;
    EXPECT_EQ(D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_FULLSCREEN, nullptr, nullptr, 0, 0, 0, 0, 1, 2048, 1536,
                                  0, &c),
              D3DXERR_CAPSNOTSUPPORTED);
    // The refused 2048 x 1536 context must leave no object behind either.
    EXPECT_EQ(D3d7StandInLiveObjects(), live);
}

static HRESULT CountFormats(DDPIXELFORMAT *f, void *ctx)
{
    EXPECT_EQ(f->dwSize, 32u);
    ++*static_cast<int *>(ctx);
    return DDENUMRET_OK;
}

TEST_F(D3d7Test, DeviceDrawsTexturedFansAndClears)
{
    int live = D3d7StandInLiveObjects();
    ID3DXContext *c = Create(0, D3DX_DEFAULT, D3DX_DEFAULT);
    ASSERT_NE(c, nullptr);
    IDirect3DDevice7 *dev = c->GetD3DDevice();
    int formats = 0;
    dev->EnumTextureFormats(CountFormats, &formats);
    EXPECT_EQ(formats, 9);
    // A 2 x 2 texture: red, green / blue, white.
    DWORD w = 2, h = 2;
    D3DX_SURFACEFORMAT sf = D3DX_SF_R5G6B5;
    IDirectDrawSurface7 *tex = nullptr;
    ASSERT_EQ(D3DXCreateTexture(dev, nullptr, &w, &h, &sf, nullptr, &tex, nullptr), DD_OK);
    const uint16_t px[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    // The pitch is 4 bytes: two texels of 2 bytes per row.
    ASSERT_EQ(D3DXLoadTextureFromMemory(dev, tex, 0, px, nullptr, sf, 4, nullptr, 0), DD_OK);
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(dev->BeginScene(), D3DERR_SCENE_IN_SCENE);
    // The 2 x 2 texture is stretched over 8 x 8 pixels, so a texel covers 4 x 4 of them. Pixel (6,
    // 1) lies in the right half and upper half and shows green, while (9, 9) is outside the quad
    // and stays black.
    D3DTLVERTEX v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                        {8, 0, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                        {8, 8, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1},
                        {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1}};
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0x142, v, 4, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dev->EndScene(), D3D_OK);
    IDirectDrawSurface7 *back = nullptr;
    c->GetBackBuffer(0, &back);
    DDSURFACEDESC2 d;
    // Captures d by reference, so it reads through the latest lock and may be called only between
    // Lock and Unlock.
    auto at = [&](int x, int y) {
        uint16_t p;
        memcpy(&p, static_cast<uint8_t *>(d.lpSurface) + (size_t)y * d.lPitch + 2 * x, 2);
        return p;
    };
    ASSERT_NE(Lock(back, &d), nullptr);
    EXPECT_EQ(at(1, 1), 0xF800);
    EXPECT_EQ(at(6, 1), 0x07E0);
    EXPECT_EQ(at(1, 6), 0x001F);
    EXPECT_EQ(at(6, 6), 0xFFFF);
    EXPECT_EQ(at(9, 9), 0);
    back->Unlock(nullptr);
    c->SetClearColor(0xFF00FF00u);
    c->Clear(D3DCLEAR_TARGET);
    ASSERT_NE(Lock(back, &d), nullptr);
    // Full 8-bit green becomes 63 in the six green bits, and 63 << 5 is 0x07E0.
    EXPECT_EQ(at(1, 1), 0x07E0);
    back->Unlock(nullptr);
    int64_t frames = D3d7StandInFrameCount();
    EXPECT_EQ(c->UpdateFrame(0), DD_OK);
    EXPECT_EQ(D3d7StandInFrameCount(), frames + 1);
    // A Direct3D 7 device holds a reference to its bound texture, so the texture is unbound before
    // its release.
    dev->SetTexture(0, nullptr);
    tex->Release();
    back->Release();
    dev->Release();
    c->Release();
    EXPECT_EQ(D3d7StandInLiveObjects(), live);
}

}  // namespace
