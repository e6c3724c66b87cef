// Process entry of the simulator: hands the arguments to WinMain and returns its result as
// the exit status (-1 shows as 255).
#include <string>

#include "app/shell.h"
#include "platform/plcore.h"

int main(int argc, char **argv)
{
    PlSetArgs(argc, argv);
    // The command line WinMain is given: the arguments after the program name.
    std::string cmdLine;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            cmdLine += ' ';
        cmdLine += argv[i];
    }
    return WinMain(nullptr, nullptr, cmdLine.data(), SW_SHOWDEFAULT);
}
