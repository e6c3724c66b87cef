// Window and message-loop services of the Windows stand-in: window classes, windows over SDL2
// (or none when headless), one message queue with the quit flag, the desktop rectangle, the
// cursor counter and message boxes that are logged instead of shown. Owns the window list,
// the queue, the SIGINT/SIGTERM hand-over and the ZR4_FRAMES close.
#pragma once
#include "shim/win32/win32_types.h"

typedef WORD ATOM;
typedef struct Win32Icon *HICON;
typedef struct Win32Cursor *HCURSOR;
typedef struct Win32Brush *HBRUSH;
typedef struct Win32Menu *HMENU;
typedef void *HGDIOBJ;

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char *lpszMenuName;
    const char *lpszClassName;
    HICON hIconSm;
};

// What WM_CREATE carries in lParam.
struct CREATESTRUCTA {
    void *lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char *lpszName;
    const char *lpszClass;
    DWORD dwExStyle;
};

// Messages.
enum : UINT {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_SYSCOMMAND = 0x0112,
    WM_ENTERMENULOOP = 0x0211,
    WM_EXITMENULOOP = 0x0212,
    WM_ENTERSIZEMOVE = 0x0231,
    WM_EXITSIZEMOVE = 0x0232,
    WM_USER = 0x0400,
};

// Low word of WM_ACTIVATE's wParam.
enum : WORD { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// Window styles.
enum : DWORD {
    WS_OVERLAPPED = 0x00000000,
    WS_POPUP = 0x80000000,
    WS_VISIBLE = 0x10000000,
    WS_CAPTION = 0x00C00000,
    WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_MAXIMIZEBOX = 0x00010000,
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
};

// ShowWindow commands.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
    SW_SHOWDEFAULT = 10,
};

// PeekMessage removal flags.
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };

// Virtual-key codes the stand-in produces (letters and digits are their ASCII capitals).
enum : WPARAM {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,
    VK_F4 = 0x73,
    VK_F10 = 0x79,
    VK_F12 = 0x7B,
};
// Flags in the high word of a key message's lParam (the low byte of it is the scan code).
enum : WORD { KF_EXTENDED = 0x0100, KF_ALTDOWN = 0x2000, KF_REPEAT = 0x4000, KF_UP = 0x8000 };

// Message box types (low nibble: the buttons) and results.
enum : UINT {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Resource ids of the standard icon and cursor, and the stock black brush.
#define MAKEINTRESOURCEA(id) ((const char *)(uintptr_t)(WORD)(id))
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDC_ARROW MAKEINTRESOURCEA(32512)
enum : int { BLACK_BRUSH = 4 };

ATOM RegisterClassExA(const WNDCLASSEXA *wc);
// The standard icon (IDI_APPLICATION), or an icon group of the program's resources by its id;
// the standard arrow cursor; the stock black brush. Defined with the other drawing objects
// (win32_gdi.cpp).
HICON LoadIconA(HINSTANCE instance, const char *name);
HCURSOR LoadCursorA(HINSTANCE instance, const char *name);
HGDIOBJ GetStockObject(int object);

// Creates a window of a registered class. The size is the outer size; an overlapped window
// (caption and frame) has a client area 8 pixels narrower and 27 pixels lower, so 808 x 627
// gives the 800 x 600 the presenter draws into. WM_CREATE is sent before it returns; the
// window starts hidden unless WS_VISIBLE is given. Null when the class is unknown or the
// procedure answers WM_CREATE with -1. A popup without a caption is a borderless window of its
// client area (a sizing border only makes it resizable).
HWND CreateWindowExA(DWORD exStyle, const char *className, const char *title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void *param);
// Sends WM_DESTROY, then removes the window and every message still queued for it. FALSE for
// a handle that is not a live window (so a second destroy does nothing).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// Showing with an activating command makes the window the active one: WM_ACTIVATEAPP (TRUE)
// and WM_ACTIVATE (WA_ACTIVE) are sent when it was not active. Returns the previous visibility.
// A window whose class background is a pattern brush shows the pattern (from the client
// area's top left corner) when it is first shown and at each UpdateWindow.
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);

HWND GetDesktopWindow(void);
// Outer rectangle of a window; for the desktop window the size of the desktop (1024 x 768
// when headless).
BOOL GetWindowRect(HWND hwnd, RECT *rect);
BOOL GetClientRect(HWND hwnd, RECT *rect);

// Before looking at the queue: a pending SIGINT/SIGTERM is posted as WM_USER+1 to the main
// window, and SDL's events become messages (focus gain and loss: WM_ACTIVATEAPP and
// WM_ACTIVATE; the window manager's close: WM_CLOSE; keys: WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP
// while Alt is down and for F10). Posted messages come first, then WM_QUIT once quit was
// posted. A removing peek that finds nothing is an idle pass: it advances the frame counter,
// and once ZR4_FRAMES frames have run it posts WM_USER+1 to the main window instead.
BOOL PeekMessageA(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Key-down messages of keys with a character get a WM_CHAR (WM_SYSCHAR) queued ahead.
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessageA(const MSG *msg);
// hwnd null posts a message without a window (peeked, never dispatched). FALSE for a handle
// that is not a live window.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure directly.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// WM_CLOSE destroys the window; Alt+F4 (WM_SYSKEYDOWN of VK_F4 with Alt) sends WM_CLOSE;
// everything else answers 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The display counter: the cursor shows while it is 0 or more. Returns the new count.
int ShowCursor(BOOL show);
// Never blocks: one line goes to standard error, "program: caption: text" with the text's line
// breaks turned into blanks, and the first button is the answer.
int MessageBoxA(HWND hwnd, const char *text, const char *caption, UINT type);
