// Decimal digits and packed decimal through one shared buffer and two shared value words.
#include "core/digits.h"

#include <cstring>

uint8_t DigitBuffer[12];
int32_t DigitValue;
uint32_t BcdValue;
const uint32_t PowersOfTen[10] = {1000000000u, 100000000u, 10000000u, 1000000u, 100000u,
                                  10000u,      1000u,      100u,      10u,      1u};

void DigitBufferClear(void) { memset(DigitBuffer, 0, sizeof DigitBuffer); }

void NumberToDigits(uint32_t value)
{
    DigitValue = (int32_t)value;
    uint32_t rest = value;
    for (int i = 0; i < 10; i++) {
        DigitBuffer[i] = (uint8_t)(rest / PowersOfTen[i]);
        rest %= PowersOfTen[i];
    }
}

void DigitsToNumber(void)
{
    uint32_t sum = 0;
    for (int i = 0; i < 10; i++)
        sum += (uint32_t)DigitBuffer[i] * PowersOfTen[i];
    DigitValue = (int32_t)sum;
}

void NumberToBcd(int32_t value)
{
    // Repeated subtraction from 10^7 down, the remainder compared as signed: the count of the
    // top digit may exceed 9 and then spills into bits above the nibble (wrapping at 2^32).
    uint32_t bcd = 0;
    int32_t rest = value;
    for (int i = 0; i < 8; i++) {
        const int32_t p = (int32_t)PowersOfTen[i + 2];
        const int shift = 4 * (7 - i);
        uint32_t count = 0;
        if (rest >= p) {
            count = (uint32_t)(rest / p);
            rest -= (int32_t)count * p;
        }
        bcd += count << shift;
    }
    BcdValue = bcd;
}

void NumberToBcdC(int32_t value) { NumberToBcd(value); }

void BcdToNumber(void)
{
    uint32_t sum = 0;
    for (int i = 0; i < 8; i++) {
        const uint32_t nibble = (BcdValue >> (4 * (7 - i))) & 0xF;
        sum += nibble * PowersOfTen[i + 2];
    }
    DigitValue = (int32_t)sum;
}
