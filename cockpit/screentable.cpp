// The built-in screen scripts: finds a screen's script through the offset table, a text line
// of a script, the named value fields, and a screen's text as the flow's tests read it. The
// block itself is generated from cockpit/screenscripts.txt; every walk here stays inside it.
#include "cockpit/screentable.h"

#include <string>

ScreenScriptRef ScreenBuiltinScript(int number)
{
    if (number < 1 || number > SCREEN_BUILTIN_COUNT) return {nullptr, nullptr};
    int at = 2 * (number - 1);
    int offset = ScreenBuiltinBlock[at] | ScreenBuiltinBlock[at + 1] << 8;
    if (offset == 0 || offset >= ScreenBuiltinBlockBytes) return {nullptr, nullptr};
    return {ScreenBuiltinBlock + offset, ScreenBuiltinBlock + ScreenBuiltinBlockBytes};
}

// The byte after the next CR LF from p (or the end).
static const uint8_t *NextLine(const uint8_t *p, const uint8_t *end)
{
    while (p < end && *p != '\r') ++p;
    if (p < end) ++p;
    if (p < end && *p == '\n') ++p;
    return p;
}

// The first text line of a script: past its box lines and its header.
static const uint8_t *FirstTextLine(const uint8_t *p, const uint8_t *end)
{
    while (p < end && (*p == 'B' || *p == 'W')) p = NextLine(p, end);
    if (p < end && *p >= '0' && *p <= '9') p = NextLine(p, end);
    return p;
}

char *ScreenBuiltinLine(int number, int index, int *length)
{
    ScreenScriptRef s = ScreenBuiltinScript(number);
    if (!s.start || index < 0) return nullptr;
    const uint8_t *p = FirstTextLine(s.start, s.end);
    for (int i = 0; i < index && p < s.end && *p != 0xFF; ++i) p = NextLine(p, s.end);
    if (p >= s.end || *p == 0xFF) return nullptr;
    const uint8_t *q = p;
    while (q < s.end && *q != '\r' && *q != 0xFF) ++q;
    if (length) *length = (int)(q - p);
    return (char *)ScreenBuiltinBlock + (p - ScreenBuiltinBlock);
}

const char *ScreenBuiltinText(uint16_t id)
{
    static std::string text;
    if (id & 0x0C00) return nullptr;  // library screens
    int number = id & 0x3FF;
    if (!ScreenBuiltinScript(number).start) return nullptr;
    text.clear();
    int length = 0;
    for (int i = 0;; ++i) {
        const char *line = ScreenBuiltinLine(number, i, &length);
        if (!line) break;
        if (i > 0) text += '\n';
        if (length > 5) text.append(line + 5, (size_t)(length - 5));
    }
    return text.c_str();
}

char *ScreenFieldText(ScreenFieldId id, int *length)
{
    ScreenFieldRec f = ScreenFieldLocate(id);
    if (f.offset < 0 || f.offset + f.length > ScreenBuiltinBlockBytes) return nullptr;
    if (length) *length = f.length;
    return (char *)ScreenBuiltinBlock + f.offset;
}

static char *StatsLine(int line)
{
    char *p = ScreenBuiltinLine(14, line + 2);  // behind the title and an empty line
    return p ? p + 5 : nullptr;
}
char *const WeaponStatsLines[WEAPON_STATS_LINES] = {
    StatsLine(0), StatsLine(1), StatsLine(2), StatsLine(3),
    StatsLine(4), StatsLine(5), StatsLine(6), StatsLine(7),
};
