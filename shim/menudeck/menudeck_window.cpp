// The front end's window: the main menu drawn in software into an 800 x 600 picture and shown
// through SDL, with keyboard navigation (Up, Down and Tab move, Enter chooses, Esc quits) and
// two text fields, the server address and the player name. Every drawn picture is also written
// as a TGA file when ZR4_CAPTURE=DIR is set. Owns the window while a call runs.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shim/menudeck/mdfont.h"
#include "shim/menudeck/menudeck_internal.h"

// Runs the menu as one blocking call: MdWindowRun opens the window, handles SDL events until
// something ends the loop, and puts back what it set up before it returns. Keys and typed text
// change an MdMenu and the caller's MdSettings and mark the picture dirty. On the next pass
// DrawMenu repaints the whole picture, Present copies it to the window and Capture may write it to
// disk. Drawing goes through a plain array of 0xRRGGBB pixels. The stop flag, set by a signal
// handler, and the picture counter live outside the call.
constexpr int kWidth = 800, kHeight = 600;

// The values are the rows from top to bottom and also index kItemLabels, so a new item needs its
// label at the same place in that list.
enum MdItem : int { MD_ITEM_FLY, MD_ITEM_HOST, MD_ITEM_JOIN, MD_ITEM_NAME, MD_ITEM_QUIT, MD_ITEM_COUNT };

static const char *const kItemLabels[MD_ITEM_COUNT] = {
    "Fly", "Host a network game", "Join a network game at", "Player name", "Quit",
};

struct MdMenu {
    // Borrowed from the caller and edited in place, so typed text stays in the settings even when
    // the user then quits.
    MdSettings *settings;
    std::string resultText;
    std::string notice;  // a line under the menu, such as a missing address
    int selected;
};

// A signal handler may do little more than write a volatile sig_atomic_t, so it only raises this
// flag and the event loop polls it.
static volatile sig_atomic_t s_stopRequested = 0;
static void OnStopSignal(int) { s_stopRequested = 1; }

static int s_captureCount = 0;  // pictures written so far, across the calls of one run

// ---- drawing ----

static uint32_t Rgb(int r, int g, int b) { return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b; }

// Goes from a (t = 0) to b (t = 1), channel by channel. t must lie in 0..1, or a channel could
// spill into its neighbour. The 0.5 rounds to nearest: 10 to 38 at t = 0.5 gives 24.5, cut to 24.
static uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    auto ch = [&](int shift) {
        float x = (float)((a >> shift) & 0xFF), y = (float)((b >> shift) & 0xFF);
        return (uint32_t)(x + (y - x) * t + 0.5f) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

static void Blend(MdCanvas *c, int x, int y, uint32_t rgb, float a)
{
    // Callers rely on this clipping: the outer lines of the ground grid run far past both sides of
    // the picture.
    if (x < 0 || y < 0 || x >= c->width || y >= c->height)
        return;
    uint32_t &p = c->pixels[(size_t)y * c->width + x];
    p = Mix(p, rgb, std::clamp(a, 0.0f, 1.0f));
}

// A box with rounded corners, filled and outlined; the outline `border` pixels wide.
static void RoundBox(MdCanvas *c, int x0, int y0, int x1, int y1, int radius, uint32_t fill, float fillAlpha,
                     uint32_t edge, int border)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            // How far the pixel lies beyond the centre of the nearest corner circle, 0 between the
            // circles. With x0 = 110 and radius 8 the left centre is at 118, so x = 112 gives 6.
            int dx = std::max({x0 + radius - x, x - (x1 - 1 - radius), 0});
            int dy = std::max({y0 + radius - y, y - (y1 - 1 - radius), 0});
            // Signed distance to the rounded outline, negative inside. The corner pixel itself has
            // dx = dy = 8, so d is about 3.3 and the pixel is left out. Pixels clear of the corner
            // zones get a huge negative value and count as deep inside.
            float d = (dx || dy) ? std::sqrt((float)(dx * dx + dy * dy)) - radius : -1e9f;
            if (d > 0.5f)
                continue;
            float inner = std::min({(float)(x - x0), (float)(x1 - 1 - x), (float)(y - y0), (float)(y1 - 1 - y)});
            bool onEdge = (dx || dy) ? d > -border - 0.5f : inner < border;
            // The outermost ring is drawn with partial alpha, 0.5 at d = 0, which smooths the
            // curve. Further in, the outline is solid.
            if (onEdge)
                Blend(c, x, y, edge, d > -0.5f ? 0.5f - d : 1.0f);
            else
                Blend(c, x, y, fill, fillAlpha);
        }
}

static void TextCentred(MdCanvas *c, MdFontFace face, int baseline, uint32_t rgb, const char *text, bool shadow)
{
    int x = (kWidth - MdTextWidth(face, text)) / 2;
    // The shadow goes first so that the text covers it.
    if (shadow)
        MdTextDraw(c, face, x + 2, baseline + 2, Rgb(0, 0, 0), text);
    MdTextDraw(c, face, x, baseline, rgb, text);
}

// Overwrites every pixel before blending anything, so DrawMenu needs no separate clearing. Rows
// are addressed by kWidth, so the canvas must be exactly kWidth wide.
static void DrawBackground(MdCanvas *c)
{
    const uint32_t top = Rgb(5, 10, 26), bottom = Rgb(20, 38, 72);
    for (int y = 0; y < kHeight; y++) {
        uint32_t row = Mix(top, bottom, (float)y / kHeight);
        std::fill(c->pixels + (size_t)y * kWidth, c->pixels + (size_t)(y + 1) * kWidth, row);
    }
    // A ground grid running to the horizon, as seen from a low pass.
    const int horizon = 430;
    const uint32_t grid = Rgb(60, 130, 190);
    for (int i = 1; i < 14; i++) {
        // The square spaces the lines ever wider towards the viewer: i = 1 lands on the horizon
        // row 430, i = 7 on 472 and i = 13 on 576. 196 is 14 squared, so i = 14 would be row 600,
        // just below the picture.
        int y = horizon + (int)(170.0f * (float)(i * i) / 196.0f);
        for (int x = 0; x < kWidth; x++)
            Blend(c, x, y, grid, 0.10f + 0.012f * i);
    }
    for (int i = -16; i <= 16; i++)
        for (int y = horizon; y < kHeight; y++) {
            // 0 at the horizon, where all these lines meet in the middle column, growing towards 1
            // at the bottom. Halfway down, neighbouring lines are 80 pixels apart.
            float t = (float)(y - horizon) / (kHeight - horizon);
            Blend(c, kWidth / 2 + (int)((float)i * 50.0f * t * 3.2f), y, grid, 0.10f + 0.12f * t);
        }
    for (int x = 0; x < kWidth; x++)
        Blend(c, x, horizon, Rgb(240, 176, 64), 0.25f * (1.0f - std::abs(x - kWidth / 2.0f) / (kWidth / 2.0f)));
}

// The text of a field as far as it fits: its end, where the caret is.
static std::string FieldTail(const std::string &text, int width)
{
    size_t start = 0;
    // Drops bytes from the front until the rest fits, so the end being typed stays in view. One
    // byte is one character for text typed here, since the input loop accepts printable ASCII
    // only.
    while (start < text.size() && MdTextWidth(MD_FONT_TEXT, text.c_str() + start) > width)
        start++;
    return text.substr(start);
}

static void DrawMenu(MdCanvas *c, const MdMenu &m)
{
    DrawBackground(c);
    TextCentred(c, MD_FONT_TITLE, 80, Rgb(236, 240, 252), "ZEPHYRIDER IV", true);
    for (int x = 200; x < kWidth - 200; x++)
        Blend(c, x, 98, Rgb(240, 176, 64), 1.0f - std::abs(x - kWidth / 2.0f) / (kWidth / 2.0f - 200));
    TextCentred(c, MD_FONT_SMALL, 124, Rgb(240, 196, 124), "M A I N    M E N U", false);

    // Rows are 60 pixels apart, so the fifth spans 392 to 442 and leaves room for the result line
    // at 470. A sixth row would reach 502 and cover that line and the notice.
    const int left = 110, right = 690, top = 152, height = 50, gap = 10;
    const int fieldLeft = 464, fieldRight = right - 12;
    for (int i = 0; i < MD_ITEM_COUNT; i++) {
        int y0 = top + i * (height + gap), y1 = y0 + height;
        bool sel = i == m.selected;
        RoundBox(c, left, y0, right, y1, 8, sel ? Rgb(46, 70, 112) : Rgb(18, 32, 60), 0.88f,
                 sel ? Rgb(240, 176, 64) : Rgb(58, 86, 128), sel ? 2 : 1);
        if (sel)  // a marker pointing at the chosen item
            for (int dy = -7; dy <= 7; dy++)
                for (int x = 0; x <= 8 - std::abs(dy); x++)
                    Blend(c, left + 14 + x, y0 + height / 2 + dy, Rgb(240, 176, 64), 1);
        uint32_t ink = sel ? Rgb(255, 255, 255) : Rgb(196, 208, 228);
        MdTextDraw(c, MD_FONT_TEXT, left + 34, y0 + 33, ink, kItemLabels[i]);
        if (i == MD_ITEM_JOIN || i == MD_ITEM_NAME) {
            const std::string &value = i == MD_ITEM_JOIN ? m.settings->serverAddress : m.settings->playerName;
            RoundBox(c, fieldLeft, y0 + 8, fieldRight, y1 - 8, 4, Rgb(6, 12, 26), 0.95f,
                     sel ? Rgb(240, 176, 64) : Rgb(84, 112, 156), 1);
            // The box is 214 pixels wide; the 22 taken off cover the 8 pixels before the text and
            // room for the caret behind it.
            std::string shown = FieldTail(value, fieldRight - fieldLeft - 22);
            int end = MdTextDraw(c, MD_FONT_TEXT, fieldLeft + 8, y0 + 33, Rgb(240, 240, 240), shown.c_str());
            if (sel)
                for (int y = y0 + 14; y < y1 - 14; y++) {
                    Blend(c, end + 1, y, Rgb(240, 176, 64), 1);
                    Blend(c, end + 2, y, Rgb(240, 176, 64), 1);
                }
        }
    }
    MdTextDraw(c, MD_FONT_SMALL, left, 470, Rgb(204, 214, 232), m.resultText.c_str());
    if (!m.notice.empty())
        MdTextDraw(c, MD_FONT_SMALL, left, 492, Rgb(255, 190, 90), m.notice.c_str());
    TextCentred(c, MD_FONT_SMALL, 556, Rgb(150, 172, 204),
                "Up / Down  choose        Enter  select        Esc  quit", false);
    TextCentred(c, MD_FONT_SMALL, 580, Rgb(120, 140, 172),
                "Missions and free flight are chosen in the simulator's flight menu.", false);
}

// ---- output ----

static void Present(SDL_Window *window, std::vector<uint32_t> &pixels)
{
    // Asked for on every call, because SDL may replace the window's surface, for instance after a
    // change of size.
    SDL_Surface *target = SDL_GetWindowSurface(window);
    // Wraps the pixel array without copying it, so the vector must outlive the surface; freeing
    // the surface leaves the pixels alone. The format matches the packing done by Rgb.
    SDL_Surface *picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kWidth, kHeight, 32, kWidth * 4,
                                                              SDL_PIXELFORMAT_RGB888);
    if (target && picture) {
        SDL_BlitSurface(picture, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(window);
    }
    if (picture)
        SDL_FreeSurface(picture);
}

// DIR/menudeck%05d.tga: uncompressed 24-bit, rows bottom first.
static void Capture(const std::vector<uint32_t> &pixels)
{
    const char *dir = getenv("ZR4_CAPTURE");
    if (!dir || !*dir)
        return;
    char path[4096];
    // Counted up before use, so the first file is menudeck00001.tga. A file that cannot be opened
    // still uses up its number.
    snprintf(path, sizeof path, "%s/menudeck%05d.tga", dir, ++s_captureCount);
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "menudeck: cannot write %s\n", path);
        return;
    }
    // Type 2 is uncompressed true colour. Sizes are stored low byte first: 800 is 0x320, so the
    // bytes are 0x20 and 0x03. The last byte stays 0, which puts the origin at the bottom left and
    // is why the rows are written upwards.
    uint8_t header[18] = {0, 0, 2};
    header[12] = kWidth & 0xFF;
    header[13] = kWidth >> 8;
    header[14] = kHeight & 0xFF;
    header[15] = kHeight >> 8;
    header[16] = 24;
    fwrite(header, 1, sizeof header, f);
    std::vector<uint8_t> row(kWidth * 3);
    for (int y = kHeight - 1; y >= 0; y--) {
        for (int x = 0; x < kWidth; x++) {
            uint32_t p = pixels[(size_t)y * kWidth + x];
            // TGA stores blue, green, red, and the low byte of a pixel is blue.
            row[x * 3 + 0] = (uint8_t)p;
            row[x * 3 + 1] = (uint8_t)(p >> 8);
            row[x * 3 + 2] = (uint8_t)(p >> 16);
        }
        fwrite(row.data(), 1, row.size(), f);
    }
    fclose(f);
}

// ---- input ----

// Enter on an item: a choice that ends the call, or true with nothing chosen yet.
static bool Choose(MdMenu *m, MdChoice *choice)
{
    // Returning true means *choice is set and the event loop ends. Returning false leaves *choice
    // alone and keeps the menu up, with a notice to show.
    switch (m->selected) {
    case MD_ITEM_FLY: *choice = MD_CHOICE_FLY; return true;
    case MD_ITEM_HOST: *choice = MD_CHOICE_HOST; return true;
    case MD_ITEM_JOIN:
        if (m->settings->serverAddress.empty()) {
            m->notice = "Type the address of the game to join first.";
            return false;
        }
        *choice = MD_CHOICE_JOIN;
        return true;
    case MD_ITEM_NAME:
        // The name is taken; back to the top, so a second Enter flies.
        m->selected = MD_ITEM_FLY;
        m->notice = "Player name set.";
        return false;
    default: *choice = MD_CHOICE_QUIT; return true;
    }
}

// The text that typing and Backspace act on, or null when the selected row has none. The pointer
// leads into the caller's settings.
static std::string *EditedField(MdMenu *m)
{
    if (m->selected == MD_ITEM_JOIN)
        return &m->settings->serverAddress;
    if (m->selected == MD_ITEM_NAME)
        return &m->settings->playerName;
    return nullptr;
}

// Returns false only when video or the window cannot be had, and then leaves *choice untouched.
// Otherwise it returns true, and *choice holds the answer however the loop ended.
bool MdWindowRun(MdSettings *settings, const std::string &resultText, MdChoice *choice)
{
    // Must come before the video start-up, or SDL may install its own SIGINT and SIGTERM handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "menudeck: no video (%s)\n", SDL_GetError());
        return false;
    }
    SDL_Window *window = SDL_CreateWindow("Zephyrider IV", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_SHOWN);
    if (!window) {
        fprintf(stderr, "menudeck: window not created (%s)\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_RaiseWindow(window);
    SDL_StartTextInput();
    // Keys pressed before the menu was up (during a flight, into the launcher's splash) are
    // not meant for it.
    SDL_PumpEvents();
    // The pump above brings waiting input into the queue first, as flushing removes only what is
    // already there. The range runs from key presses to typed text.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    const Uint32 windowId = SDL_GetWindowID(window);

    // Ctrl+C or a kill while the menu is up ends the launcher in order, as Quit does.
    struct sigaction stop {}, oldInt {}, oldTerm {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    // Cleared before the handlers go in, so that a stop from an earlier call does not end this one
    // at once.
    s_stopRequested = 0;
    sigaction(SIGINT, &stop, &oldInt);
    sigaction(SIGTERM, &stop, &oldTerm);

    MdMenu menu{settings, resultText, std::string(), MD_ITEM_FLY};
    std::vector<uint32_t> pixels((size_t)kWidth * kHeight);
    MdCanvas canvas{pixels.data(), kWidth, kHeight};
    // Quit is preset below, so a closed window or a signal gives a defined answer without setting
    // one itself.
    bool dirty = true, done = false;
    *choice = MD_CHOICE_QUIT;
    while (!done) {
        // Redrawing only after a change also means that Capture gets one picture per handled
        // change rather than one per pass.
        if (dirty) {
            DrawMenu(&canvas, menu);
            Present(window, pixels);
            Capture(pixels);
            dirty = false;
        }
        if (s_stopRequested)
            break;
        SDL_Event ev;
        // The timeout bounds the wait for a signal: an idle menu gets back to the check of
        // s_stopRequested about every 200 ms.
        if (!SDL_WaitEventTimeout(&ev, 200))
            continue;
        switch (ev.type) {
        case SDL_QUIT: done = true; break;
        case SDL_WINDOWEVENT:
            if (ev.window.windowID != windowId)
                break;
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE)
                done = true;
            else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED)
                Present(window, pixels);
            break;
        case SDL_TEXTINPUT:
            if (std::string *field = EditedField(&menu)) {
                size_t max = field == &settings->playerName ? MD_NAME_MAX : MD_ADDRESS_MAX;
                // Filters byte by byte, so a character outside ASCII vanishes whole: the two UTF-8
                // bytes of an accented letter are both above 0x7F. Text beyond the limit is cut
                // off, not refused.
                for (const char *p = ev.text.text; *p; p++)
                    if ((unsigned char)*p >= 0x20 && (unsigned char)*p < 0x7F && field->size() < max)
                        *field += *p;
                menu.notice.clear();
                dirty = true;
            }
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode k = ev.key.keysym.sym;
            bool shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
            // Adding the count before subtracting keeps the remainder from going negative: from
            // row 0, (0 + 5 - 1) % 5 gives 4, the last row.
            if (k == SDLK_UP || (k == SDLK_TAB && shift))
                menu.selected = (menu.selected + MD_ITEM_COUNT - 1) % MD_ITEM_COUNT;
            else if (k == SDLK_DOWN || k == SDLK_TAB)
                menu.selected = (menu.selected + 1) % MD_ITEM_COUNT;
            else if (k == SDLK_HOME)
                menu.selected = 0;
            else if (k == SDLK_END)
                menu.selected = MD_ITEM_COUNT - 1;
            else if (k == SDLK_ESCAPE) {
                *choice = MD_CHOICE_QUIT;
                done = true;
            } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER)
                done = Choose(&menu, choice);
            else if (k == SDLK_BACKSPACE) {
                if (std::string *field = EditedField(&menu))
                    if (!field->empty())
                        field->pop_back();
            } else
                break;
            // Reached only by keys the menu handles; others leave the switch above without a
            // redraw.
            dirty = true;
            break;
        }
        default: break;
        }
    }

    // Gives the caller its own signal handling back.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    SDL_StopTextInput();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}
