// Processes of the Windows stand-in: how a command line names the program (quotes, ".exe",
// the program's own folder first) and passes arguments, exit codes read back as a Windows
// program returns them, waiting with and without a limit, and the handles' rules (a process
// closed while it runs is collected by a thread of its own: that test is labelled threaded).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shim/win32/win32_process.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Writes its arguments to "args.txt" beside itself and exits with its first argument.
const char kScript[] = "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
                       "case \"$1\" in kill) kill -9 $$ ;; sleep) sleep 1; exit 0 ;; esac\nexit ${1:-0}\n";

class Win32Process : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = TestTempDir("win32-process") + "/with blank";
        fs::create_directories(dir);
        TestWriteFile(dir + "/prog", kScript);
        fs::permissions(dir + "/prog", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(fs::path(dir).parent_path()); }

    // Starts the command line; returns FALSE's last error, or 0 with the process info.
    DWORD Start(const std::string &command, PROCESS_INFORMATION *pi)
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        std::string line = command;
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                           &si, pi))
            return 0;
        return GetLastError();
    }
    // Runs to the end; the exit code read back.
    DWORD Run(const std::string &command)
    {
        PROCESS_INFORMATION pi{};
        EXPECT_EQ(Start(command, &pi), 0u) << command;
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 12345;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_TRUE(CloseHandle(pi.hProcess));
        EXPECT_TRUE(CloseHandle(pi.hThread));
        return code;
    }
};

TEST_F(Win32Process, ExitCodesReadBackAsAWindowsProgramReturnsThem)
{
    struct Case {
        const char *arg;
        DWORD code;
    } cases[] = {
        {"0", 0}, {"1", 1}, {"3", 3}, {"255", 0xFFFFFFFFu}, {"253", (DWORD)-3}, {"kill", 128 + 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run("\"" + dir + "/prog.exe\" " + c.arg), c.code) << c.arg;
}

TEST_F(Win32Process, TheCommandLineNamesTheProgramAndItsArguments)
{
    EXPECT_EQ(Run("\"" + dir + "\\prog.EXE\"   0 \"two words\"  x\"y z\""), 0u);
    EXPECT_EQ(TestReadFile(dir + "/args.txt"), "0|two words|xy z|");
    struct Case {
        std::string command;
        DWORD error;
    } cases[] = {
        {"\"" + dir + "/missing.exe\"", ERROR_FILE_NOT_FOUND},
        {"\"" + dir + "\"/prog.exe\"", ERROR_INVALID_NAME},  // a quote that ends the name early
        {"\"" + dir + "/prog.exe", ERROR_INVALID_NAME},      // no closing quote
        {"\"" + dir + "/prog.exe\" \"open", ERROR_INVALID_NAME},
        {"   ", ERROR_INVALID_NAME},
        {"no-such-program-anywhere.exe", ERROR_FILE_NOT_FOUND},
    };
    for (const Case &c : cases) {
        PROCESS_INFORMATION pi{};
        EXPECT_EQ(Start(c.command, &pi), c.error) << c.command;
    }
    // A bare name or a relative one is found in the child's current folder when one is given.
    for (std::string command : {"prog.exe 5", ".\\prog.exe 5"}) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
            << command;
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 5u);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    STARTUPINFOA si{};  // the size must be set
    PROCESS_INFORMATION pi{};
    std::string line = "\"" + dir + "/prog\"";
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(Win32Process, WaitsWithALimitAndHandlesCloseOnce)
{
    PROCESS_INFORMATION pi{};
    ASSERT_EQ(Start("\"" + dir + "/prog\" sleep", &pi), 0u);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_FAILED);  // only the process is waited for
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_FALSE(CloseHandle(pi.hThread));
    // Closed while it runs: it goes on and is collected when it ends.
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_FALSE(CloseHandle(pi.hProcess));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_FAILED);
    int local = 0;
    EXPECT_FALSE(CloseHandle(&local));
}

}  // namespace
