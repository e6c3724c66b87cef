// Working vertices: the storage of the pipeline's shared polygon and vertex buffers.
#include "render/workvert.h"

WorkPoly g_workPoly;
WorkPoly g_clipScratch;
WorkPoly *ClipResult = &g_workPoly;
WorkPolyD g_workPolyD;
CamVertex g_camVertices[CAM_VERTEX_CAPACITY];
int32_t g_intVertices[CAM_VERTEX_CAPACITY][3];
