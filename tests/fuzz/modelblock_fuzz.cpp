// Fuzz target: a model block as the model library hands it on after a load (a single model
// file's bytes after its 32-byte header): the block check, and for a block that passes it
// the rear extent and, for every level of both LOD tables, the part animation and the display
// list over untransformed vertices with the drivers' no-op set.
// World inputs: simdata/models/*.BIN
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/drvvect.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    constexpr size_t kFileHeader = 32;
    if (size > kFileHeader) {
        data += kFileHeader;
        size -= kFileHeader;
    }
    if (size > 0x7FFFFFF) return 0;
    std::vector<uint8_t> block(data, data + size);
    if (ModelBlockCheck(block.data(), (int32_t)block.size()) != 0) return 0;
    ModelExtentCompute(block.data(), (int32_t)block.size(), 0x120000);
    g_driverVect = g_driverNoopSet;
    ModelDrawContextRec &m = g_modelDraw;
    m = ModelDrawContextRec{};
    m.model = block.data();
    auto rd = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, block.data() + at, 4);
        return v;
    };
    for (int32_t table : {(int32_t)MODEL_HDR_LOD_A, (int32_t)MODEL_HDR_LOD_B}) {
        for (uint32_t e = rd(table);; e += MODEL_LOD_BYTES) {
            const int32_t distance = (int32_t)rd(e);
            if (distance == MODEL_LOD_END) break;
            m.vertexBlock = block.data() + rd(e + MODEL_LOD_VERTICES);
            for (uint8_t own : {0, 1}) {
                m.drawnFromObject = own;
                ModelPartAnimate(block.data() + e);
                ModelMeshDraw(block.data() + rd(e + MODEL_LOD_NODES));
            }
            if (distance < 0) break;
        }
    }
    return 0;
}
