// Model services the model library calls after a load. Not built yet: the rear extent is
// left as the model holds it.
#include "render/modelformat.h"

int ModelExtentCompute(uint8_t *, int32_t, uint32_t) { return 0; }
