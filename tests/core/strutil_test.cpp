// Memory fills, copies and compares and the bounded short-text copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/debuglog.h"
#include "core/strutil.h"

TEST(StrUtil, ArgumentOrdersCountBeforeValueSourceBeforeDestination)
{
    unsigned char buf[8];
    memset(buf, 0xEE, sizeof buf);
    MemFillBytes(buf, 3, 0x1241);  // only the low byte is written
    EXPECT_EQ(std::string((char *)buf, 4), std::string("AAA\xEE"));

    const char src[] = "xyz";
    char dst[4] = {0, 0, 0, 0};
    MemCopyBytes(src, dst, 3);
    EXPECT_STREQ(dst, "xyz");
    MemFillBytes(buf, 0, 0);
    MemFillBytes(buf, -5, 0);  // nothing written
    EXPECT_EQ(buf[0], 'A');
}

TEST(StrUtil, NegativeCopyCountsAnInternalError)
{
    char src[4] = "abc", dst[4] = "---";
    uint32_t before = DebugInternalErrors();
    MemCopyBytes(src, dst, -1);
    EXPECT_EQ(DebugInternalErrors(), before + 1);
    EXPECT_STREQ(dst, "---");
    MemCopyDwords(src, dst, -1);
    EXPECT_EQ(DebugInternalErrors(), before + 2);
    EXPECT_STREQ(dst, "---");
}

TEST(StrUtil, DwordFillWritesWholeWordsOnly)
{
    uint8_t buf[12];
    memset(buf, 0, sizeof buf);
    MemFillDwords(buf + 1, 7, 0x11223344);  // unaligned start, 7 bytes: one word
    const uint8_t want[12] = {0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(buf, want, sizeof buf), 0);
}

TEST(StrUtil, OverlappingCopiesKeepTheirDirection)
{
    // Upward copy into its own tail repeats the start, as a string copy does.
    char a[9] = "ab------";
    MemCopyBytes(a, a + 2, 6);
    EXPECT_STREQ(a, "abababab");
    uint32_t w[4] = {7, 0, 0, 0};
    MemCopyDwords(w, w + 1, 3);
    EXPECT_EQ(w[3], 7u);
    // Backward copy to a destination above the source shifts the text intact.
    char b[9] = "abcdef..";
    MemMoveBackward(b, b + 2, 6);
    EXPECT_STREQ(b, "ababcdef");
    // Non-overlapping copies are plain copies.
    char c[4] = "123", d[4] = "";
    MemMoveBackward(c, d, 4);
    EXPECT_STREQ(d, "123");
}

TEST(StrUtil, StrCopyNStopsAtTerminatorReturnOrDestinationSize)
{
    struct Case {
        const char *src;
        int32_t size;
        const char *want;
    } cases[] = {
        {"AB\rCD", 10, "AB"},  // a carriage return ends the copy
        {"AB", 10, "AB"},
        {"ABCDEF", 4, "ABC"},  // the size holds the terminator
        {"ABC", 1, ""},
        {"\rABC", 10, ""},
    };
    for (const Case &c : cases) {
        char dst[16];
        memset(dst, '#', sizeof dst);
        char *end = StrCopyN(c.src, dst, c.size);
        EXPECT_STREQ(dst, c.want) << c.src << " size " << c.size;
        EXPECT_EQ(end, dst + strlen(c.want));
        EXPECT_EQ(dst[c.size], '#') << "wrote past the destination size";
    }
    char dst[4] = "###";
    EXPECT_EQ(StrCopyN("AB", dst, 0), dst);
    EXPECT_EQ(StrCopyN("AB", dst, -3), dst);
    EXPECT_STREQ(dst, "###");
}

TEST(StrUtil, UnterminatedCopyFillsTheWholeDestination)
{
    char dst[6] = "#####";
    char *end = StrCopyNUnterminated("ABCDEFG", dst, 3);
    EXPECT_EQ(end, dst + 3);
    EXPECT_STREQ(dst, "ABC##");
    end = StrCopyNUnterminated("X\r", dst, 5);
    EXPECT_EQ(end, dst + 1);
    EXPECT_STREQ(dst, "XBC##");
    EXPECT_EQ(StrCopyNUnterminated("Q", dst, 0), dst);
    EXPECT_EQ(dst[0], 'X');
}

TEST(StrUtil, LengthAndEquality)
{
    EXPECT_EQ(StrLength(""), 0);
    EXPECT_EQ(StrLength("abc"), 3);
    const char a[] = "same-text1", b[] = "same-text2";
    EXPECT_EQ(MemEqual(a, b, 10), 0);  // differ only in the last byte
    EXPECT_EQ(MemEqual(a, b, 9), 1);
    EXPECT_EQ(MemEqual(a, "zzz", 0), 1);
}
