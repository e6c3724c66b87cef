// mksplash SPLASH ICON: writes the launcher's splash picture (bitmap 1001) and its icon (icon
// group 2001) as the TGA files the build embeds in the program.
#include <cstdio>
#include <fstream>

#include "tools/mkworld/mkw_splash.h"

static bool Write(const char *path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: mksplash SPLASH ICON\n");
        return 2;
    }
    if (!Write(argv[1], MkwPictureTga(MkwSplashPicture())) || !Write(argv[2], MkwPictureTga(MkwLauncherIcon()))) {
        fprintf(stderr, "mksplash: cannot write the pictures\n");
        return 1;
    }
    return 0;
}
