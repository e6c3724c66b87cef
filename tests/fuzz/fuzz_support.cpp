// Fuzz target helpers: the per-process temporary folder, its files and the quiet logs.
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "core/debuglog.h"
#include "platform/plarchive.h"
#include "platform/plcore.h"

namespace fs = std::filesystem;

// Gives a process one temporary folder, made on first use: FuzzWriteFile reaches it through
// FuzzTempDir, which stores the path here and registers its removal at exit. An empty string means
// no folder exists yet, so the path is stored only after mkdtemp succeeds. Failing to create the
// folder or to write a file aborts the process.
static std::string s_fuzzTemp;

static void FuzzTempRemove(void)
{
    std::error_code ec;
    if (!s_fuzzTemp.empty())
        fs::remove_all(s_fuzzTemp, ec);
}

const std::string &FuzzTempDir(void)
{
    if (s_fuzzTemp.empty()) {
        std::error_code ec;
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path(ec).string();
        std::string templ = base + "/zr4fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so templ holds the real folder name afterwards.
        if (!mkdtemp(templ.data())) {
            perror("zr4 fuzz: no temporary folder");
            abort();
        }
        s_fuzzTemp = templ + "/";
        atexit(FuzzTempRemove);
    }
    return s_fuzzTemp;
}

std::string FuzzWriteFile(const std::string &name, const uint8_t *data, size_t size)
{
    std::string path = FuzzTempDir() + name;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    FILE *f = fopen(path.c_str(), "wb");
    // An empty input skips fwrite and leaves an empty file; fclose is checked too, since buffered
    // bytes may fail only when flushed.
    if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0) {
        perror(path.c_str());
        abort();
    }
    return path;
}

const char *FuzzGameDir(void) { return ZR4_GAME_DIR "/"; }

void FuzzLogsQuiet(void)
{
    const char *env = getenv("ZR4_FUZZ_LOG");
    bool console = env && env[0] == '1';
    SimLogSetCategories(LOG_ALL & ~(LOG_MEMALLOC | LOG_MEMFREE));
    SimLogSetOutputs(console ? 1 : 2);
    SimLogSetFile("/dev/null");
    PlDebugSetMask(0xFFFFFFFFu);
    PlDebugSetFlags(console ? 1 : 2);
    PlDebugSetFile("/dev/null");
}

void FuzzLoadMembers(PlArchive *archive, const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        void *block = nullptr;
        if (PlArcFileLoad(&block, archive, name.c_str(), 1) >= 0)
            PlFree(block);
    }
}
