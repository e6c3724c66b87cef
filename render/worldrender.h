// World renderer: draws one in-flight frame; keeps the full-redraw countdown.
#pragma once
#include <cstdint>

// Frames still to be drawn in full; the driver switch and the mode set set it to 3.
extern uint8_t RenderFullRedrawCount;

// What the scene's sky, sun, fog and cloud code sets every frame for the palette effects and
// the sky colour ramps. Not built yet: all zero (night, no haze, no clouds).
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
// The scene's sky and fog colours by time of day.
void SkyFogColorByTime(void);
// The scene's ground-height blend step, run with each palette rebuild.
void SceneGroundHeightBlendStep(void);
