// Graphics driver vector table: the 116 operation slots through which every drawing call of
// the simulator goes, the no-op set, and the installer that writes a driver's set over the
// table. Owns DriverVect (g_driverVect).
#pragma once
#include <cstdint>

struct G2dBitmap;
struct Vertex3d;

// Every slot in order: number, name, result, arguments. Raster operations (the 2D and colour
// slots) take ordinary arguments; the ones that hand a coordinate back take it by pointer.
#define DRIVER_VECT_SLOTS(X) \
    X(0, DriverOpen, int, (int displayMode)) \
    X(1, DriverClose, void, (void)) \
    X(2, RegisterTexture, int, (int lib, int tex, int freeSource, G2dBitmap *image, const uint8_t *palette)) \
    X(3, TextureCreate, int, (int lib, int tex, int width, int height, int format, int options, int flags)) \
    X(4, TextureLoad, int, (int lib, int tex, const void *data, int format, int stride, const uint8_t *palette, int options)) \
    X(5, Spare5, void, (void)) \
    X(6, FreeTexture, int, (int lib, int tex)) \
    X(7, SetTexture, int, (int lib, int tex)) \
    X(8, SetG2dSurfaceScreen, int, (void)) \
    X(9, TextureLibReady, int, (int lib)) \
    X(10, PalCreate, int, (const uint8_t *rgb768)) \
    X(11, PalDestroy, int, (int handle)) \
    X(12, PalSetAll, int, (int handle, const uint8_t *rgb768)) \
    X(13, SetMode, int, (int displayMode, int a1, int a2, void *window, int a4)) \
    X(14, DrawPolygon, int, (void)) \
    X(15, TexFrameReset, void, (void)) \
    X(16, DepthWriteOnly, void, (void)) \
    X(17, DepthTestOn, void, (void)) \
    X(18, DepthTestOff, void, (void)) \
    X(19, DepthMaskOn, void, (void)) \
    X(20, DepthMaskOff, void, (void)) \
    X(21, DepthBias, void, (int bias)) \
    X(22, DepthFuncNormal, void, (void)) \
    X(23, DepthFuncInvert, void, (void)) \
    X(24, BufferSwap, void, (void)) \
    X(25, TextureLock, int, (int lib, int tex, void **pixels, int *width, int *height, int *pitch, int *format)) \
    X(26, TextureUnlock, int, (int lib, int tex)) \
    X(27, RenderBufferFront, void, (void)) \
    X(28, RenderBufferBack, void, (void)) \
    X(29, CombineReset, void, (void)) \
    X(30, TexPaletteSet, int, (const uint8_t *rgb768)) \
    X(31, TexPaletteLoad, int, (const uint32_t *entries256)) \
    X(32, TexSlotInvalidate, void, (int slot)) \
    X(33, TexSlotDownload, int, (int slot, const G2dBitmap *image)) \
    X(34, BufferClear, void, (void)) \
    X(35, DepthClear, void, (void)) \
    X(36, SceneBegin, void, (void)) \
    X(37, SceneEnd, void, (void)) \
    X(38, LfbLockBackWriteRaw, int, (void)) \
    X(39, LfbLock, int, (void)) \
    X(40, LfbLockFrontWrite, int, (void)) \
    X(41, LfbLockFrontRead, int, (void)) \
    X(42, LfbLockBackRead, int, (void)) \
    X(43, LfbLockDepthRead, int, (void)) \
    X(44, LfbLockDepthWrite, int, (void)) \
    X(45, LfbUnlockBackWrite, int, (void)) \
    X(46, LfbUnlockDepthRead, int, (void)) \
    X(47, LfbUnlockDepthWrite, int, (void)) \
    X(48, LfbUnlock, int, (void)) \
    X(49, ColorSetArgb, void, (void)) \
    X(50, ColorSetPixel, void, (void)) \
    X(51, ColorRgbToPixel, uint32_t, (const uint8_t *rgb)) \
    X(52, ColorScale, void, (int factor)) \
    X(53, ScreenFillBlack, void, (void)) \
    X(54, TintOverlayHud, void, (void)) \
    X(55, TintOverlayScene, void, (void)) \
    X(56, TexSlotsPin, void, (void)) \
    X(57, TexFilterModeA, void, (void)) \
    X(58, TexFilterModeB, void, (void)) \
    X(59, TexFilterModeC, void, (void)) \
    X(60, TexFilterBilinear, void, (void)) \
    X(61, TexFilterPoint, void, (void)) \
    X(62, TexClamp, void, (void)) \
    X(63, TexWrap, void, (void)) \
    X(64, TexClampMixed, void, (int index)) \
    X(65, ColorMaskOn, void, (void)) \
    X(66, ColorMaskOff, void, (void)) \
    X(67, ScreenShot, int, (int displayMode)) \
    X(68, GammaSet, void, (int32_t gamma)) \
    X(69, DepthProbe, int, (int x, int y, int depth, int bias)) \
    X(70, DepthTestedPointDraw, int, (const Vertex3d *vertex, int32_t screenPoint, int32_t arg)) \
    X(71, Line3dDraw, int, (const Vertex3d *first)) \
    X(72, FogOn, void, (void)) \
    X(73, FogOff, void, (void)) \
    X(74, FogColorSet, void, (uint32_t packed)) \
    X(75, FogColorSetRgb, void, (const float *rgb)) \
    X(76, CullPositive, void, (void)) \
    X(77, CullNegative, void, (void)) \
    X(78, CullOff, void, (void)) \
    X(79, ChromaKeyOn, void, (void)) \
    X(80, ChromaKeyOff, void, (void)) \
    X(81, DepthRead, int, (int x, int y)) \
    X(82, DepthWrite, void, (int x, int y, int value)) \
    X(83, G2dPolyDraw, int, (void)) \
    X(84, G2dPolyFlat, int, (void)) \
    X(85, G2dPolyShaded, int, (void)) \
    X(86, DepthSpanCount, void, (int x, int y, int length)) \
    X(87, PalShow, void, (void)) \
    X(88, LightColorUpdate, void, (void)) \
    X(89, G2dTextDraw, void, (int x, int y, int xShift, const char *text, const uint8_t *positions)) \
    X(90, ScreenTextDrawFramed, void, (int x, int y, const char *text)) \
    X(91, ScreenTextDraw, void, (int x, int y, const char *text)) \
    X(92, PixelPutClip, int, (int x, int y)) \
    X(93, PixelPutClipWide, int, (int x, int y)) \
    X(94, PixelPutClipBig, int, (int x, int *y)) \
    X(95, PixelPutNoMaxY, int, (int x, int y)) \
    X(96, PixelPut, int, (int x, int y)) \
    X(97, PixelPutWide, int, (int x, int y)) \
    X(98, PixelPutBig, int, (int x, int *y)) \
    X(99, PixelPutChecked, int, (int x, int *y)) \
    X(100, PixelPutWideChecked, int, (int x, int *y)) \
    X(101, PixelPutBigChecked, int, (int x, int *y)) \
    X(102, PixelPutWindow, int, (int *x, int *y)) \
    X(103, PixelGet, int, (int x, int y)) \
    X(104, DepthGet, int, (int x, int y)) \
    X(105, DepthPut, void, (int x, int y, int depth)) \
    X(106, PointDrawProjected, void, (void)) \
    X(107, PointDraw3dA, void, (const Vertex3d *point)) \
    X(108, PointDraw3dB, void, (const Vertex3d *point)) \
    X(109, PointDrawNoDepthWrite, void, (const Vertex3d *point)) \
    X(110, G2dLineDrawA, void, (int x, int y, int x2, int y2)) \
    X(111, G2dLineDraw, void, (int x, int y, int x2, int y2)) \
    X(112, G2dLineDrawFaded, void, (int x, int y, int x2, int y2)) \
    X(113, DrawPoint, void, (const float *point, const float *colour)) \
    X(114, DrawLine, void, (const float *first, const float *second, const float *colour, float a, float b)) \
    X(115, G2dLineDrawFadedB, void, (int x, int y, int x2, int y2))

enum : int { DRIVER_VECT_SLOT_COUNT = 116 };
// A set whose version differs from the table's is refused by DriverVectInstall.
enum : uint32_t { DRIVER_VECT_VERSION = 1 };

struct DriverVect {
    uint32_t version;
#define DRIVER_VECT_MEMBER(no, name, ret, args) ret(*name) args;
    DRIVER_VECT_SLOTS(DRIVER_VECT_MEMBER)
#undef DRIVER_VECT_MEMBER
};

// The table every caller goes through: all slots null at load.
extern DriverVect g_driverVect;
// Every slot but the spare one holds the empty operation (a result of 0 where there is one).
extern const DriverVect g_driverNoopSet;

// Writes every non-null slot of `set` into the table (a null slot is one the set does not
// write, which keeps what it held). 0, or -1 with an error line when the version differs.
int DriverVectInstall(const DriverVect *set);
// The slot's entry by number as an untyped address (null when empty); -1 is out of range.
const void *DriverVectSlot(const DriverVect *table, int slot);
