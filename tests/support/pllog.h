// Test helper for the platform log: sends every `PlDebugPrintf` line to a file of a test's
// folder so error lines can be checked, and hands the log back afterwards.
#pragma once
#include <string>

#include "platform/plcore.h"

// Every category to "PlDebug.txt" in `dir`; returns the file's path.
inline std::string TestPlLogTo(const std::string &dir)
{
    std::string file = dir + "/PlDebug.txt";
    PlDebugSetFile(file.c_str());
    PlDebugSetMask(0xFFFFFFFFu);
    PlDebugSetFlags(2);
    return file;
}

// Back to the default file and output flags.
inline void TestPlLogRestore()
{
    PlDebugSetFlags(1);
    PlDebugSetFile("");
}
