// Fuzz target: the screen library "simdata\MT0.EXE" as the text-screen engine reads it, one
// entry by name at a time: a preview page, a briefing and a name that is rarely there. The
// reader must never read past the bytes it was given nor record more than its buffer holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cockpit/screenlib.h"
#include "core/apppath.h"

static void Put(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string dir = [] {
        char name[] = "/tmp/screenlib_fuzz_XXXXXX";
        std::string d = mkdtemp(name) ? std::string(name) + "/" : std::string("/tmp/");
        std::error_code ec;
        std::filesystem::create_directories(d + "simdata", ec);
        return d;
    }();
    AppPathSet(dir.c_str());
    Put(dir + "simdata/MT0.EXE", data, size);
    ScreenBufferInit();
    for (const char *name : {"T00", "M001", "T07"}) {
        std::snprintf(ScreenLibrary.wanted, sizeof ScreenLibrary.wanted, "%s", name);
        ScreenLibraryRead();
        if (ScreenLibrary.bytesRead < 1 || ScreenLibrary.bytesRead > SCREEN_BUFFER_BYTES) std::abort();
        if ((size_t)ScreenLibrary.bytesRead > size && !(ScreenLibrary.bytesRead == 1 && ScreenLibrary.buffer[0] == '~'))
            std::abort();
    }
    return 0;
}
