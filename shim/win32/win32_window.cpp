// Windows, window classes and the message queue of the Windows stand-in, over SDL2. Headless
// (no display, or ZR4_HEADLESS=1) a window is only its record, and messages and frames run the
// same. Owns the class and window lists, the one queue with its quit flag, the cursor counter,
// the signal hand-over (SIGINT/SIGTERM become WM_USER+1) and the ZR4_FRAMES close.
#include "shim/win32/win32_window.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "shim/win32/win32_gdi.h"
#include "shim/win32/win32_pace.h"
#include "shim/win32/win32_sdl.h"
#include "shim/win32/win32_testctl.h"
#include "shim/win32/win32_timer.h"

struct Win32Window {
    WNDPROC proc;
    DWORD style;
    HWND parent;
    RECT rect;  // outer rectangle, as created (an SDL window is asked for its own)
    SDL_Window *sdl;
    HBRUSH background;  // the class brush; a pattern brush is painted into the window
    bool painted;       // its window surface holds the pattern, shown again when uncovered
    bool visible;
    bool active;
    bool destroying;
    bool frameLimitPosted;
};

struct Win32Class {
    std::string name;
    WNDPROC proc;
    HBRUSH background;
};

static std::mutex s_mutex;  // guards everything below; never held while a procedure runs
static std::vector<Win32Class> s_classes;
static std::vector<Win32Window *> s_windows;  // creation order; the first top-level is main
// Windows still open when the program (or a library holding this stand-in) goes are freed with
// the list, so nothing the run kept is left behind.
static struct WindowsAtExit {
    ~WindowsAtExit()
    {
        for (Win32Window *w : s_windows)
            delete w;
        s_windows.clear();
    }
} s_windowsAtExit;
static std::deque<MSG> s_queue;
static bool s_quitPending = false;
static int s_quitCode = 0;
static Win32Window s_desktop{};

static std::atomic<int> s_cursorCount{0};
static std::atomic<int> s_signalPending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

static bool s_videoTried = false;
static bool s_video = false;  // SDL video is up

// Non-client insets of a style: a 4-pixel frame, and a 19-pixel caption above the client area.
static void StyleInsets(DWORD style, int *l, int *t, int *r, int *b)
{
    int frame = (style & (WS_CAPTION | WS_THICKFRAME)) ? 4 : 0;
    *l = *r = *b = frame;
    *t = frame + ((style & WS_CAPTION) == WS_CAPTION ? 19 : 0);
}

static void OnSignal(int) { s_signalPending.store(1); }

static void InstallSignalHandlers(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    });
}

static int KeepDrawnWatch(void *, SDL_Event *ev);

static bool VideoStart(void)
{
    if (Win32GetTestControls()->headless)
        return false;
    if (!s_videoTried) {
        s_videoTried = true;
        // Our handlers turn SIGINT/SIGTERM into the orderly close; SDL must not take them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            s_video = true;
            SDL_AddEventWatch(KeepDrawnWatch, nullptr);
        } else
            fprintf(stderr, "win32: no video (%s); running without a window\n", SDL_GetError());
    }
    return s_video;
}

// Caller holds s_mutex.
static Win32Window *LiveLocked(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    for (Win32Window *w : s_windows)
        if (w == hwnd)
            return w;
    return nullptr;
}

static Win32Window *MainWindowLocked(void)
{
    for (Win32Window *w : s_windows)
        if (!w->parent && !w->destroying)
            return w;
    return nullptr;
}

static MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    return m;
}

static void PostLocked(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    s_queue.push_back(MakeMsg(hwnd, message, wParam, lParam));
}

static void PostActivationLocked(Win32Window *w, bool active)
{
    if (w->active == active)
        return;
    w->active = active;
    if (active) {
        PostLocked(w, WM_ACTIVATEAPP, TRUE, 0);
        PostLocked(w, WM_ACTIVATE, WA_ACTIVE, 0);
    } else {
        PostLocked(w, WM_ACTIVATE, WA_INACTIVE, 0);
        PostLocked(w, WM_ACTIVATEAPP, FALSE, 0);
    }
}

static WPARAM VkFromSdl(SDL_Keycode k)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return VK_F1 + (k - SDLK_F1);
    switch (k) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    default: return 0;
    }
}

static Win32Window *WindowOfSdlIdLocked(Uint32 id)
{
    for (Win32Window *w : s_windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == id)
            return w;
    return nullptr;
}

// A painted window that was covered shows its picture again, whoever pumps SDL's events (a
// front end's own loop, or a wait for a child process), as a desktop that keeps each window's
// picture does. Runs inside SDL's event pump.
static int KeepDrawnWatch(void *, SDL_Event *ev)
{
    if (ev->type != SDL_WINDOWEVENT || ev->window.event != SDL_WINDOWEVENT_EXPOSED)
        return 0;
    SDL_Window *sdl = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        for (Win32Window *w : s_windows)
            if (w->sdl && w->painted && SDL_GetWindowID(w->sdl) == ev->window.windowID)
                sdl = w->sdl;
    }
    if (sdl)
        SDL_UpdateWindowSurface(sdl);
    return 0;
}

void Win32KeepWindowsDrawn(void)
{
    if (s_video)
        SDL_PumpEvents();
}

bool Win32VideoActive(void) { return s_video; }

// SDL's events become messages: focus, the window manager's close and keys.
static void PumpSdlEvents(void)
{
    if (!s_video)
        return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (ev.type == SDL_WINDOWEVENT) {
            Win32Window *w = WindowOfSdlIdLocked(ev.window.windowID);
            if (!w)
                continue;
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: PostActivationLocked(w, true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: PostActivationLocked(w, false); break;
            case SDL_WINDOWEVENT_CLOSE: PostLocked(w, WM_CLOSE, 0, 0); break;
            default: break;
            }
        } else if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
            Win32Window *w = WindowOfSdlIdLocked(ev.key.windowID);
            if (!w)
                w = MainWindowLocked();
            if (!w)
                continue;
            WPARAM vk = VkFromSdl(ev.key.keysym.sym);
            bool down = ev.type == SDL_KEYDOWN;
            bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
            WORD flags = (WORD)((alt ? KF_ALTDOWN : 0) | (ev.key.repeat ? KF_REPEAT : 0) |
                                (down ? 0 : KF_UP | KF_REPEAT));
            LPARAM lParam = (LPARAM)(1u | ((uint32_t)flags << 16));
            bool sys = alt || vk == VK_F10 || vk == VK_MENU;
            UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            PostLocked(w, message, vk, lParam);
        }
        // SDL_QUIT follows the close of the last window, which WM_CLOSE already carries.
    }
}

ATOM RegisterClassExA(const WNDCLASSEXA *wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    std::lock_guard<std::mutex> lock(s_mutex);
    for (const Win32Class &c : s_classes)
        if (c.name == wc->lpszClassName)
            return 0;  // already registered
    s_classes.push_back({wc->lpszClassName, wc->lpfnWndProc, wc->hbrBackground});
    return (ATOM)(0xC000 + s_classes.size());
}

HWND CreateWindowExA(DWORD, const char *className, const char *title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void *param)
{
    InstallSignalHandlers();
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        for (const Win32Class &c : s_classes)
            if (className && c.name == className) {
                proc = c.proc;
                background = c.background;
            }
    }
    if (!proc)
        return nullptr;

    Win32Window *w = new Win32Window{};
    w->proc = proc;
    w->style = style;
    w->parent = parent;
    w->background = background;
    w->rect = {x, y, x + width, y + height};
    if (VideoStart()) {
        int l, t, r, b;
        StyleInsets(style, &l, &t, &r, &b);
        int cw = width - l - r > 0 ? width - l - r : 1;
        int ch = height - t - b > 0 ? height - t - b : 1;
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        // A popup has no caption even with a sizing border, and SDL has no border without
        // one: it becomes a borderless window of its client area.
        if (!(style & (WS_CAPTION | WS_THICKFRAME)) || ((style & WS_POPUP) && !(style & WS_CAPTION)))
            flags |= SDL_WINDOW_BORDERLESS;
        // The first top-level window is the main window: the placement control moves it.
        const Win32TestControls *tc = Win32GetTestControls();
        bool first;
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            first = s_windows.empty();
        }
        if (tc->windowPlaced && !parent && first) {
            x = tc->windowX;
            y = tc->windowY;
            if (tc->windowW > 0) {
                cw = tc->windowW;
                ch = tc->windowH;
            }
        }
        w->sdl = SDL_CreateWindow(title ? title : "", x + l, y + t, cw, ch, flags);
        if (!w->sdl)
            fprintf(stderr, "win32: window not created (%s); running without it\n", SDL_GetError());
    }
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_windows.push_back(w);
    }

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = (LONG)style;
    cs.lpszName = title;
    cs.lpszClass = className;
    if (proc(w, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(w, SW_SHOW);
    return w;
}

BOOL DestroyWindow(HWND hwnd)
{
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        Win32Window *w = LiveLocked(hwnd);
        if (!w || w->destroying)
            return FALSE;
        w->destroying = true;
        proc = w->proc;
    }
    proc(hwnd, WM_DESTROY, 0, 0);

    SDL_Window *sdl;
    bool last;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        Win32Window *w = hwnd;
        sdl = w->sdl;
        for (size_t i = 0; i < s_windows.size(); i++)
            if (s_windows[i] == w) {
                s_windows.erase(s_windows.begin() + (long)i);
                break;
            }
        for (auto it = s_queue.begin(); it != s_queue.end();)
            it = it->hwnd == hwnd ? s_queue.erase(it) : it + 1;
        last = s_windows.empty();
        delete w;
    }
    if (sdl)
        SDL_DestroyWindow(sdl);
    if (last && s_video) {
        SDL_DelEventWatch(KeepDrawnWatch, nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s_video = false;
        s_videoTried = false;
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return LiveLocked(hwnd) ? TRUE : FALSE;
}

// The class background of a visible window, when it is a pattern brush, repeated from the
// client area's top left corner (what the default erase does). Other brushes draw nothing:
// those windows are drawn by their owners.
static void PaintBackground(HWND hwnd)
{
    SDL_Window *sdl;
    HBRUSH brush;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        Win32Window *w = LiveLocked(hwnd);
        if (!w || !w->visible || !w->sdl)
            return;
        sdl = w->sdl;
        brush = w->background;
    }
    int pw, ph;
    std::vector<uint32_t> pattern;
    if (!Win32BrushPatternCopy(brush, &pw, &ph, &pattern))
        return;
    SDL_Surface *target = SDL_GetWindowSurface(sdl);
    SDL_Surface *tile = SDL_CreateRGBSurfaceWithFormatFrom(pattern.data(), pw, ph, 32, pw * 4,
                                                           SDL_PIXELFORMAT_RGB888);
    if (target && tile) {
        for (int y = 0; y < target->h; y += ph)
            for (int x = 0; x < target->w; x += pw) {
                SDL_Rect at = {x, y, pw, ph};
                SDL_BlitSurface(tile, nullptr, target, &at);
            }
        SDL_UpdateWindowSurface(sdl);
        std::lock_guard<std::mutex> lock(s_mutex);
        if (Win32Window *w = LiveLocked(hwnd))
            w->painted = true;
    }
    if (tile)
        SDL_FreeSurface(tile);
}

BOOL ShowWindow(HWND hwnd, int command)
{
    bool show = command != SW_HIDE;
    bool activate = show && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE &&
                    command != SW_SHOWNA && command != SW_MINIMIZE;
    bool minimise = command == SW_SHOWMINIMIZED || command == SW_MINIMIZE ||
                    command == SW_SHOWMINNOACTIVE;
    BOOL previous;
    SDL_Window *sdl;
    WNDPROC proc;
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        Win32Window *w = LiveLocked(hwnd);
        if (!w)
            return FALSE;
        previous = w->visible ? TRUE : FALSE;
        w->visible = show;
        sdl = w->sdl;
        proc = w->proc;
        bool active = activate ? true : (show ? w->active : false);
        changed = active != w->active;
        w->active = active;
    }
    // Activation is sent, as Windows does, so it is handled before ShowWindow returns.
    if (changed && activate) {
        proc(hwnd, WM_ACTIVATEAPP, TRUE, 0);
        proc(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    } else if (changed) {
        proc(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        proc(hwnd, WM_ACTIVATEAPP, FALSE, 0);
    }
    if (sdl) {
        if (show) {
            SDL_ShowWindow(sdl);
            if (minimise)
                SDL_MinimizeWindow(sdl);
        } else {
            SDL_HideWindow(sdl);
        }
    }
    if (show && !previous)
        PaintBackground(hwnd);
    return previous;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    PaintBackground(hwnd);
    return TRUE;
}

HWND GetDesktopWindow(void) { return &s_desktop; }

BOOL GetWindowRect(HWND hwnd, RECT *rect)
{
    if (!rect)
        return FALSE;
    if (hwnd == &s_desktop) {
        SDL_DisplayMode mode;
        if (VideoStart() && SDL_GetDesktopDisplayMode(0, &mode) == 0)
            *rect = {0, 0, mode.w, mode.h};
        else
            *rect = {0, 0, 1024, 768};
        return TRUE;
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    Win32Window *w = LiveLocked(hwnd);
    if (!w)
        return FALSE;
    *rect = w->rect;
    if (w->sdl) {
        int l, t, r, b, x, y, cw, ch;
        StyleInsets(w->style, &l, &t, &r, &b);
        SDL_GetWindowPosition(w->sdl, &x, &y);
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        *rect = {x - l, y - t, x + cw + r, y + ch + b};
    }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT *rect)
{
    if (!rect)
        return FALSE;
    std::lock_guard<std::mutex> lock(s_mutex);
    Win32Window *w = LiveLocked(hwnd);
    if (!w)
        return FALSE;
    int l, t, r, b, cw, ch;
    StyleInsets(w->style, &l, &t, &r, &b);
    cw = (w->rect.right - w->rect.left) - l - r;
    ch = (w->rect.bottom - w->rect.top) - t - b;
    if (w->sdl)
        SDL_GetWindowSize(w->sdl, &cw, &ch);
    *rect = {0, 0, cw > 0 ? cw : 0, ch > 0 ? ch : 0};
    return TRUE;
}

static bool MatchesLocked(const MSG &m, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd && m.hwnd != hwnd)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}

BOOL PeekMessageA(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    if (!msg)
        return FALSE;
    if (s_signalPending.exchange(0)) {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (Win32Window *w = MainWindowLocked())
            PostLocked(w, WM_USER + 1, 0, 0);
    }
    PumpSdlEvents();

    std::unique_lock<std::mutex> lock(s_mutex);
    bool paced = false;
    for (int pass = 0; pass < 2; pass++) {
        for (auto it = s_queue.begin(); it != s_queue.end(); ++it) {
            if (!MatchesLocked(*it, hwnd, filterMin, filterMax))
                continue;
            *msg = *it;
            if (remove & PM_REMOVE)
                s_queue.erase(it);
            return TRUE;
        }
        bool quitWanted = (filterMin == 0 && filterMax == 0) ||
                          (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
        if (s_quitPending && quitWanted) {
            *msg = MakeMsg(nullptr, WM_QUIT, (WPARAM)(intptr_t)s_quitCode, 0);
            if (remove & PM_REMOVE)
                s_quitPending = false;
            return TRUE;
        }
        if (!(remove & PM_REMOVE) || pass > 0)
            return FALSE;

        // An idle pass: the frame that ran before it has had its time (the wait happens
        // without the lock, so other threads can post meanwhile).
        if (!paced) {
            paced = true;
            lock.unlock();
            Win32FramePace();
            lock.lock();
        }
        // The caller runs a frame now, unless the frame limit is reached, when the close the
        // test asked for is posted and taken instead.
        const Win32TestControls *tc = Win32GetTestControls();
        Win32Window *main = MainWindowLocked();
        if (tc->frameLimit > 0 && main && !main->frameLimitPosted && (!hwnd || hwnd == main) &&
            Win32FrameCount() >= tc->frameLimit) {
            main->frameLimitPosted = true;
            PostLocked(main, WM_USER + 1, 0, 0);
            continue;
        }
        Win32FrameAdvance();
        return FALSE;
    }
    return FALSE;
}

static WPARAM CharOfKey(WPARAM vk)
{
    bool shift = s_video && (SDL_GetModState() & KMOD_SHIFT);
    if (vk >= 'A' && vk <= 'Z')
        return shift ? vk : vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9')
        return vk;
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    default: return 0;
    }
}

BOOL TranslateMessage(const MSG *msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    WPARAM c = CharOfKey(msg->wParam);
    if (!c)
        return FALSE;
    UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    std::lock_guard<std::mutex> lock(s_mutex);
    s_queue.push_front(MakeMsg(msg->hwnd, message, c, msg->lParam));
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        Win32Window *w = LiveLocked(hwnd);
        if (!w)
            return 0;
        proc = w->proc;
    }
    return proc(hwnd, message, wParam, lParam);
}

LRESULT DispatchMessageA(const MSG *msg)
{
    if (!msg)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (hwnd && !LiveLocked(hwnd))
        return FALSE;
    PostLocked(hwnd, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_quitPending = true;
    s_quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN))
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

int ShowCursor(BOOL show)
{
    int count = s_cursorCount.fetch_add(show ? 1 : -1) + (show ? 1 : -1);
    if (s_video)
        SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return count;
}

// One line on standard error for a box of any shape: its line breaks (and runs of them)
// become single blanks, so a person who started the program from a shell reads the whole box
// as one line, and a script can take it with one read.
static std::string MessageBoxLine(const char *text, const char *caption)
{
    std::string line = program_invocation_short_name;
    line += ": ";
    if (caption && *caption) {
        line += caption;
        line += ": ";
    }
    bool blank = false;
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '\r' || *p == '\n' || *p == '\t' || *p == ' ') {
            blank = true;
            continue;
        }
        if (blank && line.back() != ' ')
            line += ' ';
        blank = false;
        line += *p;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + "\n";
}

int MessageBoxA(HWND, const char *text, const char *caption, UINT type)
{
    std::string line = MessageBoxLine(text, caption);
    fputs(line.c_str(), stderr);
    fflush(stderr);
    switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

int Win32DisplayRefreshRate(void)
{
    SDL_Window *sdl;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        Win32Window *w = MainWindowLocked();
        sdl = w ? w->sdl : nullptr;
    }
    if (!sdl)
        return 0;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(sdl);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

SDL_Window *Win32GetSDLWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Win32Window *w = LiveLocked(hwnd);
    return w ? w->sdl : nullptr;
}
