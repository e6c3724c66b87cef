// Fuzz target of the Windows stand-in's bitmap resources: the bytes as a bitmap resource of the
// program, loaded as the launcher loads its splash picture, made into a pattern brush.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shim/win32/win32_gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Resources stay the program's for the run, so each input gets an id of its own.
    static std::vector<std::vector<uint8_t>> kept;
    static WORD next = 1;
    if (size == 0 || next == 0xFFFF)
        return 0;
    kept.emplace_back(data, data + size);
    WORD id = next++;
    if (!Win32ResourceAdd(RT_BITMAP, id, kept.back().data(), kept.back().size()))
        return 0;
    HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(id));
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    DeleteObject(brush);
    kept.back().clear();
    kept.back().shrink_to_fit();
    return 0;
}
