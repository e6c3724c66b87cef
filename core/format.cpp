// Small text, number and colour helpers shared across the subsystems. They write into
// caller-owned buffers and never allocate.
#include "core/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/debuglog.h"
#include "core/digits.h"
#include "core/fileutil.h"

uint8_t TextKeepZeros;

char *StrAppend(char *text, size_t textSize, const char *tail)
{
    if (!text || textSize == 0) {
        DebugTrap();
        return text;
    }
    size_t len = strnlen(text, textSize);
    if (len == textSize) {  // not terminated inside its buffer
        DebugTrap();
        text[textSize - 1] = 0;
        return text + textSize - 1;
    }
    size_t add = tail ? strlen(tail) : 0;
    if (len + add + 1 > textSize) {
        add = textSize - 1 - len;
        DebugTrap();
    }
    if (add)
        memcpy(text + len, tail, add);
    text[len + add] = 0;
    return text + len + add;
}

char *ReplaceExtension(char *name, size_t nameSize, const char *extension)
{
    if (!name || nameSize == 0) {
        DebugTrap();
        return name;
    }
    size_t len = strnlen(name, nameSize);
    for (size_t i = len; i-- > 0;) {
        if (name[i] == '.') {
            name[i] = 0;
            break;
        }
    }
    return StrAppend(name, nameSize, extension);
}

static const char kHexDigits[] = "0123456789ABCDEF";

char *FormatHex(char *out, uint32_t value, int digits, int keepZeros)
{
    if (digits < 1 || digits > 8) {
        DebugTrap();
        return out;
    }
    bool started = keepZeros != 0;
    for (int i = digits - 1; i >= 0; i--) {
        uint32_t d = (value >> (4 * i)) & 0xF;
        if (d || i == 0)
            started = true;
        if (started)
            *out++ = kHexDigits[d];
    }
    return out;
}

char *FormatHexSpace(char *out, uint32_t value, int digits, int keepZeros)
{
    char *p = FormatHex(out, value, digits, keepZeros);
    *p++ = ' ';
    *p = 0;
    return p;
}

void FormatHexRight(char *out, uint32_t value, int digits, int keepZeros)
{
    if (digits < 1 || digits > 20) {
        DebugTrap();
        return;
    }
    for (int k = 0; k < digits; k++) {  // k = 0 is the lowest digit, at out + digits
        uint32_t d = k < 8 ? (value >> (4 * k)) & 0xF : 0;
        out[digits - k] = kHexDigits[d];
    }
    if (!keepZeros)
        for (int i = 1; i < digits && out[i] == '0'; i++)
            out[i] = ' ';
}

char *FormatDecimal(char *out, int32_t value, int digits, int keepZeros)
{
    NumberToBcd(value);
    char *p = FormatHex(out, BcdValue, digits, keepZeros);
    *p = 0;
    return p;
}

int FormatFloat(char *out, size_t outSize, float value, int decimals)
{
    if (!out || outSize == 0)
        return 0;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 10)
        decimals = 10;
    // "%13.10f" of any float fits: at most 39 integer digits, a sign, a point and 10 decimals;
    // one spare byte in front takes a carry out of the leading digit.
    char text[80];
    char *t = text + 1;
    text[0] = ' ';
    snprintf(t, sizeof text - 1, "%13.10f", (double)value);
    char *point = strchr(t, '.');
    if (!point) {  // inf or nan: nothing to cut
        snprintf(out, outSize, "%s", t);
        return (int)strlen(out);
    }
    char *cut = point + decimals + 1;
    if (decimals > 0 && *cut >= '5') {
        // Round up and carry through nines; a carry out of the leading digit takes the blank
        // before it (or before the minus sign, which then moves one place left).
        char *q = cut - 1;
        for (;;) {
            if (*q == '.') {
                q--;
                continue;
            }
            if (*q >= '0' && *q <= '8') {
                (*q)++;
                break;
            }
            if (*q == '9') {
                *q = '0';
                q--;
                continue;
            }
            if (*q == '-') {
                q[-1] = '-';  // q - 1 is a blank: the spare byte at the least
                *q = '1';
                if (q - 1 < t)
                    t = q - 1;
            } else {  // the blank before the leading digit
                *q = '1';
                if (q < t)
                    t = q;
            }
            break;
        }
    }
    *cut = 0;
    snprintf(out, outSize, "%s", t);
    return (int)strlen(out);
}

int FormatInt(char *out, int32_t value, int width, int zeroFill)
{
    if (width < 1)
        width = 1;
    if (width > 12)
        width = 12;
    char text[16];
    snprintf(text, sizeof text, "%12d", value);
    size_t len = strlen(text);  // 12 for every 32-bit value
    memcpy(out, text + len - (size_t)width, (size_t)width + 1);
    TextKeepZeros = zeroFill == 1 ? 1 : 0;
    if (zeroFill == 1) {
        int first = 0;
        while (first < width && !(out[first] >= '0' && out[first] <= '9'))
            first++;
        if (first > 0 && first < width && out[first - 1] != '-')
            for (int i = first - 1; i >= 0; i--)
                out[i] = '0';
    }
    return width;
}

static uint32_t PackComponent(float v, float scale, uint32_t max)
{
    float s = v * scale;
    if (!(s > 0.0f))  // negative, zero or not a number
        return 0;
    if (s >= (float)max)
        return max;
    return (uint32_t)std::nearbyint(s);
}

uint32_t PackRgb565(float red, float green, float blue)
{
    return PackComponent(red, 32.0f, 31) << 11 | PackComponent(green, 64.0f, 63) << 5 |
           PackComponent(blue, 32.0f, 31);
}

void PaletteRgbToBgrx(const uint8_t *src, uint8_t *dst)
{
    for (int i = 0; i < 256; i++) {
        dst[4 * i + 0] = src[3 * i + 2];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + 0];
    }
}

int PaletteReadPcx(const char *name, uint8_t *dst)
{
    int fd = FileOpenRead(name);
    if (fd < 0) {
        SimLog(LOG_CONFIG, "ERROR: Can't read %s for palette\n", name ? name : "");
        return 1;
    }
    bool ok = true;
    if (dst) {
        // The palette is the last 768 bytes, announced by the marker byte 0x0C before them.
        uint8_t block[769];
        int32_t len = FileLength(fd);
        ok = len >= (int32_t)sizeof block && FileSeekEnd(fd, -(int32_t)sizeof block) >= 0 &&
             FileRead(fd, block, (int32_t)sizeof block) == (int32_t)sizeof block && block[0] == 0x0C;
        if (ok)
            memcpy(dst, block + 1, 768);
    }
    FileClose(fd);
    if (!ok) {
        SimLog(LOG_CONFIG, "ERROR: Can't read %s for palette\n", name);
        return 1;
    }
    return 0;
}

int32_t ByteSum(const void *bytes, int32_t count)
{
    const int8_t *b = static_cast<const int8_t *>(bytes);
    uint32_t sum = 0;  // wraps like the 32-bit register sum
    for (int32_t i = 0; i < count; i++)
        sum += (uint32_t)(int32_t)b[i];
    return (int32_t)sum;
}
