// The one numbering of pixel formats shared by image files, bitmaps, texture slots and screen
// surfaces. Values not listed are not assigned.
#pragma once
#include <cstdint>

enum ImgFormat : int32_t {
    IMG_ALPHA_8 = 2,
    IMG_INTENS_8 = 3,
    IMG_PAL_4 = 5,
    IMG_PAL_8 = 6,
    IMG_RGB_555 = 11,
    IMG_RGB_565 = 12,
    IMG_ARGB_1555 = 13,
    IMG_ARGB_4444 = 14,
    IMG_RGB_888 = 18,
    IMG_ARGB_8888 = 19,
};
