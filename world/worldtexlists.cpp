// World texture object lists. Not built yet: no library has images, so nothing is registered.
#include "world/worldtexlists.h"

void CreateAllTextureObjLists(void) {}
