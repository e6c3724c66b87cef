// Counted, logged allocations: size rounding, the log lines, null frees and the counters
// under two threads.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <thread>

#include "core/debuglog.h"
#include "core/memory.h"
#include "tests/support/test_support.h"

// Exercises the counted allocator through what it leaves behind: two global counters, the text of
// the log file and the guard bytes around a block. The fixture starts the log in a temporary
// directory before a test body runs, and the tests read debug.txt back to compare lines. The
// counters run on from test to test, so checks compare them with a value taken beforehand, not
// with fixed numbers.
class MemoryTest : public ::testing::Test {
protected:
    std::string dir, file;
    void SetUp() override
    {
        dir = TestTempDir("memory");
        DebugLogStart((dir + "/").c_str());
        file = dir + "/debug.txt";
    }
    void TearDown() override { SimLogSetOutputs(0); }
};

TEST_F(MemoryTest, SizesAreRaisedTo256AndRoundedTo4)
{
    struct Case {
        size_t ask, got;
    } cases[] = {{0, 256}, {255, 256}, {257, 260}, {1024, 1024}};
    for (const Case &c : cases) {
        int32_t before = MemAllocCount.load();
        unsigned char *p = (unsigned char *)MemAlloc(c.ask);
        ASSERT_NE(p, nullptr);
        p[c.got - 1] = 1;  // the whole rounded size is usable (the sanitizer build checks it)
        EXPECT_EQ(MemAllocCount.load(), before + 1);
        // The number logged is the count after this allocation, hence before + 1.
        std::string want = "size = " + std::to_string(c.got) + ", num = " + std::to_string(before + 1);
        EXPECT_NE(TestReadFile(file).find(want), std::string::npos) << want;
        MemFree(p);
    }
}

TEST_F(MemoryTest, LogLinesAndFreeForms)
{
    int32_t frees = MemFreeCount.load();
    char *p = (char *)MemAlloc(10);
    MemFree(p);
    char *q = (char *)MemAlloc(10);
    MemFreeAndNull(&q);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(MemFreeCount.load(), frees + 2);
    // With the two null calls below, this makes the three error lines counted at the end.
    MemFreeAndNull(&q);  // already null: error line, counter unchanged
    MemFree(nullptr);
    MemFreeAndNull((void **)nullptr);
    EXPECT_EQ(MemFreeCount.load(), frees + 2);

    std::string log = TestReadFile(file);
    EXPECT_TRUE(std::regex_search(log, std::regex("Allocated memory: 0x[0-9a-f]{8,}, size = 256, num = \\d+\n")));
    EXPECT_TRUE(std::regex_search(log, std::regex("\nFreeing memory: 0x[0-9a-f]{8,}, num = \\d+\n")));
    EXPECT_TRUE(std::regex_search(log, std::regex("\nFreeing memory & ptr: 0x[0-9a-f]{8,}, num = \\d+\n")));
    size_t n = 0;
    // Stepping at past the start of a hit keeps find from returning the same line for ever.
    for (size_t at = 0; (at = log.find("ERROR: ATTEMPT TO FREE NULL POINTED MEMORY: 0x00000000\n", at)) != std::string::npos; at++)
        n++;
    EXPECT_EQ(n, 3u);
}

TEST_F(MemoryTest, CategoriesFilterAllocAndFreeLines)
{
    SimLogSetCategories(LOG_ALL & ~(LOG_MEMALLOC | LOG_MEMFREE));
    MemFree(MemAlloc(1));
    MemFree(nullptr);  // the error line has its own category
    // Comparing the whole file shows that the allocate and free pair above wrote nothing.
    EXPECT_EQ(TestReadFile(file), "ERROR: ATTEMPT TO FREE NULL POINTED MEMORY: 0x00000000\n");
}

TEST_F(MemoryTest, RefusedAllocationIsCountedAndLoggedWithNull)
{
    int32_t before = MemAllocCount.load();
    // Rounding this up to a multiple of 4 in plain size_t arithmetic would wrap to 0 and pass for
    // a small request.
    void *p = MemAlloc(SIZE_MAX - 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(MemAllocCount.load(), before + 1);
    EXPECT_NE(TestReadFile(file).find("Allocated memory: 0x00000000, size = "), std::string::npos);
}

TEST_F(MemoryTest, CountsBalanceAcrossTwoThreads)
{
    SimLogSetOutputs(0);  // keep the run quick; the counters do not depend on the log
    int32_t allocs = MemAllocCount.load(), frees = MemFreeCount.load();
    const int kEach = 20000;
    auto work = [] {
        for (int i = 0; i < kEach; i++) {
            // Sizes run from 0 to 699, on both sides of the 256-byte minimum.
            void *p = MemAlloc((size_t)(i % 700));
            MemFreeAndNull(&p);
        }
    };
    std::thread loader(work);
    work();
    // The counters are read only after the join, when both threads have finished their 20000
    // rounds.
    loader.join();
    EXPECT_EQ(MemAllocCount.load() - allocs, 2 * kEach);
    EXPECT_EQ(MemFreeCount.load() - frees, 2 * kEach);
}

TEST_F(MemoryTest, HeapCheckFindsAnOverwrittenGuardWord)
{
    EXPECT_EQ(MemHeapCheck(), 0);
    // 300 is above 256 and already a multiple of 4, so no padding lies between the block and its
    // tail guard.
    unsigned char *a = (unsigned char *)MemAlloc(300);
    unsigned char *b = (unsigned char *)MemAlloc(256);
    ASSERT_TRUE(a && b);
    std::memset(a, 0xAB, 300);  // the whole block may be written
    EXPECT_EQ(MemHeapCheck(), 0);
    unsigned char saved = a[300];
    // Flipping all eight bits changes the byte whatever value the guard holds.
    a[300] = saved ^ 0xFF;  // one byte past the end: the tail guard
    EXPECT_EQ(MemHeapCheck(), -1);
    a[300] = saved;
    EXPECT_EQ(MemHeapCheck(), 0);
    unsigned char before = b[-1];
    b[-1] = before ^ 0xFF;  // one byte before the start: the head guard
    EXPECT_EQ(MemHeapCheck(), -1);
    b[-1] = before;
    MemFree(a);
    MemFree(b);
    EXPECT_EQ(MemHeapCheck(), 0);
}
