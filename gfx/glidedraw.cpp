// Glide drawing side: clears, swap, render buffers and the frame-buffer locks; the pointers
// of the locks stay in LfbLockState after the unlock for the 2D layer.
#include "gfx/glidedraw.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "core/debuglog.h"
#include "core/fileutil.h"
#include "gfx/g2dtarget.h"
#include "gfx/glidedrv.h"
#include "gfx/glidestate.h"
#include "gfx/rstate.h"

// Clears the depth or colour buffer, swaps buffers, hands out linear frame-buffer locks and dumps
// the front buffer to a file. Apart from the screenshot's own lock, the locks go through
// LfbLockTake, which records kind, pointer and pitch in g_lfbLock; an unlock resets the kind and
// leaves the rest. DepthRead_Glide and DepthWrite_Glide address pixels through that pointer and
// pitch, so they belong between a depth lock and its unlock. CombineReset_Glide and
// BufferSwap_Glide also invalidate entries of g_glideCombine, which the polygon code reads to skip
// set-up calls.
uint8_t FrameParity;
// The four -1 entries match no render mode, set-up id, format or address, so the first polygon
// makes its full set-up.
GlideCombineCache g_glideCombine = {-1, -1, -1, -1, 0, 0};
int32_t screenShotNumber;

void CombineReset_Glide(void)
{
    // The id is dropped here because the calls below replace whatever set-up it described; a
    // caller such as CombineEnsure writes its own id after this returns.
    g_glideCombine.combineId = -1;
    g_glideApi.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    g_glideApi.grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    g_glideApi.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_CONSTANT, FXFALSE);
}

// Only the depth buffer: the colour buffer keeps the previous frame.
void BufferClear_Glide(void)
{
    g_glideApi.grDepthBufferMode(GlideDepthBufferMode());
    // With the colour mask off and depth writes on, grBufferClear touches depth alone. The clear
    // value is the farthest one: 0xFFFF for a W buffer, 0 for a Z buffer, where nearer points hold
    // larger values.
    g_glideApi.grColorMask(FXFALSE, FXFALSE);
    DepthMaskOn_Glide();
    g_glideApi.grBufferClear(0, 0, WBufferActive ? 0xFFFF : 0);
    g_glideApi.grColorMask(FXTRUE, FXFALSE);
}

void DepthClear_Glide(void)
{
    // Despite the name this clears colour to black and keeps the depth values: depth writes are
    // off during the clear and come back on after it.
    g_glideApi.grColorMask(FXTRUE, FXFALSE);
    g_glideApi.grDepthMask(FXFALSE);
    g_glideApi.grBufferClear(0, 0, 0);
    DepthMaskOn_Glide();
}

void BufferSwap_Glide(void)
{
    g_glideApi.grBufferSwap(0);
    // Forgetting the address makes the next textured float polygon select its texture source
    // again, even when the address has not changed.
    g_glideCombine.lastSourceAddress = -1;
    FrameParity ^= 1;
}

void RenderBufferFront_Glide(void) { g_glideApi.grRenderBuffer(GR_BUFFER_FRONTBUFFER); }
void RenderBufferBack_Glide(void) { g_glideApi.grRenderBuffer(GR_BUFFER_BACKBUFFER); }
void SceneBegin_Glide(void) {}
void SceneEnd_Glide(void) {}

int LfbUnlockAny_Glide(void)
{
    // Indexed by the lock kind, so the rows must stay in the order of the LFB_ values. Row 0 is a
    // filler for LFB_NONE, which returns before the table is read.
    static const struct {
        GrLock_t type;
        GrBuffer_t buffer;
    } unlocks[7] = {
        {0, 0},
        {GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER},
        {GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER},
        {GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER},
        {GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER},
        {GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER},
        {GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER},
    };
    uint8_t kind = g_lfbLock.kind;
    if (kind == LFB_NONE || kind > LFB_FRONT_WRITE)
        return 0;
    g_glideApi.grLfbUnlock(unlocks[kind].type, unlocks[kind].buffer);
    g_lfbLock.kind = LFB_NONE;
    return 0;
}

// One lock at a time: a lock asked for while another is held releases that one first (and
// counts one internal error per run).
static bool LfbLockTake(uint8_t kind, GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode,
                        FxBool pipeline, uint8_t **pointerField)
{
    LfbLockState &l = g_lfbLock;
    if (l.kind != LFB_NONE) {
        if (!l.lockWhileHeldCounted) {
            l.lockWhileHeldCounted = 1;
            DebugErrorCount();
        }
        LfbUnlockAny_Glide();
    }
    l.kind = kind;
    ++l.numLfbLocks;
    GrLfbInfo_t info = {};
    info.size = 20;
    // On failure the pointer and pitch keep the values of the last successful lock, and the kind
    // goes back to LFB_NONE so that no unlock is sent for it.
    if (!g_glideApi.grLfbLock(type, buffer, writeMode, GR_ORIGIN_UPPER_LEFT, pipeline, &info)) {
        l.kind = LFB_NONE;
        return false;
    }
    *pointerField = (uint8_t *)info.lfbPtr;
    // One pitch serves every lock kind, so each successful lock replaces the stride that the
    // previous one left.
    l.pitch = info.strideInBytes;
    return true;
}

int LfbLockBackWrite_Glide(void)
{
    return LfbLockTake(LFB_BACK_WRITE, GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, FXTRUE,
                       &g_lfbLock.writePtr) ? 0 : 1;
}

int LfbLock_Glide(void)
{
    int rc = LfbLockBackWrite_Glide();
    // The 565 pixels written through this lock carry no depth of their own; the pipeline gives
    // them this constant one.
    g_glideApi.grLfbConstantDepth(10);
    return rc;
}

int LfbLockFrontWrite_Glide(void)
{
    int rc = LfbLockTake(LFB_FRONT_WRITE, GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, FXTRUE,
                         &g_lfbLock.writePtr) ? 0 : 1;
    g_glideApi.grLfbConstantDepth(10);
    return rc;
}

int LfbLockFrontRead_Glide(void)
{
    return LfbLockTake(LFB_FRONT_READ, GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, FXTRUE,
                       &g_lfbLock.readPtr) ? 0 : 1;
}

int LfbLockBackRead_Glide(void)
{
    return LfbLockTake(LFB_BACK_READ, GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, FXTRUE,
                       &g_lfbLock.readPtr) ? 0 : 1;
}

// Depth locks turn depth writes on first (recorded in the cache, not counted).
int LfbLockDepthRead_Glide(void)
{
    g_glideApi.grDepthMask(FXTRUE);
    // The cache is updated by hand because grDepthMask is called directly; code that tests
    // depthWrites would otherwise see a stale value.
    RenderStateCache.depthWrites = 1;
    return LfbLockTake(LFB_DEPTH_READ, GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, FXFALSE,
                       &g_lfbLock.depthReadPtr) ? 0 : 1;
}

int LfbLockDepthWrite_Glide(void)
{
    g_glideApi.grDepthMask(FXTRUE);
    RenderStateCache.depthWrites = 1;
    return LfbLockTake(LFB_DEPTH_WRITE, GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, FXFALSE,
                       &g_lfbLock.depthWritePtr) ? 0 : 1;
}

int LfbUnlockBackWrite_Glide(void)
{
    // Unlocks without looking at the recorded kind, so it must be paired with
    // LfbLockBackWrite_Glide or LfbLock_Glide.
    g_glideApi.grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    g_lfbLock.kind = LFB_NONE;
    return 0;
}

int LfbUnlockDepthRead_Glide(void)
{
    g_glideApi.grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER);
    g_lfbLock.kind = LFB_NONE;
    return 0;
}

int LfbUnlockDepthWrite_Glide(void)
{
    g_glideApi.grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER);
    g_lfbLock.kind = LFB_NONE;
    return 0;
}

// Valid only inside the matching lock; a pixel outside the screen reads 0 and writes nothing.
static bool DepthPixelInside(int x, int y)
{
    return x >= 0 && y >= 0 && x < g_glideDriver.width && y < g_glideDriver.height;
}

int DepthRead_Glide(int x, int y)
{
    const uint8_t *base = g_lfbLock.depthReadPtr;
    if (!base || !DepthPixelInside(x, y))
        return 0;
    // The pitch is in bytes and a depth value takes two: with a pitch of 2048, pixel (3, 2) lies
    // at byte 4096 + 6 = 4102.
    const uint16_t *p = (const uint16_t *)(base + (std::size_t)y * g_lfbLock.pitch + 2 * (std::size_t)x);
    return *p;
}

void DepthWrite_Glide(int x, int y, int value)
{
    uint8_t *base = g_lfbLock.depthWritePtr;
    if (!base || !DepthPixelInside(x, y))
        return;
    *(uint16_t *)(base + (std::size_t)y * g_lfbLock.pitch + 2 * (std::size_t)x) = (uint16_t)value;
}

// The front buffer as a 24-bit TGA, rows bottom to top. A file that cannot be created is
// logged and nothing is written; the number moves on only for a written file.
int ScreenShot_Glide(int displayMode)
{
    int width = displayMode == 1 ? 800 : 640, height = displayMode == 1 ? 600 : 480;
    char name[32];
    std::snprintf(name, sizeof name, "dump%04i.tga", (int)screenShotNumber);
    int fd = FileOpenWrite(name);
    if (fd < 0) {
        SimLog(LOG_ERROR, "ERROR: screenshot %s could not be created\n", name);
        return 0;
    }
    GrLfbInfo_t info = {};
    info.size = 20;
    // This lock bypasses LfbLockTake, so the pointers and pitch kept for the 2D layer stay as they
    // were.
    bool ok = g_glideApi.grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_8888,
                                   GR_ORIGIN_UPPER_LEFT, FXTRUE, &info) && info.lfbPtr;
    uint8_t header[18] = {};
    // Type 2 is an uncompressed true-colour TGA. The sizes are stored low byte first: 800 is
    // 0x0320, written as 0x20, 0x03.
    header[2] = 2;
    header[12] = (uint8_t)width;
    header[13] = (uint8_t)(width >> 8);
    header[14] = (uint8_t)height;
    header[15] = (uint8_t)(height >> 8);
    header[16] = 24;
    if (ok)
        ok = FileWrite(fd, header, 18) == 18;
    std::vector<uint8_t> row((std::size_t)width * 3);
    const uint8_t *base = (const uint8_t *)info.lfbPtr;
    for (int y = height - 1; y >= 0 && ok; --y) {
        const uint8_t *src = base + (((std::size_t)y * info.strideInBytes) & ~(std::size_t)1);
        for (int x = 0; x < width; ++x) {
            // A 565 pixel is widened to the blue, green, red byte order of TGA, each part shifted
            // to the top of its byte: 0xFFFF gives 248, 252, 248.
            uint16_t p = (uint16_t)(src[2 * x] | (src[2 * x + 1] << 8));
            row[3 * x] = (uint8_t)((p & 0x1F) << 3);
            row[3 * x + 1] = (uint8_t)((p & 0x7E0) >> 3);
            row[3 * x + 2] = (uint8_t)((p & 0xF800) >> 8);
        }
        ok = FileWrite(fd, row.data(), (int32_t)row.size()) == (int32_t)row.size();
    }
    if (info.lfbPtr)
        g_glideApi.grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER);
    FileClose(fd);
    // The number stays unchanged after a failed write, so the next screenshot uses the same name
    // again. The result is 0 in this case too.
    if (!ok) {
        SimLog(LOG_ERROR, "ERROR: screenshot %s could not be written\n", name);
        return 0;
    }
    ++screenShotNumber;
    return 0;
}
