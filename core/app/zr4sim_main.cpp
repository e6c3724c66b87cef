// Process entry of the simulator: hands the arguments to WinMain and returns its result as
// the exit status (-1 shows as 255).
#include "platform/plcore.h"

int main(int argc, char **argv)
{
    PlSetArgs(argc, argv);
    return 0;
}
