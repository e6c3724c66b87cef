// The launcher's main line: splash, the DirectX 7 check, the front-end library, then the
// front end and the simulator in turn while each answers 0. Owns the front-end library.
#include "launcher/launcher.h"

#include "shim/d3d7/d3d7.h"

// Each stage opens only when the one before it succeeded, and a failed check ends the program with
// 0 after a message box. DirectX7Check is a pure probe that keeps nothing loaded, while
// MdLibraryLoad fills MdLibraryState for the loop. The entry point in it can be called only
// between a successful load and MdLibraryFree, so the whole menu and simulator loop lies between
// the two.
MdLibrary MdLibraryState;

static const char kDirectXText[] = "\nDirextX 7 not found.\n\nPlease install DirectX 7 and try again.\n\n";
static const char kDirectXTitle[] = "DirectX 7 Check";
static const char kMenudeckText[] =
    "Could not initialize MENUDECK.DLL.\n\nA required component of Zephyrider IV was not found.  "
    "Please reinstall and try again.";
static const char kMenudeckTitle[] = "Zephyrider IV ERROR";

int DirectX7Check(void)
{
    HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
    if (!ddraw)
        return 0;
    LPDIRECTDRAWCREATEEX create = (LPDIRECTDRAWCREATEEX)GetProcAddress(ddraw, "DirectDrawCreateEx");
    void *object = nullptr;
    // The tests run left to right, so the entry point is called only when it was found, and the
    // object is released below only when it exists.
    if (!create || create(nullptr, &object, IID_IDirectDraw7, nullptr) != DD_OK || !object) {
        FreeLibrary(ddraw);
        return 0;
    }
    // The object's code lives in the DLL, so it has to be released before the library is freed.
    static_cast<IDirectDraw7 *>(object)->Release();
    FreeLibrary(ddraw);
    return 1;
}

int MdLibraryLoad(void)
{
    MdLibraryState.library = LoadLibraryA("MdData\\Menudeck.dll");
    if (!MdLibraryState.library)
        return -1;
    MdLibraryState.mdMain = (MdMainProc)GetProcAddress(MdLibraryState.library, "MdMain");
    return MdLibraryState.mdMain ? 0 : -1;
}

void MdLibraryFree(void)
{
    FreeLibrary(MdLibraryState.library);
    MdLibraryState = MdLibrary{};
}

int LauncherMain(HINSTANCE instance, HINSTANCE previous, char *commandLine, int showMode)
{
    SplashWindowCreate(instance);
    if (!DirectX7Check()) {
        MessageBoxA(nullptr, kDirectXText, kDirectXTitle, MB_OK);
        return 0;
    }
    if (MdLibraryLoad() != 0) {
        MessageBoxA(nullptr, kMenudeckText, kMenudeckTitle, MB_OK);
        return 0;
    }
    int r = MdLibraryState.mdMain(instance, previous, commandLine, showMode);
    // A simulator result such as -1, when it could not be started, ends the loop without showing
    // the menus again and becomes the return value.
    while (r == 0) {
        r = RunSimulator();
        if (r != 0)
            break;
        r = MdLibraryState.mdMain(instance, previous, commandLine, showMode);
    }
    MdLibraryFree();
    return r;
}
