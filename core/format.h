// Small text and number helpers: appending and replacing extensions in bounded buffers, the
// fixed-width hexadecimal, decimal, fixed-point and integer texts of the trace lines, panels
// and screens, RGB 565 packing, the PCX palette reader and the byte sum. Owns the keep-zeros
// byte of the 2D text output.
#pragma once
#include <cstddef>
#include <cstdint>

// 1: leading zeros of the next number drawn by the 2D text output stay. FormatInt sets it;
// the 2D text output reads it and clears it after every text.
extern uint8_t TextKeepZeros;

// Appends tail to the text in a buffer of textSize bytes; returns the new terminator. A tail
// that does not fit is cut and counts an internal error.
char *StrAppend(char *text, size_t textSize, const char *tail);
// Cuts the name at its last "." (anywhere in the text) and appends the extension, which
// carries its own dot; bounded like StrAppend. Returns the new terminator.
char *ReplaceExtension(char *name, size_t nameSize, const char *extension);

// The lowest `digits` (1..8) hexadecimal digits, upper case, no terminator. Without keep
// zeros leading zeros are skipped but the last digit is always written. Returns the pointer
// behind the last character; other digit counts write nothing and count an internal error.
char *FormatHex(char *out, uint32_t value, int digits, int keepZeros);
// FormatHex, then a blank and a terminator; returns the terminator.
char *FormatHexSpace(char *out, uint32_t value, int digits, int keepZeros);
// `digits` (1..20) digits right-aligned at out + 1 .. out + digits (out itself untouched),
// digits beyond the eighth "0"; without keep zeros up to digits - 1 leading "0"s become
// blanks. No terminator.
void FormatHexRight(char *out, uint32_t value, int digits, int keepZeros);
// value through packed decimal (NumberToBcd), written like FormatHex with `digits` (1..8)
// decimal digits, then a terminator; returns the terminator.
char *FormatDecimal(char *out, int32_t value, int digits, int keepZeros);
// value as "%13.10f" cut after `decimals` (0..10) digits behind the point, rounded up when the
// first dropped digit is 5 or more (the round-up carries: 2.996 with 2 gives " 3.00"); with 0
// decimals the text keeps its point and is not rounded. Written into out (outSize bytes, cut
// to fit); returns the length written.
int FormatFloat(char *out, size_t outSize, float value, int decimals);
// The rightmost `width` (1..12) characters of "%12d" and a terminator (out holds width + 1
// bytes); returns width. Zero fill 1 turns the padding blanks into "0" (not before a minus
// sign) and sets TextKeepZeros to 1; any other value sets it to 0.
int FormatInt(char *out, int32_t value, int width, int zeroFill);

// Components 0..1, scaled, rounded to nearest (halves to even) and limited to 0..31/63/31.
uint32_t PackRgb565(float red, float green, float blue);
// 256 triples (red, green, blue) to 256 entries (blue, green, red, fourth byte kept).
void PaletteRgbToBgrx(const uint8_t *src, uint8_t *dst);
// Reads the 768-byte palette at the end of a PCX file into dst (256 triples). With a null dst
// it only tests that the file opens. 0, or 1 with "ERROR: Can't read %s for palette\n" when
// the file cannot be opened or carries no palette (too short, or no 0x0C marker before it).
int PaletteReadPcx(const char *name, uint8_t *dst);
// The sum of count bytes taken as signed 8-bit values.
int32_t ByteSum(const void *bytes, int32_t count);
