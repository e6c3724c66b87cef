// Scene values the drivers and the palette code read, written by the scene renderer: its frame
// bookkeeping (the full-redraw countdown, which the driver switch also sets, and the
// world-frame counter), the object-drawing bytes, the polygon flags it submits with, the pass
// bytes of the 2D layer, the sky, sun, fog and cloud state of the frame, and the scene light
// level with the sprite light colour.
#pragma once
#include <cstdint>

// Frames still to be drawn in full; the driver switch and the mode set set it to 3.
extern uint8_t RenderFullRedrawCount;
// Incremented once per rendered world frame.
extern uint32_t WorldFrameCounter;

// 1 while the object being drawn is the viewed object; the vehicle selection's byte.
extern uint8_t DrawingViewedObject;
extern uint8_t VehicleSelectActive;

// What the scene renderer tells the hardware drivers about the polygons it submits.
struct ScenePolyStateRec {
    uint8_t translucentQueue;  // 1 while the translucent queues are drawn (u, v already scaled)
    uint8_t meshShift;         // terrain mesh and scene shifts of the reciprocal-depth words
    uint8_t sceneShift;
    uint8_t noDepthWrite;      // mode 8: depth writes off around the polygon
    int32_t biasWord;          // mode 8: the depth bias
    uint8_t unclampedBias;     // mode 8: the bias is not clamped by the caller
    uint8_t overlayDecal;      // mode 10: decal over a surface drawn just before
    uint8_t cullDecal;         // mode 10: decal drawn culled without depth test
    uint32_t decalDistance;    // mode 10: distance of the object being drawn
};
extern ScenePolyStateRec ScenePolyState;

// Bytes the world frame and the scene driver set for the drivers and the 2D layer while they
// draw.
struct SceneDrawBytesRec {
    uint8_t polyDrawFlags;           // 0 terrain, lights and clouds; 2 objects; 0x82 near objects
    uint8_t draw2dMode;              // 2 during the scene, 0 after it, 1 before the sound step
    uint8_t overlayColour;           // 0xFF from the scene on
    uint8_t paletteState;            // texture palette loaded: 0 terrain, 1 objects, 4 lights
    uint8_t vertexShift[2];          // the two vertex precision shifts, 0 before model draws
    uint8_t insidePolyBytes[2];      // 8 and 4 while the viewed object is drawn from inside
    int32_t clipOffsets[3];          // the clipped text and flat polygon routines' 2D offsets
    // Nearest-event distances, 0x7FFFFFFF from the start of every world frame: the first is
    // the nearest fire (the screen flash tint), the second scales a distance sound cue.
    int32_t nearestEventDistance[2];
    // The depth word the model and point drawers share: 0x100000 for the airport lights, 0 from
    // the cloud-layer pass on.
    int32_t drawDepthWord;
    // 1 only while the far-scene pass sweeps the global earth (the 2D layer's edge code reads
    // it); the terrain pass clears it too.
    uint8_t farScenePoly;
};
extern SceneDrawBytesRec g_sceneDrawBytes;

// What the scene's sky, sun, fog and cloud code sets every frame for the palette effects and
// the sky colour ramps. All zero until the scene sets it (night, no haze, no clouds).
struct SceneSkyState {
    uint32_t daylight;         // 0 .. 0xFFFF from the time of day
    uint32_t daylightSquare;   // daylight x daylight >> 16
    uint32_t sunLowLevel;      // 0 .. 127, high when the sun is low
    int16_t sunDirX, sunDirZ;  // the sun direction's horizontal components, 2.14
    uint32_t fogWord;
    uint32_t hazeScale;        // the view's haze scale, 16.16
    uint32_t glareStrength;    // sun glare, 0 .. 0xFFFF
    int32_t cloudDeckAltitude;
    uint8_t puffFieldNearer;   // 1 while the cloud-puff field is the nearer layer
    int32_t nearestPuffAltitude;
    int32_t nearestPuffDistance;
    float cloudColour[3];      // 0 .. 1
};
extern SceneSkyState g_sceneSky;

// Sprite light colour and the scene's light level (sprites are tinted by it).
extern uint32_t SceneLightLevel;
extern float SpriteLightColour[3];
