// Direct3D scenes, render-state operations and texture selection: scene begin and end with
// their checks, the depth, fog, cull, filter and addressing operations over the shared state
// cache, the depth conversion and the stage-0 texture. Owns D3dSceneRec.
#pragma once
#include <cstdint>

#include "gfx/rstate.h"

struct D3dSceneRec {
    int32_t D3dSceneState;    // 0 before the first scene, 1 inside, 2 after one ended
    int32_t totSceneBegins, totSceneEnds;
    uint8_t DepthLessEqual;   // the cloud deck's less-or-equal compare
    int32_t currentDepthBias;
    float D3dDepthScale;      // 1.0 at load
    float D3dDepthRangeInv;
    int32_t currentLib, currentTex;  // last handed to the device
    int32_t lastRenderMode;   // -1 forces the polygon routines to apply their state
    int32_t TexFilterModeSwitch[3];  // the three filter switches (1 from the configuration)
};
extern D3dSceneRec g_d3dScene;

enum : int { D3D_NEAR = 1, D3D_FAR = 7000000 };
// The depth scale the cloud deck is drawn with: its depth pushed a quarter back, so that what
// lies nearer (and what lies close to the deck, whose large tiles interpolate their depth
// coarsely) stays in front; where that passes the far end the less-or-equal compare still
// draws the deck over the cleared background.
constexpr float D3D_DECK_DEPTH_SCALE = 1.25f;

void SceneBegin_D3D(void);
void SceneEnd_D3D(void);
// The results of the two scene routines (the table slots return nothing).
int SceneBeginResult(void);
int SceneEndResult(void);
int D3dSceneBegin(void);
int D3dSceneEnd(void);

void DepthWriteOnly_D3D(void);
void DepthTestOn_D3D(void);
void DepthTestOff_D3D(void);
void DepthMaskOn_D3D(void);
void DepthMaskOff_D3D(void);
void DepthBias_D3D(int bias);
void DepthFuncNormal_D3D(void);
void DepthFuncInvert_D3D(void);
void CullPositive_D3D(void);
void CullNegative_D3D(void);
void CullOff_D3D(void);
void TexFilterModeA_D3D(void);
void TexFilterModeB_D3D(void);
void TexFilterModeC_D3D(void);
void TexFilterBilinear_D3D(void);
void TexFilterPoint_D3D(void);
void TexClamp_D3D(void);
void TexWrap_D3D(void);
void FogOn_D3D(void);
void FogOff_D3D(void);
void FogColorSet_D3D(uint32_t colour);
void FogColorSetRgb_D3D(const float *rgb);
void RenderBufferFront_D3D(void);
void RenderBufferBack_D3D(void);
void CombineReset_D3D(void);
void ColorMaskOn_D3D(void);
void ColorMaskOff_D3D(void);
void GammaSet_D3D(int32_t gamma);
int TexPaletteLoad_D3D(const uint32_t *entries256);
int TexPaletteSet_D3D(const uint8_t *rgb768);
int SetTexture(int lib, int tex);

void D3dRenderModeCacheReset(void);
float D3dDepthZ(float depth);
void D3dProjectionSet(void);
// Uncached device setters used by the mode set.
void D3dZWriteSet(int on);
void D3dZFuncSet(int code);  // Glide numbering 0 .. 7, the device's 1 .. 8
void D3dTexFilterSet(int minLinear, int magLinear);
void D3dTexAddressSet(int clamp);
// The textured routine for the double polygon of PolyDrawState.
void D3dSelectPolyTexture(void);
