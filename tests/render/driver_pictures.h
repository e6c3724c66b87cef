// The back buffers of the two hardware drivers read into a picture, and the Glide driver
// opened on its stand-in at display mode 0 for a scene test that compares the two.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidestate.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "shim/win32/win32_module.h"
#include "tests/gfx/d3d_fixture.h"

namespace driverpic {

// The Direct3D back buffer through the surface.
inline std::vector<uint16_t> ReadBackD3D(int width, int height)
{
    std::vector<uint16_t> px((size_t)width * height, 0);
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    if (g_d3d.D3dBackBuffer->Lock(nullptr, &d, 0, nullptr) != DD_OK) {
        ADD_FAILURE() << "back buffer not locked";
        return px;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(&px[(size_t)y * width], static_cast<uint8_t *>(d.lpSurface) + (size_t)y * d.lPitch, 2 * (size_t)width);
    g_d3d.D3dBackBuffer->Unlock(nullptr);
    return px;
}

// The Glide back buffer through the driver's read lock.
inline std::vector<uint16_t> ReadBackGlide(int width, int height)
{
    std::vector<uint16_t> px((size_t)width * height, 0);
    EXPECT_EQ(g_driverVect.LfbLockBackRead(), 0);
    const uint8_t *base = g_lfbLock.readPtr;
    uint32_t pitch = g_lfbLock.pitch;
    if (base)
        for (int y = 0; y < height; ++y)
            std::memcpy(&px[(size_t)y * width], base + (size_t)y * pitch, 2 * (size_t)width);
    g_driverVect.LfbUnlock();
    return px;
}

// Opens and installs the Glide driver from the game tree at display mode 0 with the snap bias it
// has from load, its buffers cleared; 0 when open. DriverClose_Glide and
// Win32ModuleFolderSet(nullptr) undo it.
inline int OpenGlide(void)
{
    Win32ModuleFolderSet(ZR4_GAME_DIR);
    g_driverSwitch = DriverSwitchState{};
    g_driverVect = DriverVect{};
    RenderStateCacheReset();
    ProjSnapOffset = 786432.0f;
    if (DriverOpen_Glide(0) != 0) return 1;
    g_driverSwitch.driverOpen = 1;
    g_driverSwitch.currentDriver = DRIVER_GLIDE;
    SwitchToGlide(0);
    g_glideApi.grDepthMask(FXTRUE);
    g_glideApi.grBufferClear(0, 0, 0xFFFF);
    return 0;
}

}  // namespace driverpic
