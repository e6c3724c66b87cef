// mkworld GAMEDIR: writes the sample world into GAMEDIR.
#include <cstdio>

#include "tools/mkworld/mkworld.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkworld GAMEDIR\n");
        return 2;
    }
    return MkwRunAll(argv[1]);
}
