// Geo-texture cache. Not built yet: only its settings are kept.
#include "world/geotexcache.h"

int32_t GeoTexRingSizes[5];
int32_t GeoTexLowestLevel;
float TexLoadsPerMinute;
