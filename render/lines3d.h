// 3D points and lines: working vertex 0 tested and handed to the driver's point slots, lines
// from working vertex 0 to 1 clipped as two-vertex polygons, projected and handed to the
// driver's line slot, and the line lists of models drawn from the camera vertex array.
#pragma once
#include <cstdint>

// Model line lists are 12-byte records ended by a record whose first word is negative: two
// vertex words (the vertex number times 16, the vertex's byte offset in the model's vertex
// block) and a third word, the colour (below) or the palette index.
enum : int { MODEL_LINE_RECORD = 12 };

// Draws working vertex 0 (camera x, y, z, w) through PointDraw3dA in the colour (r, g, b, a)
// when it lies strictly inside the view without its bottom pixel row; raster vertex 0 of the
// current raster list gets the point for the drivers that read integer vertices.
void PointSubmit3d(const float colour[4]);
// The same test, then PointDraw3dB with working vertex 0 as it is (the driver projects it).
void PointSubmit3dB(void);
// The line from working vertex 0 to working vertex 1 (camera x, y, z, w) in the colour
// (r, g, b; shade 0), clipped to the view without its bottom pixel row, through Line3dDraw.
void Line3dSubmit(const float rgb[3]);
// The same in the colour of a palette entry (shade 1), clipped to the whole view; the raster
// list gets every end as well, and the index becomes the 2D layer's colour index.
void Line3dSubmitPal(uint8_t index);
// A model's line list over the camera vertex array, each line drawn when one of its ends has
// z > 0. The colour word of a record is the byte offset, from `model` (the start of the
// model's data, whose reader checks the offsets), of the line's r, g, b as three floats.
void ModelLineListDraw(const uint8_t *lines, const uint8_t *model);
// The same with a palette index (its low byte) as the third word.
void ModelLineListDrawPal(const uint8_t *lines);
