// Polygon submission and the translucent queues: every 3D polygon of the scene is clipped,
// projected and then drawn at once through the driver's DrawPolygon or kept, already
// projected, in one of three translucent queues that the cloud-layer pass draws later. Owns
// the current colour and style byte of the polygon render state (the rest of it is the
// driver's PolyDrawState, the blend flag ScenePolyState.translucentQueue, the depth bias
// g_d3dScene.currentDepthBias and the depth write state RenderStateCache.depthWrites) and the
// three queues, which are static and never freed.
#pragma once
#include <cstdint>

#include "render/workvert.h"

// The render state the submitting code sets besides the driver's: the current colour (red,
// green, blue, alpha 0 .. 1) that the flat and sprite modes read through the colour pointer,
// and the per-polygon style byte, queued and given back with the polygon.
struct PolyRenderStateRec {
    float colour[4];
    uint8_t styleByte;
};
extern PolyRenderStateRec g_polyRender;

enum : int { POLY_QUEUES = 3, POLY_QUEUE_CAPACITY = 400 };

// What a queued vertex keeps: the projected screen point, depth and depth term, texture
// coordinates, colour, shade and fog (working vertex elements 3 to 8, 10 to 12, 17 and 18).
struct PolyQueueVertex {
    float sx, sy, z, w;
    float u, v;
    float r, g, b;
    float shade;
    float fog;
};
// One queued polygon with the render state it had when it was queued.
struct PolyQueueEntry {
    int32_t count;          // 3 .. 24
    int32_t blend;          // 1 when the blend flag was set
    int32_t textureLibrary;
    int32_t textureNumber;  // 1-based, 0 untextured
    uint8_t styleByte;
    int32_t renderMode;
    int32_t depthBias;      // the driver's depth bias at queuing time, 0 none
    float colour[4];
    PolyQueueVertex v[WORK_POLY_VERTICES];
};
struct PolyQueue {
    int32_t count;
    PolyQueueEntry entries[POLY_QUEUE_CAPACITY];
};
struct PolyQueueSetRec {
    PolyQueue queues[POLY_QUEUES];
    int32_t selected;  // the queue PolyQueueAdd appends to
};
extern PolyQueueSetRec g_polyQueues;

// Clips the working polygon, projects what is left and draws it with the current render state,
// or queues it when queueFlag is non-zero; afterwards the texture number and the driver's option
// byte are 0. 0 when the polygon was drawn or queued; 1 when nothing was left to draw or the
// selected queue was full. Every call counts as a submitted polygon of the frame. PolySubmit's
// first two arguments only name what the working polygon and the render state already hold.
int PolySubmit(const WorkPoly *poly, int32_t textureNumber, int queueFlag);
int PolySubmitRecord(int queueFlag);

// Appends the projected polygon with the current render state to the selected queue: 0, or 1
// (nothing changes) when the queue already holds 400 entries or the polygon more vertices than
// an entry keeps.
int PolyQueueAdd(const WorkPoly *poly);
// Makes queue 0, 1 or 2 the one PolyQueueAdd appends to; any other number changes nothing.
void PolyQueueSelect(int queue);
// Empties all three queues.
void PolyQueuesReset(void);
// Selects queue 2 and empties it.
void PolyQueueRestart2(void);
// Draws `count` entries, the last queued first, each with the render state it was queued with
// (its depth bias set around it); switches depth writes off when they are on and leaves them
// off, for the caller to restore. The entries stay queued.
void PolyQueueFlush(int32_t count, const PolyQueueEntry *entries);
void PolyQueueFlush0(void);
void PolyQueueFlush1(void);
void PolyQueueFlush2(void);
