// Application shell: creates the window, starts the platform library, runs the simulator
// entry and then drives everything from the window's message loop, one frame per pass that
// finds no message; after the quit message the shut-down runs and the exit code is returned.
#include "app/shell.h"

#include <cstring>

#include "app/config.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/switches.h"
#include "core/debuglog.h"
#include "core/simconfig.h"
#include "gfx/palette.h"
#include "platform/plcore.h"
#include "platform/plinput.h"
#include "world/world.h"

// Class name and window title.
static const char kProductText[] = "ZR4 Simulator";
enum : int { WINDOW_WIDTH = 808, WINDOW_HEIGHT = 627 };

const char *SimProgramName = "";
static char s_appPathWork[APP_PATH_MAX + 1];

static void ShutdownDefault(void) { SimShutdown(); }
ShellSteps g_shellSteps = {SimRunFrame, ShutdownDefault};

int WinMain(HINSTANCE instance, HINSTANCE, char *, int showMode)
{
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = 0;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kProductText;
    RegisterClassExA(&wc);  // a second run in one process finds the class registered

    HWND hwnd = CreateWindowExA(0, kProductText, kProductText, WS_OVERLAPPEDWINDOW,
                                (desktop.right - WINDOW_WIDTH) / 2,
                                (desktop.bottom - WINDOW_HEIGHT) / 2, WINDOW_WIDTH,
                                WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
    PlStart(hwnd, instance);
    UpdateWindow(hwnd);
    SimMain(g_plCore.argCount, g_plCore.argVector);

    SimLog(LOG_ALL, "App was created in main thread\n");
    ShowWindow(hwnd, showMode);
    ShowCursor(FALSE);

    MSG msg{};
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    while (msg.message != WM_QUIT) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (SimIdleTick() != 0) {
            DestroyWindow(hwnd);  // its WM_DESTROY posts the quit message that ends the loop
        }
    }

    SimQuit();
    ShowCursor(TRUE);
    SimLog(LOG_ALL, "Exiting WinMain()\n");
    return g_runResultBlock.exitMode == 4 ? -1 : 0;
}

LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        SimLog(LOG_ALL, "Handling WM_DESTROY\n");
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE) {
            PlInputEnableKeyboard = 1;
            PlInputEnableJoystick = g_switchFlags.joystickAllowed ? 1 : 0;
            PlInputEnableMouse = 1;
            EventManagerStart(20);
            PlDiKbdAcquire();
            PlDiMouseAcquire();
            PlDiJoystickAcquire(1);
        }
        return 0;  // losing focus releases nothing
    case WM_ACTIVATEAPP:
        if (wParam)
            AppResumeHook();
        else
            AppPauseHook();
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        return 0;  // keys reach the simulator only through the platform input layer
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        return 0;  // so Alt neither opens the system menu nor closes the window
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        AppPauseHook();
        return 0;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        AppResumeHook();
        return 0;
    case WM_USER + 1:
        SimLog(LOG_ALL, "Handling WM_USER+1\n");
        DestroyWindow(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void SetAppPathFromArgv(void)
{
    const char *name = SimProgramName ? SimProgramName : "";
    size_t n = 0;
    while (n < APP_PATH_MAX && name[n] && name[n] != '\r') {
        s_appPathWork[n] = name[n];
        n++;
    }
    // Back to the last separator; it stays, so names can be appended directly.
    while (n > 0 && s_appPathWork[n - 1] != '\\' && s_appPathWork[n - 1] != '/')
        n--;
    s_appPathWork[n] = 0;
    AppPathSet(s_appPathWork);
}

int SimMain(int argc, char **argv)
{
    uint32_t availAtStart = PlMemAvailPhys();
    ClearSimGlobals();

    const char *program = (argc > 0 && argv && argv[0]) ? argv[0] : "";
    if (*program == '"')
        program++;
    SimProgramName = program;
    SetAppPathFromArgv();

    DebugLogStart(AppPath);
    PlDebugSetFlags(2);
    PlDebugSetMask(0xFFFFFFFFu);
    PlDebugSetFile("PlDebug.txt");
    PlDebugDeleteFile();

    LogVersionBanner();
    SimLog(LOG_CONFIG, "appPath = %s\n", AppPath);
    // Unsigned: a machine with more than 2 GB would otherwise show a negative figure.
    SimLog(LOG_CONFIG, "Total physical RAM = %u\n", PlMemTotalPhys());
    SimLog(LOG_CONFIG, "Initial available physical RAM = %u\n\n", availAtStart);

    BinaryConfigLoad();
    ConfigRead();
    ResetDataPointers();
    PalettesInit();
    // After the configuration file, so a switch overrides the value it shares.
    for (int i = 1; i < argc; i++)
        if (argv[i])
            ParseSwitch(argv[i]);

    DebugLogConfigure();
    CritErrorDisable();
    SimMainHook();
    SimStartup();
    return 0;
}

int SimIdleTick(void) { return g_shellSteps.runFrame(); }

int SimQuit(void)
{
    g_shellSteps.shutdown();
    return 0;
}
