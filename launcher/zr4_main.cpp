// Process entry of the launcher: keeps the program's own path (its first argument), hands the
// other arguments to LauncherMain and returns its result as the exit status (-1 shows as 255).
#include <string>

#include "launcher/launcher.h"

int main(int argc, char **argv)
{
    LauncherProgramPathSet(argc > 0 ? argv[0] : "");
    std::string cmdLine;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            cmdLine += ' ';
        cmdLine += argv[i];
    }
    return LauncherMain(nullptr, nullptr, cmdLine.data(), SW_SHOWDEFAULT);
}
