// Glide 2D raster operations: pixels through the 2D row table of the Glide back-buffer lock,
// the colour operations, 2D polygons and lines through Glide, screen tints and fills, the
// scene light colour, the sky sample count and the register-form depth probe.
#pragma once
#include <cstdint>

void ColorSetPixel_Glide(void);
void ColorSetArgb_Glide(void);
uint32_t ColorRgbToPixel_Glide(const uint8_t *rgb);
void ColorScale_Glide(int factor);

int PixelPut_Glide(int x, int y);
int PixelPutNoMaxY_Glide(int x, int y);
int PixelPutWide_Glide(int x, int y);
int PixelPutBig_Glide(int x, int *y);
int PixelPutChecked_Glide(int x, int *y);
int PixelPutWideChecked_Glide(int x, int *y);
int PixelPutBigChecked_Glide(int x, int *y);
int PixelPutWindow_Glide(int *x, int *y);
int PixelGet_Glide(int x, int y);
int DepthGet_Glide(int x, int y);
void DepthPut_Glide(int x, int y, int depth);

int G2dPolyDraw_Glide(void);
int G2dPolyFlat_Glide(void);
int G2dPolyShaded_Glide(void);
void G2dLineDraw_Glide(int x, int y, int x2, int y2);
void G2dLineDrawFaded_Glide(int x, int y, int x2, int y2);
void G2dLineDrawFadedB_Glide(int x, int y, int x2, int y2);

void ScreenFillBlack_Glide(void);
void TintOverlayHud_Glide(void);
void TintOverlayScene_Glide(void);
void LightColorUpdate_Glide(void);
void DepthSpanCount_Glide(int x, int y, int length);
int DepthProbe_Glide(int x, int y, int depth, int bias);

// Sky samples found uncovered by DepthSpanCount.
extern uint32_t visibleSampleCount;
