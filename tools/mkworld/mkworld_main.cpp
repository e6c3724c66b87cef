// mkworld GAMEDIR: writes the sample world into GAMEDIR: the files that changed, and a person's
// settings and results only where they are missing; one summary line tells what it did.
#include <cstdio>

#include "tools/mkworld/mkworld.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkworld GAMEDIR\n");
        return 2;
    }
    int result = MkwRunAll(argv[1]);
    const MkwWriteCounts &c = MkwCounts();
    printf("mkworld: %d files written, %d unchanged, %d settings and results kept as found\n",
           c.written, c.unchanged, c.kept);
    return result;
}
