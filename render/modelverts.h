// Model vertex transforms: before a model's faces, lines and lights are drawn, every vertex of
// its chosen level goes once into the camera vertex array and, after the model's own rotation,
// into the integer vertex array the lighting reads (render/workvert.h). The first vertex is the
// reference point: a model whose reference point lies clearly outside the view is rejected
// before any other vertex is transformed. Also the footprint centre of a scene pass and the box
// corners the display list completes.
//
// Besides their arguments the transforms read the draw context (render/models.h, g_modelDraw):
// the model origin relative to the eye (world units), the level flags (MODEL_LEVEL_NO_REJECT
// switches the reference test off), the world-fixed inside-view flag with its reference point,
// and they write its model scale.
#pragma once
#include <cstdint>

#include "core/vecmath.h"
#include "render/workvert.h"

// The model formats of vertices: short vertices of three i16 x, y, z; flagged vertices of 16
// bytes (render/modelformat.h: flags, x, y, z, normal, one word not read).
enum : int32_t { MODEL_SHORT_VERTEX_BYTES = 6 };

// Each transforms `count` vertices into intOut and camOut from entry 0 on, with s = 256 / 2^shift
// the world units a vertex unit: 0, or 1 when the count is 1 and the point fails the reference
// test (c.z <= 0, or |c.x| or |c.y| beyond 1.5 c.z), the outputs being written all the same.
//   Short: integer = x, y, z; camera = (v s + origin) times the camera's rotation.
//   Yaw:   integer = the rotation about the vertical (R00, R02, R20, R22 of the row-major
//          orientation); camera = (rotated s + origin) times the camera's rotation.
//   Full:  integer = the whole rotation; camera as Yaw plus the camera's translation row.
// Yaw and Full in the world-fixed mode: camera = (v - reference) (Full: times s) turned by the
// head matrix of the view, times 256. Yaw and Full mark every camera vertex as not yet lit.
int ModelVertsShort(const uint8_t *vertices, int32_t count, int shift, int32_t (*intOut)[3], const Mat4f *camera,
                    CamVertex *camOut);
int ModelVertsYaw(const uint8_t *vertices, int32_t count, int shift, const float orientation[9], int32_t (*intOut)[3],
                  const Mat4f *camera, CamVertex *camOut);
int ModelVertsFull(const uint8_t *vertices, int32_t count, int shift, const float orientation[9], int32_t (*intOut)[3],
                   const Mat4f *camera, CamVertex *camOut);

// The current model's vertices (flagged format) into the camera and integer arrays with the
// view's camera matrix and the drawn object's orientation: vertex 0 alone with the reference
// test, then the rest. 0 done, 1 rejected (also, with an internal error, for more vertices than
// the arrays hold).
int ModelVertsYawAll(const uint8_t *vertices, int32_t count);
int ModelVertsFullAll(const uint8_t *vertices, int32_t count);
// A box building's corners (short format): the drawn item's four header reference points go
// into integer entries 0 to 3 as they are, the vertices into entries 4 onward with vertex 4
// tested. 0 done, 1 rejected (also, with an internal error, for more than nine vertices).
int ModelVertsHdrShort(const uint8_t *vertices, int32_t count);

// The centre of the vertices' x-z bounding rectangle, in view units (1 / 2^shift a vertex unit,
// the shift read from the model header's scale word), rounded. Returns 0.
int ModelFootprintCentre(const uint8_t *header, const uint8_t *vertices, int32_t count, int32_t *outX, int32_t *outZ);
// Camera vertices 0 to 3 from 4 to 7, the box corner 5 and its three neighbours 4, 6 and 7.
void BoxCornersComplete(void);
