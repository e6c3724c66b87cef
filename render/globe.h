// Global earth: the spherical earth's daily turn under a fixed sun (the globe step, once per
// frame in the far-view update), its start values with the simulation data, the extra texture
// library (XTRA) made when the texture libraries are built, and the earth entry points of the
// far-scene pass and the loader, which draw and load nothing. Owns the globe angles and the
// earth and sun-orbit matrices.
#pragma once
#include <cstdint>

#include "core/vecmath.h"

struct GlobeState {
    float earthTiltAngle;      // degrees about X, 22.5
    float earthAngle;          // degrees about Y: the time of day
    float earthRollAngle;      // degrees about Z, 0
    float sunOrbitAngle;       // degrees about Y of the sun's position, 90
    float referenceLongitude;  // the eye's globe longitude plus 180 when the flight started
    uint8_t globeStarted;      // the globe step has run once
    uint8_t referenceTaken;
    Mat4f earthMatrix;         // Y by the earth angle, then X by the tilt, then Z by the roll
    Mat4f earthMatrixT;        // its 3 x 3 transpose
    Mat4f sunOrbitMatrix;      // Y by the sun-orbit angle
};
extern GlobeState g_globe;

// Simulation data start-up: the earth matrix the identity, the angles their start values. 0.
int ViewBuffersAlloc(void);
// Simulation data shut-down: nothing to release. 0.
int ViewBuffersFree(void);

// The globe step: the reference longitude once the flight has started, the earth angle from
// the clock's time of day (from the second call on), then the three matrices.
void GlobeRotationStep(void);

// The XTRA library of 512 images (room for 513), empty and ready, built between the EFFECTS
// and OBJECTS libraries; a refused allocation leaves it absent.
void GlbTexListInit(void);
// The colour of vertices 0 to 3 of the double working polygon to white.
void GlobeColourReset(void);
// Draws the earth cell at the latitude and longitude angles (AngleUnits): 1 when drawn. No
// earth cell is ever drawn.
int GlbEarthDraw(int32_t latitude, int32_t longitude, int32_t callIndex);
// The loader's load-global command: nothing is loaded (no command of that kind is posted). 0.
int GlbEarthTexLoad(const char *fileName);
