// The application folder: the folder of the program file with its trailing separator. Every
// data-file name the simulator opens that is not absolute is this folder plus a relative name.
// The shell sets it once at start; everything else reads it through GetAppPath, or joins a
// data-file name to it with MakeDataPath.
#pragma once
#include <cstddef>

enum : size_t { APP_PATH_MAX = 1000 };  // characters, terminator not counted
extern char AppPath[APP_PATH_MAX + 1];

// Stores the folder (at most APP_PATH_MAX characters; a longer one is cut and counts an
// internal error). 0, or -1 when it was cut.
int AppPathSet(const char *folder);
// The folder text itself ("" until set).
const char *AppPathText(void);
// Copies the folder and a terminator into out (outSize bytes). 0, or -1 when it did not fit:
// then the text is cut to fit and an internal error is counted.
int GetAppPath(char *out, size_t outSize);
// "c:\winzr4\": the folder used in place of the application folder in tool mode.
int GetDefaultInstallPath(char *out, size_t outSize);

// Size of the shared path buffer of MakeDataPath: the 1000-character application folder and
// a folder and a name of up to 259 characters each, then the zero byte and the '$' byte.
enum : int { DATA_PATH_BYTES = 1000 + 2 * 259 + 2 };
// Joins the application folder, `folder` and `name` into the shared path buffer and returns
// it; the text ends with a zero byte followed by a '$' byte. A path that does not fit counts
// an internal error and is cut.
const char *MakeDataPath(const char *folder, const char *name);
