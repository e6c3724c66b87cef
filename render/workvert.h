// Working vertices of the polygon pipeline: the working vertex Vertex3d and its double twin,
// the polygon records WorkPoly and WorkPolyD that the drivers draw from, and the shared
// buffers every 3D drawer fills: the working polygon, the clipper's scratch polygon with
// ClipResult, the double working polygon, the camera vertex array and the integer vertex
// array. All are static and never freed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/vertexlists.h"

// Element indices of a working vertex; the elements not named are carried along untouched
// when a whole vertex is copied.
enum : int {
    V3D_X = 3,             // camera x; after projection screen x plus the snap bias
    V3D_Y = 4,             // camera y; after projection screen y (downwards) plus the snap bias
    V3D_Z = 5,             // camera depth
    V3D_W = 6,             // depth term: z times the depth constant
    V3D_U = 7,
    V3D_V = 8,
    V3D_R = 10,            // vertex colour 0 .. 1
    V3D_G = 11,
    V3D_B = 12,
    V3D_SPEC_R = 13,       // specular colour of the dynamic lights
    V3D_SPEC_G = 14,
    V3D_SPEC_B = 15,
    V3D_RASTER_SHADE = 16, // intensity of the raster vertex path
    V3D_SHADE = 17,        // 0 .. 1, the driver's vertex alpha
    V3D_FOG = 18,          // haze amount 0 .. 1
    V3D_ELEMENTS = 32,
};

struct Vertex3d {
    float e[V3D_ELEMENTS];
};
struct Vertex3dD {
    double e[V3D_ELEMENTS];
};

enum : int { WORK_POLY_VERTICES = 24 };

// A polygon as DrawPolygon receives it: the count, the clipper's attribute mask (bit i: element
// i is interpolated when a vertex is made), then the vertices from byte 8.
struct WorkPoly {
    uint32_t count;
    uint32_t mask;
    Vertex3d v[WORK_POLY_VERTICES];
};
struct WorkPolyD {
    uint32_t count;
    uint32_t mask;
    Vertex3dD v[WORK_POLY_VERTICES];
};

// The drivers read the float polygon by these byte positions (the screen polygon constants of
// gfx/vertexlists.h describe the same layout), the double polygon at twice them.
static_assert(sizeof(Vertex3d) == SCREEN_VTX_STRIDE && sizeof(Vertex3dD) == 2 * SCREEN_VTX_STRIDE);
static_assert(offsetof(WorkPoly, v) == SCREEN_VTX_FIRST && offsetof(WorkPolyD, v) == SCREEN_VTX_FIRST);
static_assert(V3D_X * 4 == SCREEN_VTX_SX && V3D_Y * 4 == SCREEN_VTX_SY);
static_assert(V3D_Z * 4 == SCREEN_VTX_Z && V3D_W * 4 == SCREEN_VTX_W);
static_assert(V3D_U * 4 == SCREEN_VTX_U && V3D_V * 4 == SCREEN_VTX_V);
static_assert(V3D_R * 4 == 40 && V3D_G * 4 == 44 && V3D_B * 4 == 48);
static_assert(V3D_SHADE * 4 == SCREEN_VTX_SHADE && V3D_FOG * 4 == SCREEN_VTX_FOG);

// One transformed model vertex. The transform writes the position and the marker every frame;
// the face lighting replaces the marker by the rounded shade once it has kept the vertex's
// lighting, so a low half of 0x5555 means "not lit yet this frame".
struct CamVertex {
    float x, y, z, w;
    uint32_t marker;
    float shade;
    float r, g, b;
    float fog;
    uint8_t unused[24];
};
static_assert(sizeof(CamVertex) == 64);
static_assert(offsetof(CamVertex, w) == 12 && offsetof(CamVertex, marker) == 16);
static_assert(offsetof(CamVertex, shade) == 20 && offsetof(CamVertex, r) == 24);
static_assert(offsetof(CamVertex, fog) == 36);
enum : uint32_t {
    CAM_VERTEX_UNLIT = 0x55555555u,
    CAM_VERTEX_UNLIT_FACE_NORMAL = 0x44445555u,  // a model vertex lit with the face normal
    CAM_VERTEX_UNLIT_LOW = 0x5555u,
};

// Model vertices the camera and integer arrays hold (the star field's 600 points fit too).
enum : int { CAM_VERTEX_CAPACITY = 1024 };

// The working polygon every drawer fills (vertex slots 0, 1, 2, ...) and the clipper reads.
extern WorkPoly g_workPoly;
// The clipper's second buffer.
extern WorkPoly g_clipScratch;
// After ClipPolygonF: whichever of the two holds the clipped polygon.
extern WorkPoly *ClipResult;
// Filled by the double-precision sprite quads.
extern WorkPolyD g_workPolyD;
// By model vertex number: the camera vertices, and the model coordinates after the model's own
// rotation, rounded, for the vertex lighting.
extern CamVertex g_camVertices[CAM_VERTEX_CAPACITY];
extern int32_t g_intVertices[CAM_VERTEX_CAPACITY][3];
