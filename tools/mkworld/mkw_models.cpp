// Sample-world model files: the generic library "simdata\ZR3X06.DAT" (a model for every entry
// of the built-in list, deleted and shared entries included, so none falls back to the single
// file folder), "simdata\GEN.MRF" with its ".BIN" files, and a model list beside the elevation
// file of each airfield's region naming the airfield buildings' ".BIN" files.
#include "tools/mkworld/mkw_models.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "tools/mkworld/mkw_airfields.h"
#include "tools/mkworld/mkw_modelshapes.h"
#include "tools/mkworld/mkw_runways.h"
#include "tools/mkworld/mkw_stores.h"
#include "tools/mkworld/mkw_terrain.h"
#include "tools/mkworld/mkworld.h"
#include "world/modelrefdata.h"

std::vector<uint8_t> MkwModelLibraryFile(void)
{
    std::vector<std::vector<uint8_t>> models;
    for (int32_t i = 0; i < MODEL_GENERIC_ENTRIES; i++) models.push_back(MkwModelBytes(MkwGenericModel(i)));
    return MkwModelLibrary(models);
}

std::vector<std::pair<int32_t, int32_t>> MkwAirfieldRegions(void)
{
    std::set<std::pair<int32_t, int32_t>> regions;
    for (const MkwAirfield &a : MkwAirfields) {
        double lat = (a.end1.lat + a.end2.lat) / 2, lon = (a.end1.lon + a.end2.lon) / 2;
        regions.insert({(int32_t)std::floor((lon + 360.0) * 2), (int32_t)std::floor((lat + 90.0) * 2)});
    }
    // The other fields' regions, where their hangars stand.
    for (const MkwField &f : MkwFields()) {
        const int32_t x = (int32_t)std::floor(((f.lon0 + f.lon1) / 2 + 360.0) * 2), z = (int32_t)std::floor(((f.lat0 + f.lat1) / 2 + 90.0) * 2);
        if (MkwInsideArea(x, z)) regions.insert({x, z});
    }
    return {regions.begin(), regions.end()};
}

std::string MkwRegionModelListName(int32_t x, int32_t z)
{
    std::string name = MkwElpName(x, z);
    return name.substr(0, name.size() - 3) + "MRF";
}

// A list's file names use '\'; the tree's files '/'.
static std::string TreeName(std::string file)
{
    std::replace(file.begin(), file.end(), '\\', '/');
    return file;
}

static int WriteSingles(const std::string &root, const std::vector<MkwSingleModel> &models,
                        std::vector<MkwRefEntry> &entries)
{
    int failed = 0;
    for (const MkwSingleModel &m : models) {
        failed |= MkwWriteFile(root, TreeName(m.entry.file), MkwModelFile(MkwModelBytes(m.model)));
        entries.push_back(m.entry);
    }
    return failed;
}

int MkwWriteModels(const std::string &root)
{
    int failed = MkwWriteFile(root, "simdata/ZR3X06.DAT", MkwModelLibraryFile());
    std::vector<MkwRefEntry> gen, buildings;
    failed |= WriteSingles(root, MkwGenListModels(), gen);
    failed |= WriteSingles(root, MkwStoreModels(), gen);
    failed |= MkwWriteFile(root, "simdata/GEN.MRF", MkwModelRefList(0, gen));
    failed |= WriteSingles(root, MkwBuildingModels(), buildings);
    for (const auto &[x, z] : MkwAirfieldRegions())
        failed |= MkwWriteFile(root, MkwRegionModelListName(x, z), MkwModelRefList(0, buildings));
    return failed ? -1 : 0;
}

MKW_WRITER("models", MkwWriteModels);
