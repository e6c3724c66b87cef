// The shared digit buffer and the decimal and packed-decimal conversions that the cockpit
// screens, the 2D number output and the editors use. Owns DigitBuffer, DigitValue and
// BcdValue: single instances for the main thread.
#pragma once
#include <cstdint>

// Bytes 0..9: the ten decimal digits (numbers 0..9) of a 32-bit value, 10^9 digit first;
// bytes 10 and 11 spare.
extern uint8_t DigitBuffer[12];
extern int32_t DigitValue;
// Eight packed-decimal digits, the most significant in the high nibble.
extern uint32_t BcdValue;
extern const uint32_t PowersOfTen[10];

void DigitBufferClear(void);
// DigitValue = value; DigitBuffer = its ten decimal digits, the value taken as unsigned.
void NumberToDigits(uint32_t value);
// DigitValue = the sum of DigitBuffer byte i x 10^(9 - i) (wrapping in 32 bits).
void DigitsToNumber(void);
// BcdValue = value (0 .. 99,999,999) in packed decimal; larger values overflow the top
// nibble, negative ones give 0.
void NumberToBcd(int32_t value);
void NumberToBcdC(int32_t value);
// DigitValue = the number of BcdValue's eight digits.
void BcdToNumber(void);
