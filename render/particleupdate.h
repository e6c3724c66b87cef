// Particle update, trails and the near draw list: the particle pass of the world frame
// (ParticlesUpdate, render/effects.h). For every active emitter, newest first, it advances the
// emitter (its end, its child, the motion and ageing of its particles, the spawning of new
// ones), then draws that emitter's particles: distant ones at once as billboards, puffs or
// beams, near ones into the frame's draw list, which is sorted by distance and drawn far to
// near last. Owns the draw list's count, write pointer and sort arrays (the item buffer is the
// pools'); particle state lives in the pool records (render/particles.h).
#pragma once
#include <cstdint>

#include "render/particles.h"

// Constants of the pass (world units unless said).
constexpr float PARTICLE_CLEARANCE_FACTOR = 0.012f;       // x size: the height kept above the ground
constexpr int32_t PARTICLE_NEAR_DISTANCE = 0x80000;       // nearer emitters go to the sorted list
constexpr int32_t PARTICLE_PUFF_FAR = 262144;              // kind 2 cross-fades to a puff inside this
constexpr int32_t PARTICLE_PUFF_BLEND = 65536;             // over this much (from 196,608)
constexpr float PARTICLE_BEAM_WIDTH_FACTOR = 0.0064935f;   // x size (1 / 154)
constexpr double PARTICLE_REST_SPEED = 0.1;
constexpr float PARTICLE_OPACITY_FLOOR = 0.005f;
constexpr double PARTICLE_WIND[3] = {1200.0, 0.0, 0.0};    // east-west, altitude, north-south
constexpr int32_t PARTICLE_DRAW_LIST_MAX = 999;            // items written in a frame

struct ParticleDrawListRec {
    int32_t count;
    ParticleDrawItem *write;  // the next item; null while there is no buffer
    int32_t keys[PARTICLE_DRAW_ITEMS];
    int32_t indices[PARTICLE_DRAW_ITEMS];
    int32_t order[PARTICLE_DRAW_ITEMS];
};
extern ParticleDrawListRec g_particleDrawList;

// The drawing services the pass calls, through one table so that what it draws can be watched.
struct ParticleDrawCalls {
    void (*BillboardDrawAtWorld)(uint8_t ewZone, uint8_t nsZone, const double position[3], int32_t library,
                                 int32_t texture, int32_t blend, float size, const float colour[4], float opacity);
    void (*BillboardPuffAtWorld)(uint8_t ewZone, uint8_t nsZone, const double position[3], int32_t library,
                                 int32_t texture, int32_t blend, float size, const float colour[4], float opacity,
                                 float bulge);
    // One beam quad from a to b (eye-relative, east-west not scaled) in the current render state.
    void (*BeamDraw)(const float a[3], const float b[3], float width, float alpha);
};
extern const ParticleDrawCalls ParticleDrawCallsDefault;
extern ParticleDrawCalls g_particleDrawCalls;

// 1 updated, 0 skipped (paused, null, or stopped for a parent that no longer moves).
int ParticleEmitterUpdate(ParticleEmitter *e);
// 0 spawned, 1 refused (no free particle, or the emitter is full).
int ParticleSpawn(ParticleEmitter *e);
// 1 kept, 0 freed.
int ParticleUpdate(Particle *p, ParticleEmitter *e);
// Places an in-between particle between its heads a and b; when either is gone it becomes an
// ordinary particle that flies on with its own velocity.
void ParticleGapPlace(ParticleEmitter *e, Particle *a, Particle *b, Particle *p);
// Draws the emitter's particles (depth writes off): 1, or 0 for null.
int ParticleTrailsDraw(ParticleEmitter *e);
int ParticleChainDraw(ParticleEmitter *e);
// Sorts the frame's near items by distance and draws them far to near.
void ParticleDrawListDraw(void);
// The approximate distance of a world position from the eye (east-west scaled by the east-west
// factor), at most INT32_MAX.
int32_t ParticleEyeDistance(uint8_t ewZone, uint8_t nsZone, const double position[3]);
