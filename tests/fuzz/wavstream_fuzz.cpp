// Fuzz target of the Dig layer's stream open: the bytes as the music file, opened as a stream
// (a RIFF WAV walked chunk by chunk, anything else handed to the MP3 decoder), started looping
// and mixed for a while by the digital-audio stand-in.
// Seeds: fuzzseeds takes the shortest waves of the sample world's sound pack.
// Dictionary: wav.dict
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pldig.h"
#include "shim/mss/mss_testctl.h"
#include "tests/fuzz/fuzz_support.h"

enum { MIX_FRAMES = 4096 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), MssTestSetManual(1), DigStart(22050, 16, 2), true);
    (void)started;
    std::string path = FuzzWriteFile("MdData/mission.mp3", data, size);
    DigStream *stream = DigStreamCreate(path.c_str());
    if (!stream)
        return 0;
    static std::vector<int16_t> out(2 * MIX_FRAMES);
    DigStreamStart(stream, 0, 50000, 0, 1024);
    MssTestMix(out.data(), MIX_FRAMES);
    DigStreamPause(stream, 1);
    DigStreamPause(stream, 0);
    MssTestMix(out.data(), MIX_FRAMES);
    DigStreamDestroy(stream);
    return 0;
}
