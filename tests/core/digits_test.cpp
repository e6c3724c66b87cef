// The shared digit buffer and the decimal and packed-decimal conversions.
#include <gtest/gtest.h>

#include "core/digits.h"

// Checks number conversions that pass their results through globals: NumberToDigits fills
// DigitBuffer and DigitValue, DigitsToNumber turns the buffer back into DigitValue, and the
// packed-decimal pair works through BcdValue. A stale global could look like a right answer, so
// the tests overwrite it where that matters.
TEST(Digits, NumberToDigitsAndBack)
{
    struct Case {
        uint32_t value;
        uint8_t digits[10];
    } cases[] = {
        {1234, {0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
        {4294967295u, {4, 2, 9, 4, 9, 6, 7, 2, 9, 5}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1000000000u, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        memset(DigitBuffer, 0xAA, sizeof DigitBuffer);
        DigitBufferClear();
        EXPECT_EQ(DigitBuffer[10], 0);
        EXPECT_EQ(DigitBuffer[11], 0);
        NumberToDigits(c.value);
        EXPECT_EQ(DigitValue, (int32_t)c.value);
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(DigitBuffer[i], c.digits[i]) << c.value << " digit " << i;
        // NumberToDigits has already stored the value here, so without this line the way back
        // would pass even if it did nothing.
        DigitValue = 0;
        DigitsToNumber();
        EXPECT_EQ((uint32_t)DigitValue, c.value);
    }
}

TEST(Digits, PackedDecimalBothWays)
{
    struct Case {
        int32_t value;
        uint32_t bcd;
    } cases[] = {
        {12345678, 0x12345678},
        {0, 0},
        {99999999, 0x99999999},
        {7, 0x7},
        {10000000, 0x10000000},
        {123456789, 0xC3456789},  // 10^8 and above overflow the top nibble
        {-5, 0},                  // the signed compare never takes a negative value
    };
    for (const Case &c : cases) {
        // 123456789 holds 12 ten-millions, so the top nibble becomes 0xC and 3456789 follows.
        NumberToBcd(c.value);
        EXPECT_EQ(BcdValue, c.bcd) << c.value;
    }
    for (const Case &c : cases) {
        if (c.value < 0 || c.value > 99999999)
            continue;
        BcdValue = c.bcd;
        BcdToNumber();
        EXPECT_EQ(DigitValue, c.value);
    }
    NumberToBcdC(4321);
    EXPECT_EQ(BcdValue, 0x4321u);
    BcdValue = 0xF;  // a nibble above 9 still adds its value
    BcdToNumber();
    EXPECT_EQ(DigitValue, 15);
}
