// Storage of the scaled constant tables.
#include "core/scaledtables.h"

WorldScaleTables g_worldScaleTables;
FrameScaledTables g_frameScaledTables = {{}, {}, {}, {}, 65535};
const int WorldScaleWordTableSizes[6] = {42, 9, 11, 11, 11, 64};
