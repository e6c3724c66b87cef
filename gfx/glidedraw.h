// Glide drawing: polygons by render mode, points and lines, clears and the buffer swap, the
// linear frame-buffer locks that the 2D layer and the depth probes use, and screenshots.
// Owns GlideCombineCache and the screenshot number.
#pragma once
#include <cstdint>

struct Vertex3d;

struct GlideCombineCache {
    int32_t lastRenderMode;     // -1 at load
    int32_t combineId;          // -1 none, 1 flat, 2 shaded, 3 textured, 4 2D shaded, 5 2D flat,
                                // 6 lines, 7 points
    int32_t lastTexFormat;      // Glide format of the last textured set-up, -1 at load
    int32_t lastSourceAddress;  // -1 at load and after every swap
    uint8_t skipTexSetup;       // set by a render-mode routine for the one polygon
    uint8_t colourFrom2d;
};
extern GlideCombineCache g_glideCombine;
extern int32_t screenShotNumber;
// Toggled by every buffer swap (0, 1, 0, ...).
extern uint8_t FrameParity;

void CombineReset_Glide(void);
void BufferClear_Glide(void);
void DepthClear_Glide(void);
void BufferSwap_Glide(void);
void RenderBufferFront_Glide(void);
void RenderBufferBack_Glide(void);
void SceneBegin_Glide(void);
void SceneEnd_Glide(void);

int LfbLock_Glide(void);
int LfbLockBackWrite_Glide(void);  // the raw back-buffer write lock
int LfbLockFrontWrite_Glide(void);
int LfbLockFrontRead_Glide(void);
int LfbLockBackRead_Glide(void);
int LfbLockDepthRead_Glide(void);
int LfbLockDepthWrite_Glide(void);
int LfbUnlockBackWrite_Glide(void);
int LfbUnlockDepthRead_Glide(void);
int LfbUnlockDepthWrite_Glide(void);
// Releases whatever lock is held.
int LfbUnlockAny_Glide(void);
int DepthRead_Glide(int x, int y);
// Writes "dump%04i.tga" of the front buffer: 800 x 600 in mode 1, else 640 x 480. 0.
int ScreenShot_Glide(int displayMode);
void DepthWrite_Glide(int x, int y, int value);
