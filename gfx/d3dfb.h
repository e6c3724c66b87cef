// Direct3D frame buffer: the back-buffer lock the 2D layer draws through, the depth and colour
// clears, the present step, points and lines, and the screenshots. Owns the present counter and
// the screenshot number of the Direct3D driver; the lock counters are the run statistics'
// (DriverRunStats, logged at shut-down).
#pragma once
#include <cstdint>

struct Vertex3d;

struct D3dFbCountersRec {
    int32_t totFrames;       // presents
    int32_t D3dScreenShotNumber;
    uint8_t lockFailed;      // the last back-buffer lock was refused: 2D writes are skipped
};
extern D3dFbCountersRec g_d3dFb;

int LfbLock_D3D(void);
int LfbUnlock_D3D(void);
int LfbUnlockBackWrite_D3D(void);
int LfbUnlockFront_D3D(void);
int LfbLockBackWriteRaw_D3D(void);
int LfbLockFrontWrite_D3D(void);
int LfbLockFrontRead_D3D(void);
int LfbLockBackRead_D3D(void);
int LfbLockDepthRead_D3D(void);
int LfbLockDepthWrite_D3D(void);
int LfbUnlockDepthRead_D3D(void);
int LfbUnlockDepthWrite_D3D(void);
void BufferClear_D3D(void);
void DepthClear_D3D(void);
void BufferSwap_D3D(void);
void DrawPoint_D3D(const float *point, const float *colour);
void DrawLine_D3D(const float *first, const float *second, const float *colour, float a, float b);
int Line3dDraw_D3D(const Vertex3d *first);
void PointDraw3dB_D3D(const Vertex3d *point);
void PointDrawProjected_D3D(void);
void PointDraw3dA_D3D(const Vertex3d *point);
void PointDrawNoDepthWrite_D3D(const Vertex3d *point);
int DepthTestedPointDraw_D3D(const Vertex3d *vertex, int32_t screenPoint, int32_t arg);
int ScreenShot_D3D(int displayMode);
// Writes the next "dump%04i.tga"; 0, or -1 when the lock or the file failed.
int D3dScreenShotWrite(int width, int height);
// Points and lines share one device state (render mode 14).
void D3dLineState(bool always);
