// Presenter: the last step of every frame of both 3D stand-ins. Uploads the 565 frame into a
// streaming texture of an SDL renderer on the window and stretches it over the whole window,
// in step with the display's refresh where the driver offers it; keeps the capture controls
// and the frame count.
#include "shim/raster/presenter.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shim/win32/win32_pace.h"
#include "shim/win32/win32_sdl.h"
#include "shim/win32/win32_testctl.h"

struct PresenterState {
    SDL_Window *window;  // the window the renderer belongs to
    SDL_Renderer *renderer;
    SDL_Texture *texture;
    bool vsync;  // the renderer's present waits for the display's refresh
    int texWidth, texHeight;
    bool captureRead;
    std::string captureDir;  // empty: no capture
    int64_t captureEvery;
    int64_t frames;
};

static PresenterState s_presenter;

void PresenterCaptureReload(void)
{
    const char *dir = getenv("ZR4_CAPTURE");
    s_presenter.captureDir = (dir && *dir) ? dir : "";
    s_presenter.captureEvery = 1;
    const char *every = getenv("ZR4_CAPTURE_EVERY");
    if (every && *every) {
        char *end = nullptr;
        long long n = strtoll(every, &end, 10);
        if (end && *end == 0 && n > 0)
            s_presenter.captureEvery = n;
    }
    s_presenter.frames = 0;
    s_presenter.captureRead = true;
}

int64_t PresenterFrameCount(void) { return s_presenter.frames; }

void PresenterShutdown(void)
{
    if (s_presenter.texture)
        SDL_DestroyTexture(s_presenter.texture);
    if (s_presenter.renderer)
        SDL_DestroyRenderer(s_presenter.renderer);
    s_presenter.texture = nullptr;
    s_presenter.renderer = nullptr;
    s_presenter.window = nullptr;
    s_presenter.vsync = false;
    s_presenter.texWidth = s_presenter.texHeight = 0;
}

bool PresenterWriteTga(const char *path, const uint16_t *pixels, int width, int height,
                       int pitchBytes)
{
    if (!path || !pixels || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return false;
    FILE *f = fopen(path, "wb");
    if (!f)
        return false;
    uint8_t header[18] = {0};
    header[2] = 2;  // uncompressed true colour
    header[12] = (uint8_t)(width & 0xFF);
    header[13] = (uint8_t)(width >> 8);
    header[14] = (uint8_t)(height & 0xFF);
    header[15] = (uint8_t)(height >> 8);
    header[16] = 24;
    // Top-left origin, rows from the top: viewers that ignore the origin bit (ImageMagick 6
    // without -auto-orient) then still show the picture upright.
    header[17] = 0x20;
    bool ok = fwrite(header, 1, sizeof(header), f) == sizeof(header);
    std::vector<uint8_t> row((size_t)width * 3);
    const uint8_t *base = (const uint8_t *)pixels;
    for (int y = 0; y < height && ok; ++y) {
        const uint16_t *src = (const uint16_t *)(base + (size_t)y * pitchBytes);
        for (int x = 0; x < width; ++x) {
            uint32_t p = src[x];
            uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            row[3 * x + 0] = (uint8_t)((b << 3) | (b >> 2));
            row[3 * x + 1] = (uint8_t)((g << 2) | (g >> 4));
            row[3 * x + 2] = (uint8_t)((r << 3) | (r >> 2));
        }
        ok = fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    if (fclose(f) != 0)
        ok = false;
    return ok;
}

// Shows the frame on the window; false when it cannot (the caller then shows nothing).
static bool PresentToWindow(SDL_Window *window, const uint16_t *pixels, int width, int height,
                            int pitchBytes)
{
    PresenterState &s = s_presenter;
    if (s.window != window)
        PresenterShutdown();
    if (!s.renderer) {
        // A person's run presents in step with the display; a fixed-step test run never waits
        // for it (ZR4_PACE paces those by the wall clock instead).
        bool wantVsync = Win32GetTestControls()->frameMs == 0;
        if (wantVsync)
            s.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!s.renderer)
            s.renderer = SDL_CreateRenderer(window, -1, 0);
        if (!s.renderer)
            return false;
        SDL_RendererInfo info;
        s.vsync = wantVsync && SDL_GetRendererInfo(s.renderer, &info) == 0 &&
                  (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        s.window = window;
    }
    if (!s.texture || s.texWidth != width || s.texHeight != height) {
        if (s.texture)
            SDL_DestroyTexture(s.texture);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB565,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!s.texture)
            return false;
        s.texWidth = width;
        s.texHeight = height;
    }
    if (SDL_UpdateTexture(s.texture, nullptr, pixels, pitchBytes) != 0)
        return false;
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);  // stretched over the window
    SDL_RenderPresent(s.renderer);
    // Where the driver refused to wait for the display, the message loop's pacer holds the
    // frame to the display's rate instead.
    if (s.vsync)
        Win32FramePresentedInSync();
    return true;
}

void PresenterShowFrame(HWND hwnd, const uint16_t *pixels, int width, int height, int pitchBytes)
{
    if (!pixels || width <= 0 || height <= 0 || pitchBytes < width * 2)
        return;
    PresenterState &s = s_presenter;
    if (!s.captureRead)
        PresenterCaptureReload();
    s.frames++;
    SDL_Window *window = Win32GetSDLWindow(hwnd);
    if (window)
        PresentToWindow(window, pixels, width, height, pitchBytes);
    if (!s.captureDir.empty() && s.frames % s.captureEvery == 0) {
        char name[64];
        snprintf(name, sizeof(name), "/frame%05lld.tga", (long long)s.frames);
        std::string path = s.captureDir + name;
        if (!PresenterWriteTga(path.c_str(), pixels, width, height, pitchBytes))
            fprintf(stderr, "ERROR: presenter could not write %s\n", path.c_str());
    }
}
