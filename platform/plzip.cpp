// ZIP archive reader. Not built yet: the control blocks hold nothing to clear.
#include "platform/plzip.h"

void PlZLibFcbReset(void) {}
