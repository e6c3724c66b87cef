// The launcher's resources, embedded in the program and handed to the window stand-in before
// main runs: bitmap 1001, the 640 x 480 24-bit splash picture, and icon group 2001, the
// program's icon. Both are TGA files drawn at build time (tools/mkworld: mksplash).
#include <cstdint>

#include "shim/win32/win32_gdi.h"

// The files' bytes, placed in read-only data by the assembler.
#define ZR4_EMBED(symbol, file)                                                       \
    __asm__(".section .rodata\n.balign 16\n.hidden " #symbol "\n.globl " #symbol "\n" #symbol \
            ":\n.incbin \"" file "\"\n.hidden " #symbol "End\n.globl " #symbol "End\n" #symbol "End:\n.previous\n")
ZR4_EMBED(zr4SplashTga, ZR4_RES_SPLASH);
ZR4_EMBED(zr4IconTga, ZR4_RES_ICON);
extern "C" {
extern const uint8_t zr4SplashTga[] __attribute__((visibility("hidden")));
extern const uint8_t zr4SplashTgaEnd[] __attribute__((visibility("hidden")));
extern const uint8_t zr4IconTga[] __attribute__((visibility("hidden")));
extern const uint8_t zr4IconTgaEnd[] __attribute__((visibility("hidden")));
}

enum : WORD { kSplashBitmap = 1001, kIconGroup = 2001 };

static const bool s_resourcesAdded =
    Win32ResourceAdd(RT_BITMAP, kSplashBitmap, zr4SplashTga, (size_t)(zr4SplashTgaEnd - zr4SplashTga)) &&
    Win32ResourceAdd(RT_GROUP_ICON, kIconGroup, zr4IconTga, (size_t)(zr4IconTgaEnd - zr4IconTga));
