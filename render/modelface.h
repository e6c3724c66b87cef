// Model face drawing and face lighting: decides whether a model face is seen from the front or
// the back, picks its colour or texture and render mode by its kind, lights its vertices
// (keeping the lighting of shared vertices in the camera vertices for the frame) and submits
// it, translucent kinds into the selected translucent queue. Also the small polygon builders
// of the model drawer and the throttle-driven shading of exhaust faces. Owns the face drawer's
// state: the detail-skip, world-fixed and float-coordinate modes, the detail step and the
// glow-sprite mode flag.
#pragma once
#include <cstdint>

#include "core/fixmat.h"

struct CamVertex;

struct FaceDrawStateRec {
    uint8_t detailSkip;       // faces hidden from inside the cockpit are skipped
    uint8_t worldFixed;       // the viewed object drawn around the cockpit eye
    uint8_t floatUv;          // the model's texture coordinates are floats
    int32_t detailStep;       // 1, 2, 4 ... by level of detail
    const uint8_t *vertexBlock;  // the model's vertices (the i16 count first) for vertex normals
};
extern FaceDrawStateRec g_faceDraw;
// Bit 0: sprites drawn after the face queue themselves (set by the glass and glow kinds,
// cleared at the start of every face).
enum : uint32_t { GLOW_SPRITE_MODE = 0x1 };
extern uint32_t GlowSpriteFlags;

// Facing modes of ModelFaceDraw.
enum : int { FACE_DECIDE = 0, FACE_FRONT = 1, FACE_BACK = 2 };
// 0 drawn, queued or culled by facing; 1 skipped (detail skip, or no vertex in front of the eye).
int ModelFaceDraw(const uint8_t *face, int facing);
// Negative: the working polygon is seen from the front; positive: from the back.
float FaceFacing(int facing, uint32_t flags);
// Lights the working vertices of the face: side 1 front, 2 back, 0 as if facing up.
void ModelFaceLight(const uint8_t *face, int side);
void ModelFaceClearShade(const uint8_t *face);
void ModelFaceAfterburnerShade(void);
void ModelFaceNozzleColour(const uint8_t *face);
void ModelQuadUnitUV(const uint8_t *face);
void ShadeClear16(void);
// Working vertices from integer vertices (divided by 2^shift, turned by the rows of the 4-wide
// matrix, w from z) or from consecutive camera vertices, then submitted. 0.
int PolyFromIntVerts(const int32_t (*vertices)[3], int32_t count, int shift, const float matrix[12]);
int PolyFromCamVerts(int32_t count, int32_t first, const CamVertex *camVertices);
