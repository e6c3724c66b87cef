// Fuzz target: the simulation's posing of a model's first level from part records, over the
// bytes of a model file after its 32-byte header, unchecked by the model library's block
// check: the pose must refuse or pose without leaving the block. The part values are taken
// from the bytes too, so hidden, rotated, translated and scaled parts all occur.
// World inputs: simdata/models/*.BIN
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/modelformat.h"
#include "sim/mobj.h"
#include "sim/partanim.h"
#include "sim/parts.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    constexpr size_t kFileHeader = 32;
    if (size > kFileHeader) {
        data += kFileHeader;
        size -= kFileHeader;
    }
    if (size < MODEL_HDR_LOD_A + 4 || size > 0x7FFFFFF) return 0;
    std::vector<uint8_t> block(data, data + size);
    PartRecord parts[70];
    for (int k = 0; k < 70; k++) {
        parts[k] = PartRecord{};
        parts[k].angle = (int16_t)(block[(size_t)k * 7 % size] << 8 | block[(size_t)k * 13 % size]);
    }
    uint32_t lod;
    std::memcpy(&lod, block.data() + MODEL_HDR_LOD_A, 4);
    ModelPartsPoseLevel(block.data(), (int32_t)block.size(), (int32_t)lod, parts);
    return 0;
}
