// The launcher's pictures: the 640 x 480 splash (its bitmap 1001) and the 32 x 32 program icon
// (icon group 2001), drawn from noise, polygons and DejaVu text through FreeType, written as
// 24-bit TGA files that the build embeds in the program.
#pragma once
#include <cstdint>
#include <vector>

struct MkwPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;  // rows top first, 3 bytes a pixel (blue, green, red)
};

MkwPicture MkwSplashPicture(void);
MkwPicture MkwLauncherIcon(void);
// An uncompressed 24-bit true-colour TGA of the picture (rows stored bottom first).
std::vector<uint8_t> MkwPictureTga(const MkwPicture &picture);
