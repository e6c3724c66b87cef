// Polygon hand-over state: the globals through which every caller gives a polygon, a line or
// a point to the driver's drawing slots, shared by all driver sets. Owns PolyDrawState.
#pragma once
#include <cstdint>

struct RasterVertex;

struct PolyDrawState {
    int32_t renderMode;            // 0 .. 11
    int32_t textureLibrary;
    int32_t textureNumberPlusOne;  // 0 untextured
    int32_t textureReload;
    uint8_t drawFlag;
    const void *floatPolygon;      // the pipeline's clipped polygon, or null
    RasterVertex *rasterList;      // first vertex of an integer list; its count is the word before
    const float *flatColour;       // red, green, blue 0 .. 1
    float pointColour[4];
    uint32_t constantColour;       // 0xRRGGBBAA
    RasterVertex *pointVertex;     // the 2D point, or the first of a line's two vertices
    int32_t lineDepth[2];          // inverse depths of the two ends of a 2D line
    const void *doublePolygon;     // the scene renderer's double-precision polygon, or null
    uint8_t colour2d;              // the Glide driver's 2D-colour flag
    uint8_t deferredState;         // cleared after a glow of a world point is drawn
};
extern PolyDrawState g_polyDraw;
