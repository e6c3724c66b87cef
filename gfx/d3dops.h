// Direct3D operation set and the 2D raster operations: VectProcdures_D3D writes every slot the
// Direct3D driver fills; the raster routines write 16-bit RGB 565 pixels through the row table
// into the locked back buffer and draw 2D polygons, lines, tints and texture-font text
// through the device. Owns the driver's 2D text buffer and tint list.
#pragma once
#include <cstdint>

void VectProcdures_D3D(void);

// The 565 value of a palette index (PalTable entry x 4).
uint16_t D3dPalette565(int index);

void ColorSetArgb_D3D(void);
void ColorSetPixel_D3D(void);
uint32_t ColorRgbToPixel_D3D(const uint8_t *rgb);
void ColorScale_D3D(int factor);
void ScreenFillBlack_D3D(void);
void TintOverlayHud_D3D(void);
void TintOverlayScene_D3D(void);
int G2dPolyDraw_D3D(void);
int G2dPolyFlat_D3D(void);
int G2dPolyShaded_D3D(void);
void PalShow_D3D(void);
void LightColorUpdate_D3D(void);
void G2dTextDraw_D3D(int x, int y, int xShift, const char *text, const uint8_t *positions);
void ScreenTextDrawFramed_D3D(int x, int y, const char *text);
void ScreenTextDraw_D3D(int x, int y, const char *text);
int PixelPut_D3D(int x, int y);
int PixelPutNoMaxY_D3D(int x, int y);
int PixelPutWide_D3D(int x, int y);
int PixelPutBig_D3D(int x, int *y);
int PixelPutChecked_D3D(int x, int *y);
int PixelPutWideChecked_D3D(int x, int *y);
int PixelPutBigChecked_D3D(int x, int *y);
int PixelPutWindow_D3D(int *x, int *y);
void G2dLineDraw_D3D(int x, int y, int x2, int y2);
void G2dLineDrawFaded_D3D(int x, int y, int x2, int y2);
void G2dLineDrawFadedB_D3D(int x, int y, int x2, int y2);
int TextureLibReady_D3D(int lib);

// Text-screen inputs on the bitmap path: ScreenTextDraw(_Framed) take the character code in x,
// the row in y and this cell (column, pixel offset) and font selector.
struct D3dScreenCellRec {
    uint8_t column, offset;
    uint8_t fontSmall;
};
extern D3dScreenCellRec D3dScreenCell;
