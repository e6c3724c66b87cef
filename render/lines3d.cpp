// 3D points and lines through the driver's point and line slots.
#include "render/lines3d.h"

#include <cstring>

#include "core/debuglog.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/viewparams.h"
#include "render/clipper.h"
#include "render/projection.h"
#include "render/workvert.h"

namespace {

// Raises the low projection bound by a pixel while it lives, so that the bottom pixel row of
// the view is outside.
struct BottomRowExcluded {
    BottomRowExcluded() { g_viewParams.projBounds[PROJ_LOW] += 1.0f; }
    ~BottomRowExcluded() { g_viewParams.projBounds[PROJ_LOW] -= 1.0f; }
    BottomRowExcluded(const BottomRowExcluded &) = delete;
    BottomRowExcluded &operator=(const BottomRowExcluded &) = delete;
};

// The clipped line when it has two ends to draw between. Inside the view every end has w >= 0;
// only an end exactly at the eye has w = 0, and it has no screen point, so such a line is not
// drawn.
WorkPoly *ClippedLine(void)
{
    g_workPoly.count = 2;
    if (ClipPolygonF() == CLIP_REJECTED) return nullptr;
    WorkPoly *r = ClipResult;
    if (r->count < 2) return nullptr;
    for (uint32_t i = 0; i < r->count; ++i)
        if (!(r->v[i].e[V3D_W] > 0.0f)) return nullptr;
    return r;
}

void LineColourSet(Vertex3d *first, float r, float g, float b, float shade)
{
    for (int k = 0; k < 2; ++k) {
        first[k].e[V3D_R] = r;
        first[k].e[V3D_G] = g;
        first[k].e[V3D_B] = b;
        first[k].e[V3D_SHADE] = shade;
    }
}

// Working vertices 0 and 1 from the camera vertices of the record's two vertex words; true
// when the line is to be drawn (one end in front of the eye).
bool ModelLineEnds(const uint8_t *record)
{
    int32_t a, b;
    std::memcpy(&a, record, 4);
    std::memcpy(&b, record + 4, 4);
    int32_t ends[2] = {a >> 4, b >> 4};
    for (int32_t n : ends)
        if (n < 0 || n >= CAM_VERTEX_CAPACITY) {
            DebugErrorCount();
            return false;
        }
    bool front = false;
    for (int k = 0; k < 2; ++k) {
        const CamVertex &c = g_camVertices[ends[k]];
        float *e = g_workPoly.v[k].e;
        e[V3D_X] = c.x;
        e[V3D_Y] = c.y;
        e[V3D_Z] = c.z;
        e[V3D_W] = c.w;
        front = front || c.z > 0.0f;
    }
    return front;
}

}  // namespace

void PointSubmit3d(const float colour[4])
{
    BottomRowExcluded bottom;
    if (ClipTestPointF() != 2) return;
    Vertex3d &v = g_workPoly.v[0];
    RasterVertex &r = g_rasterLists.current->v[0];
    RasterVertexFill(&v, &r);
    g_polyDraw.pointVertex = &r;
    std::memcpy(g_polyDraw.pointColour, colour, sizeof g_polyDraw.pointColour);
    g_driverVect.PointDraw3dA(&v);
}

void PointSubmit3dB(void)
{
    BottomRowExcluded bottom;
    if (ClipTestPointF() != 2) return;
    g_driverVect.PointDraw3dB(&g_workPoly.v[0]);
}

void Line3dSubmit(const float rgb[3])
{
    BottomRowExcluded bottom;
    WorkPoly *r = ClippedLine();
    if (!r) return;
    for (uint32_t i = 0; i < r->count; ++i) VertexProject(&r->v[i]);
    // A clipped line may begin with a repeated end: draw the segment that has a length.
    int start = 0;
    if (r->count > 2 && r->v[0].e[V3D_X] == r->v[1].e[V3D_X] && r->v[0].e[V3D_Y] == r->v[1].e[V3D_Y]) start = 1;
    LineColourSet(&r->v[start], rgb[0], rgb[1], rgb[2], 0.0f);
    g_driverVect.Line3dDraw(&r->v[start]);
}

void Line3dSubmitPal(uint8_t index)
{
    WorkPoly *r = ClippedLine();
    if (!r) return;
    RasterVertexList *list = g_rasterLists.current;
    for (uint32_t i = 0; i < r->count; ++i) {
        r->v[i].e[V3D_SHADE] = 1.0f;
        RasterVertexFill(&r->v[i], &list->v[i]);
        VertexProject(&r->v[i]);
    }
    g_polyDraw.pointVertex = list->v;
    int start = 0;
    if (r->count > 2 && list->v[0].sx == list->v[1].sx && list->v[0].sy == list->v[1].sy) start = 1;
    G2dTextState.colourIndex = index;
    const uint8_t *pal = PalTable[index];
    LineColourSet(&r->v[start], pal[0] / 64.0f, pal[1] / 64.0f, pal[2] / 64.0f, 1.0f);
    g_driverVect.Line3dDraw(&r->v[start]);
}

void ModelLineListDraw(const uint8_t *lines, const uint8_t *model)
{
    for (const uint8_t *rec = lines;; rec += MODEL_LINE_RECORD) {
        int32_t first;
        std::memcpy(&first, rec, 4);
        if (first < 0) return;
        if (!ModelLineEnds(rec)) continue;
        uint32_t colourAt;
        std::memcpy(&colourAt, rec + 8, 4);
        float rgb[3];
        std::memcpy(rgb, model + colourAt, sizeof rgb);
        Line3dSubmit(rgb);
    }
}

void ModelLineListDrawPal(const uint8_t *lines)
{
    for (const uint8_t *rec = lines;; rec += MODEL_LINE_RECORD) {
        int32_t first;
        std::memcpy(&first, rec, 4);
        if (first < 0) return;
        if (ModelLineEnds(rec)) Line3dSubmitPal(rec[8]);
    }
}
