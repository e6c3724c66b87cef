// Mission writer: lays a mission description out as the mission data file (the header, the
// script list, the navigation and scenery tables, the scripts, then the texts) with every
// offset resolved, writes its text file, and dumps an image as text through the mission
// subsystem's reader.
#include "tools/mkworld/mkw_mission.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "mission/misnobj.h"
#include "tools/mkworld/mkworld.h"

// The name stays unresolved until every command has a position, so a jump may name a label that
// comes later in the mission.
MkwValue MkwLabel(const std::string &name)
{
    MkwValue v;
    v.kind = MkwValue::LABEL;
    v.name = name;
    return v;
}

// The text travels in the name field. The argument's kind in the opcode table decides whether it
// ends up as an offset or as characters inside the command.
MkwValue MkwText(const std::string &text)
{
    MkwValue v;
    v.kind = MkwValue::TEXT;
    v.name = text;
    return v;
}

// Nothing is validated here: opcode, argument count and ranges are checked by CheckCommand when
// the image is built.
MkwCommand MkwCmd(int16_t opcode, int16_t objectId, std::vector<MkwValue> args, const std::string &label)
{
    MkwCommand c;
    c.opcode = opcode;
    c.objectId = objectId;
    c.args = std::move(args);
    c.label = label;
    return c;
}

// Only the two plain arguments go through the opcode table; the polygons and the stored length are
// written by a separate branch of EmitCommand.
MkwCommand MkwCkBounds(int16_t objectId, uint16_t recordOffset, uint16_t sense,
                       std::vector<std::vector<std::array<int32_t, 2>>> areas, bool storeLength)
{
    MkwCommand c = MkwCmd(OP_CK_BOUNDS, objectId, {recordOffset, sense});
    c.areas = std::move(areas);
    c.storeLength = storeLength;
    return c;
}

// ---- Layout -----------------------------------------------------------------------------------

enum : uint32_t { kHeaderRoom = 0x200 };  // the header and its unnamed bytes

// Writes the low 16 bits, low byte first. The buffer must already reach at + 1, since nothing here
// grows or checks it.
static void Put16At(std::vector<uint8_t> &b, uint32_t at, uint32_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
// Low byte first as well, so -1 becomes four 0xFF bytes, the end mark of several tables.
static void Put32At(std::vector<uint8_t> &b, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

// Both the layout pass and the writing pass advance by this length, so it must match what
// EmitCommand writes. The opcode must have passed CheckCommand, as it indexes the table.
static uint32_t CommandLength(const MkwCommand &c)
{
    if (c.opcode != OP_CK_BOUNDS) return ScriptOpcodeTable[c.opcode].length;
    uint32_t n = CKB_AREAS_AT + 4;  // the list's final -1
    // Each corner is two 32-bit words and each polygon has its own end mark: a box of four corners
    // adds 4 * 8 + 4 = 36 bytes.
    for (const auto &poly : c.areas) n += (uint32_t)poly.size() * 8 + 4;
    return n;
}

// State carried between the two passes of MkwMissionImage: the first fills the labels and texts,
// and only then is b given its size and written.
struct Layout {
    std::vector<uint8_t> b;
    std::map<std::string, uint32_t> labels;
    std::map<std::string, uint32_t> texts;  // text -> offset
    std::vector<std::string> textOrder;     // in order of first use
    std::string error;
};

// Registers a text once, so equal texts share one offset. The 0 stored here is a placeholder until
// the scripts' total length is known; an empty text gets no place at all.
static void UseText(Layout &L, const std::string &t)
{
    if (t.empty() || L.texts.count(t)) return;
    L.texts[t] = 0;
    L.textOrder.push_back(t);
}

// Keeps the first reason only, as later ones may just follow from it. Returning false lets a
// caller pass the failure straight on, while the layout pass ignores it and tests L.error once at
// its end.
static bool Fail(Layout &L, const std::string &why)
{
    if (L.error.empty()) L.error = why;
    return false;
}

// The 32-bit value of an argument once positions and texts are known.
static bool Resolve(Layout &L, const MkwValue &v, uint32_t *out)
{
    switch (v.kind) {
    // The conversion wraps modulo 2^32, so -1 is stored as 0xFFFFFFFF. CheckCommand has already
    // tested the range.
    case MkwValue::NUMBER:
        *out = (uint32_t)v.number;
        return true;
    case MkwValue::LABEL: {
        auto it = L.labels.find(v.name);
        // A missing label can only be detected now, because during the layout pass it might still
        // have been defined by a later command.
        if (it == L.labels.end()) return Fail(L, "unknown label " + v.name);
        *out = it->second;
        return true;
    }
    // An empty text was never registered, so the lookup yields 0, the offset that means no text.
    // It is not in textOrder, so nothing is written for it.
    case MkwValue::TEXT:
        *out = L.texts[v.name];
        return true;
    }
    return false;
}

// Runs in the layout pass before the command's length is taken. Too few arguments are accepted:
// their fields keep the zeros of the fresh buffer.
static bool CheckCommand(Layout &L, const MkwCommand &c, const std::string &where)
{
    // This test must come first, since the next line uses the opcode as a table index.
    if (c.opcode < 1 || c.opcode > SCRIPT_OPCODES) return Fail(L, where + ": unknown opcode " + std::to_string(c.opcode));
    const ScriptOpcodeInfo &info = ScriptOpcodeTable[c.opcode];
    if (c.args.size() > info.argCount) return Fail(L, where + ": too many arguments for " + info.name);
    if (!c.areas.empty() && c.opcode != OP_CK_BOUNDS) return Fail(L, where + ": areas outside CK BOUNDS");
    for (size_t i = 0; i < c.args.size(); i++) {
        const MkwValue &v = c.args[i];
        ScriptArgKind kind = info.args[i].kind;
        // Offsets need 32 bits, but the field need not be declared as a position or text: an
        // object variable's plain value can take a text, as the tower's name does.
        bool wide = kind == SARG_I32 || kind == SARG_U32 || kind == SARG_POSITION || kind == SARG_TEXT;
        if (kind == SARG_CHARS) {
            // The strict limit leaves one byte of the field for the terminating zero.
            if (v.kind != MkwValue::TEXT || v.name.size() >= SCRIPT_SOUND_NAME_CHARS)
                return Fail(L, where + ": a name of at most 127 characters expected");
            continue;
        }
        if (v.kind != MkwValue::NUMBER && !wide) return Fail(L, where + ": a label or text in a 16-bit field");
        // A label or text has no value yet, so there is no range to test.
        if (v.kind != MkwValue::NUMBER) continue;
        int64_t lo = kind == SARG_I16 ? INT16_MIN : kind == SARG_U16 ? 0 : INT32_MIN;
        // The 32-bit kinds accept both signed and unsigned spellings, from INT32_MIN to
        // UINT32_MAX. A type id such as 0xA01C0003 exceeds INT32_MAX yet fits a signed field, with
        // the same bits.
        int64_t hi = kind == SARG_I16 ? INT16_MAX : kind == SARG_U16 ? UINT16_MAX : UINT32_MAX;
        if (v.number < lo || v.number > hi) return Fail(L, where + ": value out of its field");
    }
    return true;
}

// Writes one command at the position the layout pass gave it, into a buffer that is already zeroed
// and large enough.
static bool EmitCommand(Layout &L, const MkwCommand &c, uint32_t at)
{
    const ScriptOpcodeInfo &info = ScriptOpcodeTable[c.opcode];
    Put16At(L.b, at, (uint16_t)c.opcode);
    Put16At(L.b, at + 2, (uint16_t)c.objectId);
    for (size_t i = 0; i < c.args.size(); i++) {
        const ScriptArgLayout &a = info.args[i];
        if (a.kind == SARG_CHARS) {
            // Only the characters are copied; the zeroed buffer supplies the terminator.
            std::memcpy(L.b.data() + at + a.offset, c.args[i].name.data(), c.args[i].name.size());
            continue;
        }
        uint32_t v = 0;
        if (!Resolve(L, c.args[i], &v)) return false;
        if (a.kind == SARG_I16 || a.kind == SARG_U16)
            Put16At(L.b, at + a.offset, v);
        else
            Put32At(L.b, at + a.offset, v);
    }
    if (c.opcode == OP_CK_BOUNDS) {
        uint32_t length = CommandLength(c);
        // A stored 0 changes only this field: the polygons take the same room either way, so the
        // following positions do not move.
        Put32At(L.b, at + CKB_LENGTH_AT, c.storeLength ? length : 0);
        uint32_t p = at + CKB_AREAS_AT;
        for (const auto &poly : c.areas) {
            for (const auto &v : poly) {
                Put32At(L.b, p, (uint32_t)v[0]);
                Put32At(L.b, p + 4, (uint32_t)v[1]);
                p += 8;
            }
            // Closes one polygon. After the last one, the list's own mark follows directly, and
            // two marks in a row are how CommandArgs recognises the end of the list.
            Put32At(L.b, p, (uint32_t)CKB_END);
            p += 4;
        }
        Put32At(L.b, p, (uint32_t)CKB_END);
    }
    return true;
}

// Takes the copy of the header whose table offsets have been laid out, not the one in the
// description. Bytes between the named fields stay zero.
static void EmitHeader(std::vector<uint8_t> &b, const MissionHeader &h)
{
    Put16At(b, MHDR_MISSION_NUMBER, (uint16_t)h.missionNumber);
    Put16At(b, MHDR_START_TIME, h.startTime);
    Put32At(b, MHDR_START_VIEW_MODE, (uint32_t)h.startViewMode);
    Put32At(b, MHDR_START_VIEW_A, (uint32_t)h.startViewA);
    Put32At(b, MHDR_START_VIEW_B, (uint32_t)h.startViewB);
    Put32At(b, MHDR_START_VIEW_ALT, (uint32_t)h.startViewAltitude);
    Put32At(b, MHDR_MISSION_KIND, (uint32_t)h.missionKind);
    Put16At(b, MHDR_CLOUD_LOWER, h.cloudLower);
    Put16At(b, MHDR_CLOUD_UPPER, h.cloudUpper);
    // The special starts are negative and keep their two's complement form: -1 is stored as 0xFFFF
    // and -2 as 0xFFFE.
    Put16At(b, MHDR_PLAYER_START, (uint16_t)h.playerStart);
    Put16At(b, MHDR_HOME_RUNWAY, (uint16_t)h.homeRunway);
    Put16At(b, MHDR_DECK_SPOT, (uint16_t)h.deckSpot);
    Put32At(b, MHDR_START_A, (uint32_t)h.startA);
    Put32At(b, MHDR_START_B, (uint32_t)h.startB);
    Put32At(b, MHDR_START_ALT, (uint32_t)h.startAltitude);
    Put32At(b, MHDR_START_HEADING, (uint32_t)h.startHeading);
    Put32At(b, MHDR_START_SPEED, (uint32_t)h.startSpeed);
    Put32At(b, MHDR_VEHICLE, h.vehicle);
    Put16At(b, MHDR_FUEL, h.fuel);
    for (int i = 0; i < MHDR_STORE_WORDS; i++) Put16At(b, MHDR_STORES + 2 * i, h.stores[i]);
    for (int i = 0; i < MHDR_COUNTERMEASURE_WORDS; i++) Put16At(b, MHDR_COUNTERMEASURES + 2 * i, h.countermeasures[i]);
    Put32At(b, MHDR_SCRIPT_LIST, (uint32_t)h.scriptList);
    Put32At(b, MHDR_NAV_TABLE, (uint32_t)h.navTable);
    Put32At(b, MHDR_SN_TABLE, (uint32_t)h.snTable);
    Put16At(b, MHDR_OPTIONS, h.options);
    Put32At(b, MHDR_NET_OBJECTS, (uint32_t)h.netObjects);
}

// Works in two passes: the first gives every table, command and text its offset and gathers
// errors, the second writes. The output is cleared at entry and stays empty on failure; error may
// be null and is left untouched on success.
bool MkwMissionImage(const MkwMission &m, std::vector<uint8_t> *out, std::string *error)
{
    Layout L;
    out->clear();
    if (m.scripts.empty() || m.scripts.size() > (size_t)SCRIPT_LIST_MAX) {
        if (error) *error = "a mission needs 1 to 1000 scripts";
        return false;
    }
    // Where everything goes: the tables behind the header, then the scripts, then the texts.
    MissionHeader h = m.header;
    uint32_t at = kHeaderRoom;
    h.scriptList = (int32_t)at;
    // One extra entry holds the end mark, so six scripts reserve seven entries.
    at += (uint32_t)(m.scripts.size() + 1) * SCRIPT_ENTRY_BYTES;
    // An empty optional table takes no room, not even for an end mark, and its header offset is 0,
    // which the writing pass tests before filling it.
    h.navTable = m.navPoints.empty() ? 0 : (int32_t)at;
    if (!m.navPoints.empty()) at += (uint32_t)(m.navPoints.size() + 1) * sizeof(NavPointRecord);
    h.snTable = m.scenery.empty() ? 0 : (int32_t)at;
    if (!m.scenery.empty()) at += (uint32_t)(m.scenery.size() + 1) * sizeof(SnRecord);
    h.netObjects = m.networkObjects.empty() ? 0 : (int32_t)at;
    if (!m.networkObjects.empty()) at += (uint32_t)(m.networkObjects.size() + 1) * 4;
    // The failure is only recorded here. Layout goes on, and the check after the texts rejects the
    // mission before a byte is written.
    if (m.networkObjects.size() > (size_t)NET_OBJECT_LIST_MAX) Fail(L, "more than 1000 network objects");
    for (int32_t id : m.networkObjects)
        if (id < 0 || id >= MISSION_OBJECT_RECORDS) Fail(L, "network object id out of 0..999");
    // Position of each script's first command, in the order of m.scripts; the script list and the
    // writing pass index it the same way.
    std::vector<uint32_t> starts;
    for (const MkwScript &s : m.scripts) {
        if (s.id < 0 || s.id >= MISSION_OBJECT_RECORDS) Fail(L, "script id out of 0..999");
        starts.push_back(at);
        for (size_t i = 0; i < s.commands.size(); i++) {
            const MkwCommand &c = s.commands[i];
            std::string where = "script " + std::to_string(s.id) + " command " + std::to_string(i);
            // The rest of the script is skipped because a bad opcode has no usable length.
            // Positions after this point are wrong, but the recorded error keeps them from being
            // used.
            if (!CheckCommand(L, c, where)) break;
            // Labels share one set across the whole mission: a jump may reach into another script,
            // but two scripts cannot both define "steam".
            if (!c.label.empty() && !L.labels.emplace(c.label, at).second) Fail(L, where + ": label used twice");
            for (size_t k = 0; k < c.args.size(); k++)
                if (c.args[k].kind == MkwValue::TEXT && ScriptOpcodeTable[c.opcode].args[k].kind != SARG_CHARS)
                    UseText(L, c.args[k].name);
            at += CommandLength(c);
        }
        at += SCRIPT_HEAD_BYTES;  // the end: opcode -1 and the object id
    }
    for (const MkwNavPoint &n : m.navPoints) {
        UseText(L, n.name);
        UseText(L, n.text);
    }
    // Texts can be placed only now that all scripts are measured. Each takes its length plus a
    // zero: "TOWER" uses 6 bytes.
    for (const std::string &t : L.textOrder) {
        L.texts[t] = at;
        at += (uint32_t)t.size() + 1;
    }
    // Rounds the image size up to a multiple of four: 0x1235 becomes 0x1238.
    at = (at + 3) & ~3u;
    if (!L.error.empty()) {
        if (error) *error = L.error;
        return false;
    }

    // The zero fill matters: it provides text terminators, omitted arguments and the unused rest
    // of end entries.
    L.b.assign(at, 0);
    EmitHeader(L.b, h);
    uint32_t p = (uint32_t)h.scriptList;
    for (size_t i = 0; i < m.scripts.size(); i++, p += SCRIPT_ENTRY_BYTES) {
        Put32At(L.b, p, (uint32_t)m.scripts[i].id);
        Put32At(L.b, p + 4, starts[i]);
    }
    Put32At(L.b, p, (uint32_t)SCRIPT_LIST_END);
    if (h.navTable) {
        p = (uint32_t)h.navTable;
        for (const MkwNavPoint &n : m.navPoints) {
            NavPointRecord r{};
            r.number = n.number;
            r.radius = n.radius;
            r.flags = n.flags;
            r.kind = n.kind;
            r.reference = n.reference;
            r.a = n.a;
            r.b = n.b;
            r.altitude = n.altitude;
            // The emptiness test gives a missing name the offset 0.
            r.nameOffset = n.name.empty() ? 0 : L.texts[n.name];
            r.textOffset = n.text.empty() ? 0 : L.texts[n.text];
            // The record is copied as it lies in memory, so NavPointRecord must match the file's
            // layout exactly; its size also set the table's room above.
            std::memcpy(L.b.data() + p, &r, sizeof r);
            p += sizeof r;
        }
        Put32At(L.b, p, (uint32_t)-1);
    }
    if (h.snTable) {
        p = (uint32_t)h.snTable;
        for (const SnRecord &s : m.scenery) {
            std::memcpy(L.b.data() + p, &s, sizeof s);
            p += sizeof s;
        }
        Put32At(L.b, p, (uint32_t)-1);
    }
    if (h.netObjects) {
        p = (uint32_t)h.netObjects;
        for (int32_t id : m.networkObjects) {
            Put32At(L.b, p, (uint32_t)id);
            p += 4;
        }
        Put32At(L.b, p, (uint32_t)-1);
    }
    // Repeats the order and lengths of the layout pass, so each command lands on the position its
    // label was given.
    for (size_t i = 0; i < m.scripts.size(); i++) {
        p = starts[i];
        for (const MkwCommand &c : m.scripts[i].commands) {
            // The remaining cause of failure here is an unknown label. The partly written bytes
            // are in L.b, so the caller's output is still empty.
            if (!EmitCommand(L, c, p)) {
                if (error) *error = L.error;
                return false;
            }
            p += CommandLength(c);
        }
        Put16At(L.b, p, (uint16_t)OP_END);
        Put16At(L.b, p + 2, (uint16_t)m.scripts[i].id);
    }
    for (const std::string &t : L.textOrder) std::memcpy(L.b.data() + L.texts[t], t.data(), t.size());
    *out = std::move(L.b);
    return true;
}

// A section is identified by the number of '~' before it, so an empty one must keep its place:
// "A", "", "B" gives "A~~B". A '~' inside a section would shift those after it.
std::string MkwMissionText(const MkwMission &m)
{
    std::string t;
    for (size_t i = 0; i < m.text.size(); i++) {
        if (i) t += '~';
        t += m.text[i];
    }
    return t;
}

// A mission that cannot be laid out writes neither file, and the reason goes to stderr.
int MkwWriteMission(const std::string &root, const std::string &folder, const MkwMission &m)
{
    std::vector<uint8_t> image;
    std::string error;
    if (!MkwMissionImage(m, &image, &error)) {
        std::fprintf(stderr, "mkworld: mission %d: %s\n", m.header.missionNumber, error.c_str());
        return -1;
    }
    int failed = MkwWriteFile(root, folder + "ZR4X10.DAT", image);
    // The text file is attempted even if the data file failed; either failure makes the result -1.
    failed |= MkwWriteText(root, folder + "ZR4X10.TXT", MkwMissionText(m));
    return failed ? -1 : 0;
}

// ---- Dump -------------------------------------------------------------------------------------

static void Line(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats twice, first to measure and then into a string of that size, so a line has no fixed
// length limit.
static void Line(std::string &out, const char *fmt, ...)
{
    va_list ap, again;
    va_start(ap, fmt);
    // The measuring call uses up ap, so the second call needs its own copy.
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    // An empty result or a formatting error adds just the line break.
    if (n > 0) {
        std::string line((size_t)n + 1, '\0');
        std::vsnprintf(line.data(), line.size(), fmt, again);
        line.resize((size_t)n);
        out += line;
    }
    va_end(again);
    out += '\n';
}

// Offset 0 means no text and prints as a bare dash, which differs from a present but empty text,
// shown as two quotes.
static std::string Quoted(MissionImageRef img, uint32_t offset, uint32_t maxChars)
{
    if (!offset) return "-";
    return "\"" + MissionImageText(img, offset, maxChars) + "\"";
}

// One command's arguments by its layout: signed fields in decimal, unsigned in hexadecimal,
// positions as offsets, texts quoted; a type id variable in hexadecimal.
static std::string CommandArgs(MissionImageRef img, const ScriptCommand &cmd)
{
    const ScriptOpcodeInfo &info = ScriptOpcodeTable[cmd.opcode];
    std::string s;
    // A 127-character name with its space, quotes and zero needs 131 bytes; snprintf cuts anything
    // longer.
    char buf[160];
    uint16_t varOffset = 0;
    for (int i = 0; i < info.argCount; i++) {
        const ScriptArgLayout &a = info.args[i];
        // The results of the reads below are ignored, so a read that stores nothing prints as 0.
        uint16_t u16 = 0;
        int16_t i16 = 0;
        uint32_t u32 = 0;
        int32_t i32 = 0;
        switch (a.kind) {
        case SARG_I16:
            ScriptArgI16(img, cmd, a.offset, &i16);
            std::snprintf(buf, sizeof buf, " %d", i16);
            break;
        case SARG_U16:
            ScriptArgU16(img, cmd, a.offset, &u16);
            // Offset 4 is the first field after the opcode and object id. It is remembered because
            // a later value's format depends on which variable it names, so the layout must list
            // the variable first.
            if (a.offset == 4) varOffset = u16;
            std::snprintf(buf, sizeof buf, " 0x%X", u16);
            break;
        case SARG_I32:
            ScriptArgI32(img, cmd, a.offset, &i32);
            // Type ids are readable only in hexadecimal: 0x1C0004 would otherwise print as
            // 1835012.
            if ((cmd.opcode == OP_OBJVAR || cmd.opcode == OP_ADDVC) && varOffset == MREC_FIRST_VARIABLE)
                std::snprintf(buf, sizeof buf, " 0x%X", (uint32_t)i32);
            else
                std::snprintf(buf, sizeof buf, " %d", i32);
            break;
        case SARG_U32:
            ScriptArgU32(img, cmd, a.offset, &u32);
            std::snprintf(buf, sizeof buf, " 0x%X", u32);
            break;
        case SARG_POSITION:
            ScriptArgU32(img, cmd, a.offset, &u32);
            std::snprintf(buf, sizeof buf, " @0x%X", u32);
            break;
        case SARG_TEXT:
            ScriptArgU32(img, cmd, a.offset, &u32);
            std::snprintf(buf, sizeof buf, " %s", Quoted(img, u32, 64).c_str());
            break;
        case SARG_CHARS:
            std::snprintf(buf, sizeof buf, " \"%s\"",
                          MissionImageText(img, cmd.position + a.offset, SCRIPT_SOUND_NAME_CHARS - 1).c_str());
            break;
        }
        s += buf;
    }
    if (cmd.opcode == OP_CK_BOUNDS) {
        uint32_t stored = 0;
        MissionImageU32(img, cmd.position + CKB_LENGTH_AT, &stored);
        // The suffix marks a command whose stored length is 0, so the length shown is the one the
        // reader worked out.
        std::snprintf(buf, sizeof buf, " length %u%s", cmd.length, stored ? "" : " (found)");
        s += buf;
        uint32_t p = cmd.position + CKB_AREAS_AT;
        int32_t lat = 0, lon = 0;
        s += " area";
        // Bounded by both the command's length and the image, so a list without its end marks
        // still stops.
        while (p + 4 <= cmd.position + cmd.length && MissionImageI32(img, p, &lat)) {
            // The mark is looked for only where a latitude is due, so a longitude may hold any
            // value. A second mark ends the list; otherwise the word just peeked at is read again
            // as the next polygon's first latitude.
            if (lat == CKB_END) {
                p += 4;
                if (MissionImageI32(img, p, &lat) && lat == CKB_END) break;
                s += " | area";
                continue;
            }
            MissionImageI32(img, p + 4, &lon);
            std::snprintf(buf, sizeof buf, " (%d, %d)", lat, lon);
            s += buf;
            p += 8;
        }
    }
    return s;
}

// The reader works on a local copy, which must outlive every read through img. Damage is reported
// in the text itself, so there is no separate error result.
std::string MkwMissionDump(const std::vector<uint8_t> &bytes)
{
    std::vector<uint8_t> copy = bytes;
    MissionImageRef img{copy.data(), (uint32_t)copy.size()};
    std::string out;
    MissionHeader h;
    if (!MissionHeaderRead(img, &h)) {
        Line(out, "image of %zu bytes: shorter than the header", bytes.size());
        return out;
    }
    Line(out, "mission %d, %zu bytes", h.missionNumber, bytes.size());
    Line(out, "start time %u, view %d (%d, %d, %d), kind %d", h.startTime, h.startViewMode, h.startViewA,
         h.startViewB, h.startViewAltitude, h.missionKind);
    Line(out, "clouds %u %u", h.cloudLower, h.cloudUpper);
    Line(out, "player start %d, home %d, deck %d, at (%d, %d, %d), heading %d, speed %d", h.playerStart,
         h.homeRunway, h.deckSpot, h.startA, h.startB, h.startAltitude, h.startHeading, h.startSpeed);
    Line(out, "vehicle 0x%X, fuel %u, stores %u %u %u %u %u %u %u %u, countermeasures %u %u", h.vehicle, h.fuel,
         h.stores[0], h.stores[1], h.stores[2], h.stores[3], h.stores[4], h.stores[5], h.stores[6], h.stores[7],
         h.countermeasures[0], h.countermeasures[1]);
    Line(out, "options 0x%X", h.options);

    Line(out, "navigation points at 0x%X", MissionNavTableAt(img));
    NavPointRecord n;
    // Each table loop leaves its last result here, and the test after it tells a proper end from a
    // table cut off by the image's end.
    int r = MISSION_TABLE_END;
    for (int i = 0; (r = MissionNavPointRead(img, i, &n)) == MISSION_ENTRY; i++)
        Line(out, "  %d: kind %u, ref 0x%X, (%d, %d, %d), radius %u, flags 0x%X, %s %s", n.number, n.kind,
             n.reference, n.a, n.b, n.altitude, n.radius, n.flags, Quoted(img, n.nameOffset, NAV_NAME_CHARS).c_str(),
             Quoted(img, n.textOffset, NAV_TEXT_CHARS).c_str());
    if (r == MISSION_TABLE_CUT) Line(out, "  cut at the image end");

    Line(out, "scenery records at 0x%X", MissionSnTableAt(img));
    SnRecord s;
    for (int i = 0; (r = MissionSnRecordRead(img, i, &s)) == MISSION_ENTRY; i++)
        Line(out, "  %d: (%d, %d), key 0x%X, bound 0x%X, state %d", i, s.latitude, s.longitude, s.key, s.boundObject,
             s.state);
    if (r == MISSION_TABLE_CUT) Line(out, "  cut at the image end");

    Line(out, "network objects at 0x%X", MissionNetObjectListAt(img));
    int32_t netId = -1;
    for (int i = 0; (r = MissionNetObjectRead(img, i, &netId)) == MISSION_ENTRY; i++) Line(out, "  id %d", netId);
    if (r == MISSION_TABLE_CUT) Line(out, "  cut at the image end");

    Line(out, "script list at 0x%X", MissionScriptListAt(img));
    ScriptListEntry e;
    std::vector<ScriptListEntry> entries;
    // The count is tested before the read, so a list without an end mark stops at SCRIPT_LIST_MAX.
    // Entries are kept so that the whole list prints before the first script.
    for (int i = 0; i < SCRIPT_LIST_MAX && (r = MissionScriptEntryRead(img, i, &e)) == MISSION_ENTRY; i++) {
        entries.push_back(e);
        Line(out, "  id %d at 0x%X", e.id, e.position);
    }
    if (r == MISSION_TABLE_CUT) Line(out, "  cut at the image end");

    for (const ScriptListEntry &entry : entries) {
        Line(out, "script %d", entry.id);
        uint32_t pos = entry.position;
        // Lists commands in file order without following jumps, so a looping script is still
        // printed once.
        for (;;) {
            ScriptCommand cmd;
            ScriptReadResult res = ScriptCommandRead(img, pos, &cmd);
            if (res == SCRIPT_CMD_END) {
                Line(out, "  0x%X END", pos);
                break;
            }
            if (res == SCRIPT_CMD_OUTSIDE) {
                Line(out, "  0x%X outside the image", pos);
                break;
            }
            // An unknown opcode gives no length to step over, so the rest of this script cannot be
            // listed; the next script starts from its own position.
            if (res == SCRIPT_CMD_BAD_OPCODE) {
                Line(out, "  0x%X opcode %d unknown", pos, cmd.opcode);
                break;
            }
            const char *name = ScriptOpcodeTable[cmd.opcode].name;
            // An opcode with an empty name in the table is shown by its number, such as "#12".
            std::string label = *name ? name : "#" + std::to_string(cmd.opcode);
            Line(out, "  0x%X %s %d:%s", pos, label.c_str(), cmd.objectId, CommandArgs(img, cmd).c_str());
            pos += cmd.length;
        }
    }
    return out;
}
