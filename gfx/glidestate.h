// Glide render-state operations: the driver-table slots that change one piece of Glide state,
// most behind the render-state cache shared with the Direct3D driver.
#pragma once
#include <cstdint>

#include "gfx/d3ddrv.h"  // WBufferActive, set by the Direct3D device query


void DepthWriteOnly_Glide(void);
void DepthTestOn_Glide(void);
void DepthTestOff_Glide(void);
void DepthMaskOn_Glide(void);
void DepthMaskOff_Glide(void);
void DepthBias_Glide(int bias);
void DepthFuncNormal_Glide(void);
void DepthFuncInvert_Glide(void);
void FogOn_Glide(void);
void FogOff_Glide(void);
void FogColorSet_Glide(uint32_t packed);
void FogColorSetRgb_Glide(const float *rgb);
void CullPositive_Glide(void);
void CullNegative_Glide(void);
void CullOff_Glide(void);
void ChromaKeyOn_Glide(void);
void ChromaKeyOff_Glide(void);
void TexFilterBilinear_Glide(void);
void TexFilterPoint_Glide(void);
void TexFilterModeA_Glide(void);
void TexFilterModeB_Glide(void);
void TexFilterModeC_Glide(void);
void TexClamp_Glide(void);
void TexWrap_Glide(void);
void TexClampMixed_Glide(int index);
void ColorMaskOn_Glide(void);
void ColorMaskOff_Glide(void);
// Gamma in 16.16 fixed point (0x10000 = 1.0).
void GammaSet_Glide(int32_t gamma);

// The Z-buffer or W-buffer mode and the normal and inverted compares of the current buffer.
int GlideDepthBufferMode(void);
int GlideDepthFuncNormal(void);
