// The window stand-in: queue order and the quit message, idle passes and the frame limit, the
// signal hand-over, destroy rules, the default procedure's close paths and the 800 x 600
// client area of the 808 x 627 window.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "shim/win32/win32_sdl.h"
#include "shim/win32/win32_testctl.h"
#include "shim/win32/win32_window.h"

namespace {

// Drives the window calls without a display and checks what comes out on two paths: messages sent
// straight to the window procedure, which records them in a shared list, and messages queued for
// PeekMessageA. A fixture gives each of its tests a fresh window, an empty record and a frame
// count of zero, then destroys the window and empties the queue. The tests outside the fixture
// cover message boxes, the cursor count and the parsing of the window placement variable.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};
// Shared by all windows of the test class; a test that wants only later messages clears it first.
std::vector<Seen> g_seen;

// Records before it acts, so messages sent from inside the default procedure are listed after the
// one that caused them. Each WM_DESTROY also posts a quit message with code 7, which is why a
// destroyed window leaves WM_QUIT in the queue.
LRESULT RecordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back({hwnd, message, wParam});
    if (message == WM_DESTROY)
        PostQuitMessage(7);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int CountSeen(UINT message)
{
    int n = 0;
    for (const Seen &s : g_seen)
        n += s.message == message;
    return n;
}

// The environment is read only on a reload, so each change to a ZR4_ variable here is followed by
// Win32TestControlsReload.
class Win32Window : public ::testing::Test {
protected:
    HWND hwnd = nullptr;
    void SetUp() override
    {
        setenv("ZR4_HEADLESS", "1", 1);
        unsetenv("ZR4_FRAMES");
        Win32TestControlsReload();
        Win32FrameReset();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = "win32 window test";
        RegisterClassExA(&wc);
        // Has to come before the window is made: creation sends WM_CREATE at once, and a test
        // expects it to be the sole entry.
        g_seen.clear();
        hwnd = CreateWindowExA(0, "win32 window test", "test", WS_OVERLAPPEDWINDOW, 10, 20, 808,
                               627, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override
    {
        // Some tests have already destroyed the window; the call then just returns FALSE, so its
        // result is ignored.
        DestroyWindow(hwnd);
        // Takes the quit message that the destroy posted, which would otherwise turn up in the
        // next test's first peek.
        Drain();
        unsetenv("ZR4_FRAMES");
        Win32TestControlsReload();
    }
    // Takes everything queued, the quit message included; returns the messages taken.
    std::vector<UINT> Drain()
    {
        std::vector<UINT> taken;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            taken.push_back(m.message);
        return taken;
    }
};

TEST_F(Win32Window, CreateSendsCreateAndGivesTheClientArea)
{
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, (UINT)WM_CREATE);
    RECT r;
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    // The frame takes 8 pixels of width and 27 of height: 808 - 8 = 800 and 627 - 27 = 600.
    EXPECT_EQ(r.right - r.left, 808);
    EXPECT_EQ(r.bottom - r.top, 627);
    ASSERT_TRUE(GetClientRect(hwnd, &r));
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(Win32GetSDLWindow(hwnd), nullptr);  // headless: no window behind the handle
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
    EXPECT_GT(r.right, 0);
    EXPECT_EQ(CreateWindowExA(0, "no such class", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
}

TEST_F(Win32Window, PostedMessagesComeFirstThenQuitOnce)
{
    // Posted first but expected last: quit is held back until the ordinary messages are gone.
    PostQuitMessage(3);
    PostMessageA(hwnd, WM_USER + 5, 1, 0);
    PostMessageA(nullptr, WM_USER + 6, 2, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 5);  // not removed: seen again
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 5);
    EXPECT_EQ(DispatchMessageA(&m), 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 6);
    EXPECT_EQ(m.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // Peeking does not call the window procedure. The message was peeked at twice, but only the
    // one dispatch recorded it.
    EXPECT_EQ(CountSeen(WM_USER + 5), 1);
}

TEST_F(Win32Window, OnlyEmptyRemovingPeeksAreFramesAndTheLimitCloses)
{
    setenv("ZR4_FRAMES", "3", 1);
    Win32TestControlsReload();
    MSG m;
    // An empty peek that removes nothing is not an idle pass, so the count stays at 0.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(Win32FrameCount(), 0);
    for (int i = 1; i <= 3; i++) {
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(Win32FrameCount(), i);
    }
    // Three frames have run: the next idle pass is the close instead of a fourth frame.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    EXPECT_EQ(m.hwnd, hwnd);
    EXPECT_EQ(Win32FrameCount(), 3);
    // With the close already delivered, idle passes count as frames again even beyond the limit,
    // hence 4.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // posted once only
    EXPECT_EQ(Win32FrameCount(), 4);
}

TEST_F(Win32Window, TerminationSignalsBecomeUserPlusOne)
{
    for (int sig : {SIGTERM, SIGINT}) {
        // raise returns only after the handler has run, so the flag is already set when the next
        // peek looks at it.
        raise(sig);  // the stand-in's handler only sets a flag
        MSG m;
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << sig;
        EXPECT_EQ(m.message, (UINT)WM_USER + 1);
        EXPECT_EQ(m.hwnd, hwnd);
        // Nothing more arrives, so the first peek used up the flag; SIGINT in the next round
        // starts from a clear one.
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    }
}

TEST_F(Win32Window, DestroyOnceDropsItsMessages)
{
    PostMessageA(hwnd, WM_USER + 9, 0, 0);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER + 9, 0, 0));
    EXPECT_EQ(CountSeen(WM_DESTROY), 1);
    // The message posted before the destroy is gone with its window, while the quit message posted
    // during the destroy belongs to no window and remains.
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_QUIT});
}

TEST_F(Win32Window, CloseAndAltF4DestroyThroughTheDefaultProcedure)
{
    // Alt+F4 reaches the default procedure, which closes; the close destroys.
    DefWindowProcA(hwnd, WM_SYSKEYDOWN, VK_F4, (LPARAM)((uint32_t)KF_ALTDOWN << 16 | 1));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CountSeen(WM_CLOSE), 1);
    EXPECT_EQ(CountSeen(WM_DESTROY), 1);
    // Removes the first window's quit message before a second one is made; the new handle goes
    // into the fixture's member so that TearDown destroys it.
    Drain();

    // F4 without Alt does nothing.
    hwnd = CreateWindowExA(0, "win32 window test", "test", WS_OVERLAPPEDWINDOW, 0, 0, 808, 627,
                           nullptr, nullptr, nullptr, nullptr);
    // This lParam holds only the repeat count 1, without the Alt bit that was set in the high word
    // above.
    DefWindowProcA(hwnd, WM_SYSKEYDOWN, VK_F4, 1);
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(Win32Window, ShowActivatesOnceAndHideDeactivates)
{
    g_seen.clear();
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_EQ(g_seen.size(), 2u);  // sent, in Windows' order, and only on the change
    EXPECT_EQ(g_seen[0].message, (UINT)WM_ACTIVATEAPP);
    EXPECT_EQ(g_seen[0].wParam, (WPARAM)TRUE);
    EXPECT_EQ(g_seen[1].message, (UINT)WM_ACTIVATE);
    EXPECT_EQ(LOWORD(g_seen[1].wParam), WA_ACTIVE);
    g_seen.clear();
    ShowWindow(hwnd, SW_HIDE);
    // Hiding sends the same pair in reverse order: the window is deactivated before the
    // application.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, (UINT)WM_ACTIVATE);
    EXPECT_EQ(LOWORD(g_seen[0].wParam), WA_INACTIVE);
    EXPECT_EQ(g_seen[1].message, (UINT)WM_ACTIVATEAPP);
    EXPECT_EQ(g_seen[1].wParam, (WPARAM)FALSE);
}

TEST_F(Win32Window, TranslateQueuesTheCharacterNext)
{
    // Queued before the key is translated, yet read after WM_CHAR: the character goes to the front
    // of the queue, so it cannot be overtaken by messages already waiting.
    PostMessageA(hwnd, WM_USER + 2, 0, 0);
    MSG key{};
    key.hwnd = hwnd;
    key.message = WM_KEYDOWN;
    key.wParam = 'Q';
    EXPECT_TRUE(TranslateMessage(&key));
    key.wParam = VK_F1;
    EXPECT_FALSE(TranslateMessage(&key));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_CHAR);
    // The key code is the capital letter, but with no Shift held the character is lower case.
    EXPECT_EQ(m.wParam, (WPARAM)'q');
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 2);
}

TEST(Win32Misc, MessageBoxNeverBlocksAndCursorCounts)
{
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_ABORTRETRYIGNORE), IDABORT);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_RETRYCANCEL), IDRETRY);
    // ShowCursor returns the new count, so taking 1 off gives the count from before the call. The
    // four calls add and subtract equally and leave the count as it was.
    int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);
}

// Every box is one line on standard error, whatever line breaks its text has: the person who
// started the program from a shell reads it whole.
TEST(Win32Misc, MessageBoxIsOneLineOnStandardError)
{
    // Each run of blanks and line breaks becomes one blank, and those at either end are dropped.
    // An empty caption leaves out its colon as well, and null for both leaves only the program's
    // prefix.
    struct Case {
        const char *text, *caption, *line;
    } cases[] = {
        {"Could not initialize ZR4MFD.DLL.\n\nA required component of Zephyrider IV was not found.  Please "
         "reinstall and try again.",
         "Zephyrider IV ERROR",
         "test_shim: Zephyrider IV ERROR: Could not initialize ZR4MFD.DLL. A required component of "
         "Zephyrider IV was not found. Please reinstall and try again.\n"},
        {"\nDirextX 7 not found.\n\nPlease install DirectX 7 and try again.\n\n", "DirectX 7 Check",
         "test_shim: DirectX 7 Check: DirextX 7 not found. Please install DirectX 7 and try again.\n"},
        {"  CreateSurface() id=7", "DX7 Error", "test_shim: DX7 Error: CreateSurface() id=7\n"},
        {"NOT ENOUGH MEMORY\r\n", "", "test_shim: NOT ENOUGH MEMORY\n"},
        {nullptr, nullptr, "test_shim:\n"},
    };
    for (const Case &c : cases) {
        ::testing::internal::CaptureStderr();
        MessageBoxA(nullptr, c.text, c.caption, MB_OK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    }
}

}  // namespace

// The main window's placement for runs side by side: X,Y or X,Y,W,H, anything else ignored.
TEST(Win32WindowPlace, TakesAPlaceAndASizeAndIgnoresAnythingElse)
{
    // windowPlaced is needed because 0,0 is a valid place; a width and height of 0 mean that no
    // size was given.
    struct Case {
        const char *value;
        bool placed;
        int x, y, w, h;
    };
    // A bad value is refused whole: "1,2,3" does not keep 1,2 as a place, and a zero width or a
    // height of 9000 discards the position too.
    const Case cases[] = {
        {"0,0", true, 0, 0, 0, 0},          {"-640,30", true, -640, 30, 0, 0},
        {"640,0,640,480", true, 640, 0, 640, 480},
        {"", false, 0, 0, 0, 0},            {"640", false, 0, 0, 0, 0},
        {"1,2,3", false, 0, 0, 0, 0},        {"1,2,0,480", false, 0, 0, 0, 0},
        {"1,2,640,9000", false, 0, 0, 0, 0}, {"1,2,3,4,5", false, 0, 0, 0, 0},
        {"1;2", false, 0, 0, 0, 0},          {"1,2x", false, 0, 0, 0, 0},
        {"99999999999,1", false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        setenv("ZR4_WINDOW_POS", c.value, 1);
        Win32TestControlsReload();
        const Win32TestControls *t = Win32GetTestControls();
        EXPECT_EQ(t->windowPlaced, c.placed) << c.value;
        EXPECT_EQ(t->windowX, c.x) << c.value;
        EXPECT_EQ(t->windowY, c.y) << c.value;
        EXPECT_EQ(t->windowW, c.w) << c.value;
        EXPECT_EQ(t->windowH, c.h) << c.value;
    }
    unsetenv("ZR4_WINDOW_POS");
    Win32TestControlsReload();
}
