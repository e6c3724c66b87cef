// Fuzz target of the Dig layer's sample opens: the bytes as a WAV file loaded into a sample
// descriptor and played once, then played by name through a buffer slot of the smallest size
// the sound manager reserves, looping; both mixed for a while by the digital-audio stand-in.
// Seeds: fuzzseeds takes the shortest waves of the sample world's sound pack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pldig.h"
#include "shim/mss/mss_testctl.h"
#include "tests/fuzz/fuzz_support.h"

enum { MIX_FRAMES = 4096, SLOT_BYTES = 51200 };

static void Mix(void)
{
    static std::vector<int16_t> out(2 * MIX_FRAMES);
    MssTestMix(out.data(), MIX_FRAMES);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), MssTestSetManual(1), DigStart(22050, 16, 2), true);
    (void)started;
    std::string path = FuzzWriteFile("XSOUND.WAV", data, size);

    DigSample sample;
    if (DigWavLoad(&sample, nullptr, path.c_str()) == 0) {
        int handle = DigSamplePlay(&sample, 1, 65535, 0, 1024);
        Mix();
        if (handle >= 0)
            DigSampleEnd(handle);
        DigSampleFree(&sample);
    }

    DigBufferInit(1);
    DigBufferAlloc(0, SLOT_BYTES);
    int handle = DigPlayFile(nullptr, path.c_str(), 0, 40000, -20000, 1536);
    Mix();
    if (handle >= 0)
        DigSampleEnd(handle);
    DigBufferDone();
    return 0;
}
