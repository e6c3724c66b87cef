// World renderer. Not built yet: a frame counts itself and draws nothing; the set-ups
// allocate nothing.
#include "render/worldrender.h"

SceneRangeParamsRec SceneRangeParams;

void RenderWorldFrame(void)
{
    WorldFrameCounter++;
    if (RenderFullRedrawCount) RenderFullRedrawCount--;
}
void ModelListSetup(void) {}
void SkyEyeAltitudeStep(void) {}
void FarSceneOverlayStep(void) {}
void ClipInitMasks(void) {}
void PolyQueueSelect(int) {}
void ViewBuffersAlloc(void) {}
void ViewBuffersFree(void) {}
void ParticlesInit(void) {}
void ParticlesFree(void) {}
void MarkPoolInit(void) {}
void MarkPoolFree(void) {}
void SceneInit(void) {}
void LightStringTimerStep(void) {}
void ViewEyeSetup(void) {}
void ViewMatrixSetup(void) {}
void ViewportSetup(void) {}
Mat16 ViewMatrix16;
CameraSelectorsRec CameraSelectors = {-1, {0, 0}, -1, 0, 0, -1, 0, 0, 0x1b0, 0};
ViewBufferFlagsRec ViewBufferFlags;
void ViewSequenceEyeRead(void) {}
void CameraEyeCopyPlayer(void) {}
void CameraTargetClear(void) {}
void ViewCameraUpdate(void) {}
void ViewSequenceUpdate(void) {}
uint16_t SkyColourBlend;
uint16_t SkyColourBlendStep;

void SkyFogColorByTime(void) {}
void SceneGroundHeightBlendStep(void) {}
void AmbientFromTimeOfDay(void) {}
void SpriteDrawScreen(int, int, int, const float *) {}
