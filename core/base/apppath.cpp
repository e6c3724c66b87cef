// Storage of the application folder.
#include "core/base/apppath.h"

#include <string>

static std::string s_appPath;

void AppPathSet(const char *folder) { s_appPath = folder ? folder : ""; }
const char *AppPathText(void) { return s_appPath.c_str(); }
