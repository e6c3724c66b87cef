// Network flow flags. Not built yet beyond the record.
#include "net/netflow.h"

NetFlowFlagState NetFlowFlags;
