// Test controls of the Direct3D 7 stand-in: calls that can be made to fail, the capabilities
// and the screen format it offers, and counts of what it did, so every failure branch of the
// driver can be reached. Read by tests only; the system's code never includes this.
#pragma once
#include <cstdint>

struct D3d7StandInControls {
    bool failInitialize;       // D3DXInitialize answers D3DXERR_INITFAILED
    bool failCreateContext;    // D3DXCreateContextEx answers D3DXERR_CONTEXTCREATIONFAILED
    bool failBeginScene, failEndScene;
    bool failLock;             // every surface lock answers DDERR_SURFACELOST
    bool failUpdateFrame, failClear;
    bool failDepthStates;      // ZFUNC and ZWRITEENABLE are refused
    bool failFogColour;        // FOGCOLOR is refused
    bool failSetTexture;
    bool noWBuffer;            // no device reports W buffering
    uint32_t screenBits;       // back-buffer format offered: 16 (default), 8, 24 or 32
    uint32_t screenRedMask;    // for 16 bits: 0xF800 (default) or 0x7C00
    bool noPalettedTextures;   // 8-bit palettised textures are neither offered nor created
};

// Sets every control at once; null restores the defaults (nothing fails, 16-bit 565).
void D3d7StandInSetControls(const D3d7StandInControls *controls);
const D3d7StandInControls *D3d7StandInGetControls(void);

// Objects handed out and not yet released to zero (contexts, devices, surfaces, palettes).
int D3d7StandInLiveObjects(void);
// Primitives drawn, scenes begun and frames updated since the start of the run.
int64_t D3d7StandInDrawCount(void);
int64_t D3d7StandInFrameCount(void);
// Whether D3DXInitialize has run without a D3DXUninitialize since.
bool D3d7StandInInitialized(void);
