// The model tests' fixture: a fresh application folder with its own log, lists attached from
// bytes built in the test (closed again at the end), no loader unless a test makes one, and
// the allocation counters and the cached-model count checked to balance at the end.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_model.h"
#include "world/loader.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/world.h"
#include "world/worlddata.h"

class ModelTest : public ::testing::Test {
protected:
    std::string dir;
    std::vector<ModelRefList *> lists;
    TcpControl *loaderBefore = nullptr;
    int32_t asyncBefore = 0, slotsBefore = 0, allocs = 0, frees = 0, cached = 0;
    size_t logMark = 0;

    virtual const char *Tag() const { return "models"; }
    void SetUp() override
    {
        dir = TestTempDir(Tag()) + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        loaderBefore = SimTcpControl;
        SimTcpControl = nullptr;
        asyncBefore = SceneryStreamingOn[1];
        SceneryStreamingOn[1] = 0;
        slotsBefore = g_simConfig.simMaxNumThreadCommands;
        g_simConfig.simMaxNumThreadCommands = 16;  // the loaders tests make
        SimClock.elapsedMs = 0;
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
        cached = ModelLibCounters.objectsCached.load();
    }
    void TearDown() override
    {
        for (ModelRefList *&l : lists) {
            DeAllocObjects(l);
            ModelRefListClose(&l);
        }
        DeAllocObjects(GenericModelList);
        DeAllocLibTables();
        EXPECT_EQ(ModelLibCounters.objectsCached.load(), cached) << "every model loaded was freed";
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        SimTcpControl = loaderBefore;
        SceneryStreamingOn[1] = asyncBefore;
        g_simConfig.simMaxNumThreadCommands = slotsBefore;
        AppPathSet("");
        SimLogSetOutputs(0);
    }

    void Put(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(dir + name).parent_path());
        ASSERT_TRUE(TestWriteFile(dir + name, std::string(bytes.begin(), bytes.end())));
    }
    // The log written since the last call.
    std::string NewLog()
    {
        std::string log = TestReadFile(dir + "debug.txt");
        std::string fresh = log.substr(logMark < log.size() ? logMark : log.size());
        logMark = log.size();
        return fresh;
    }
    // A list attached from these bytes, as a region's load would attach its file.
    ModelRefList *Attach(const std::vector<uint8_t> &bytes, const char *name = "test.MRF")
    {
        uint8_t *image = static_cast<uint8_t *>(MemAlloc(bytes.size() + 16));
        std::memcpy(image, bytes.data(), bytes.size());
        ModelRefList *l = ModelRefListAttach(image, (int32_t)bytes.size(), name);
        if (l) lists.push_back(l);
        return l;
    }
    // A model of `size` bytes (96 or more), each the marker but for the words that make it a
    // sound block for the load's check (two empty LOD tables, no further tables), so a test can
    // tell models apart by their first and last bytes.
    static std::vector<uint8_t> Marked(uint8_t marker, size_t size = 96)
    {
        std::vector<uint8_t> b(size < 96 ? 96 : size, marker);
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; i++) b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
        };
        put(0x0C, 0x58);
        put(0x10, 0x58);
        put(0x20, 0);
        for (size_t w = 0x44; w < 0x50; w += 4) put(w, 0);
        put(0x58, 0xFFFFFFFFu);
        return b;
    }
};

// The game tree's model library and its "GEN.MRF", as a flight reads them, for tests that create
// the sample missions' objects with their real models and control data.
class GameTreeModelTest : public ModelTest {
protected:
    ModelRefList *savedGen = nullptr;

    void SetUp() override
    {
        // A test that ran without the library left the default box in the list's entries.
        DeAllocObjects(GenericModelList);
        ModelTest::SetUp();
        AppPathSet(ZR4_GAME_DIR "/");
        ASSERT_EQ(LoadLibTables(), 0);
        std::string gen = TestReadFile(ZR4_GAME_DIR "/simdata/GEN.MRF");
        savedGen = WorldDataFiles.genModelList;
        WorldDataFiles.genModelList = Attach({gen.begin(), gen.end()}, "GEN.MRF");
        ASSERT_NE(WorldDataFiles.genModelList, nullptr);
    }
    void TearDown() override
    {
        WorldDataFiles.genModelList = savedGen;
        ModelTest::TearDown();
    }
};
