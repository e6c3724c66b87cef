// The splash window: a 640 x 480 popup with a sizing border, centred on the desktop, its
// background the splash picture (bitmap 1001) as a pattern brush. It is shown once and left to
// the end of the process; the launcher pumps no messages for it.
#include "launcher/launcher.h"
#include "shim/win32/win32_gdi.h"

enum : int { kSplashWidth = 640, kSplashHeight = 480, kSplashBitmap = 1001 };

LRESULT SplashWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND SplashWindowCreate(HINSTANCE instance)
{
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(kSplashBitmap));
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = 0;
    wc.lpfnWndProc = SplashWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = "Splash";
    wc.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
    RegisterClassExA(&wc);

    HWND hwnd = CreateWindowExA(0, "Splash", "Zephyrider IV Launcher", WS_POPUP | WS_THICKFRAME,
                                (desktop.right - kSplashWidth) / 2, (desktop.bottom - kSplashHeight) / 2,
                                kSplashWidth, kSplashHeight, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    DeleteObject(brush);
    return hwnd;
}
