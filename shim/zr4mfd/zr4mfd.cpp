// The avionics display stand-in: the nine entry points of the display library. It owns the
// exchange block it hands out, the colours, the aircraft kind, and per display the mode and the
// surface of the last calls; Zr4MfdRender draws the page of the display's mode from the block
// into that surface (RGB 565 only) and then forgets the surface.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shim/zr4mfd/zr4mfd_font.h"

namespace {

// Draws text and line pages for up to eight displays from a block of flight data that the caller
// fills through the pointer from Zr4MfdCreate. Zr4MfdSetMode picks a display's page and
// Zr4MfdSetFramebuffer lends it a surface, which must be lent again before each Zr4MfdRender.
// Render copies the surface into shared variables, clears it and calls the page function, which
// reads block fields by byte offset and draws through Row, Line and Box down to Pixel. Those
// shared variables, the block and the colours have no locking, so calls must not overlap.
enum : int { BLOCK_BYTES = 28112, DISPLAYS = 8, PIXEL_MODE_565 = 3 };
// Where the block's fields lie.
enum : int {
    // These are byte offsets shared with whoever fills the block, so moving one breaks the
    // exchange. The arrays end exactly where the next field starts: 400 contacts of 56 bytes from
    // 0xED0 reach 0x6650, and 16 steerpoints of 96 bytes from 0x6660 reach 0x6C60.
    HOME_LAT = 0x18, HOME_LON = 0x20, OWN_LAT = 0x28, OWN_LON = 0x30, HEIGHT_AGL = 0x38,
    ALTITUDE = 0x3C, ALTIMETER = 0x40, AUTOPILOT = 0x44, PITCH = 0x48, BANK = 0x4C, HEADING = 0x50,
    WHEEL_BRAKE = 0x54, AIR_BRAKE = 0x58, FLAPS = 0x5C, GEAR = 0x60, HOOK = 0x64,
    FLARES_LOADED = 0x68, FLARES = 0x6C, CHAFF_LOADED = 0x70, CHAFF = 0x74, GUN_ROUNDS = 0x7C,
    STATION_COUNT = 0x80, STATION_CODE = 0x84, STATION_LOADED = 0x3A4, SELECTED_STORE = 0x534,
    ECM = 0xEB0, AIRSPEED = 0xEB4, STALL = 0xEB8, THROTTLE = 0xEBC, AFTERBURNER = 0xEC0, LOAD_G = 0xEC4,
    CONTACT_COUNT = 0xECC, CONTACTS = 0xED0, CONTACT_BYTES = 56, CONTACTS_MAX = 400,
    TARGET_INDEX = 0x6650, MARKED_INDEX = 0x6654, STEER_COUNT = 0x6658, STEERS = 0x6660,
    STEER_BYTES = 96, STEERS_MAX = 16, STEER_CURRENT = 0x6C60, RADAR_RANGE = 0x6C64, IFF = 0x6C68,
    VERTICAL_SPEED = 0x6C70, AOA = 0x6C74, CARRIER_LAT = 0x6C78, CARRIER_LON = 0x6C7C, FUEL = 0x6C80,
    FUEL_LOW1 = 0x6CB8, FUEL_LOW2 = 0x6CBC, LADDER = 0x6CC0, TIME_OF_DAY = 0x6D44, FRAME_MS = 0x6D48,
    DESIGNATED = 0x6D4C, DESIG_LAT = 0x6D50, DESIG_LON = 0x6D58, DESIG_ALT = 0x6D60,
    ILS_AZIMUTH = 0x6D64, ILS_ELEVATION = 0x6D68,
};

struct Display {
    int mode;
    uint8_t *pixels;
    int width, height, pitch, pixelMode;
};

uint8_t *s_block;
Display s_displays[DISPLAYS];
uint16_t s_back, s_norm = 0x07E0, s_red = 0xF800;
int s_aircraft;

// The surface of the page being drawn.
uint8_t *s_px;
// The pitch is in bytes, the width and height in pixels.
int s_w, s_h, s_pitch;

// Clamps each part to 0..255, then keeps the top 5, 6 and 5 bits: (255, 128, 0) becomes 31, 32 and
// 0, packed as 0xFC00.
uint16_t Rgb565(int r, int g, int b)
{
    auto c = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    return (uint16_t)(((c(r) >> 3) << 11) | ((c(g) >> 2) << 5) | (c(b) >> 3));
}

// Copying the bytes avoids reading the byte block through a pointer of another type. This and the
// two readers below need a block to exist, which Zr4MfdRender checks before it calls a page.
int32_t I32(int at)
{
    int32_t v;
    std::memcpy(&v, s_block + at, sizeof v);
    return v;
}
float F32(int at)
{
    float v;
    std::memcpy(&v, s_block + at, sizeof v);
    return v;
}
double F64(int at)
{
    double v;
    std::memcpy(&v, s_block + at, sizeof v);
    return v;
}

// All page drawing ends here, and this clip is what lets pages draw partly or wholly outside the
// surface.
void Pixel(int x, int y, uint16_t c)
{
    if (x < 0 || y < 0 || x >= s_w || y >= s_h) return;
    std::memcpy(s_px + (size_t)y * s_pitch + (size_t)x * 2, &c, 2);
}

// Bresenham's line with both ends included. From (0,0) to (4,2), dx is 4, dy is -2 and err starts
// at 2, giving (0,0), (1,1), (2,1), (3,2), (4,2).
void Line(int x0, int y0, int x1, int y1, uint16_t c)
{
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    // The bound ends the loop after 4096 steps, even when an end point lies far off the page.
    for (int guard = 0; guard < 4096; guard++) {
        Pixel(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

void Box(int x0, int y0, int x1, int y1, uint16_t c)
{
    Line(x0, y0, x1, y0, c);
    Line(x1, y0, x1, y1, c);
    Line(x1, y1, x0, y1, c);
    Line(x0, y1, x0, y0, c);
}

// Text does not wrap; what passes the right edge is clipped by Pixel. Clear glyph bits leave the
// surface as it was.
void Text(int x, int y, const char *text, uint16_t c)
{
    for (const char *p = text; *p; ++p, x += MFD_CELL_W) {
        const uint8_t *rows = MfdFontGlyph(*p);
        // Bit 0x10 is the leftmost column of a glyph row.
        for (int r = 0; r < MFD_GLYPH_H; r++)
            for (int b = 0; b < MFD_GLYPH_W; b++)
                if (rows[r] & (0x10 >> b)) Pixel(x + b, y + r, c);
    }
}

// One text line of the page below the title; the row counts down the page.
void Row(int row, uint16_t c, const char *format, ...) __attribute__((format(printf, 3, 4)));
// Output longer than 63 characters is cut by vsnprintf. Row 0 starts at y 12, just under the
// title's rule at y 10.
void Row(int row, uint16_t c, const char *format, ...)
{
    char line[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Text(2, 12 + row * MFD_CELL_H, line, c);
}

void Title(const char *title)
{
    int x = (s_w - (int)std::strlen(title) * MFD_CELL_W) / 2;
    Text(x < 2 ? 2 : x, 2, title, s_norm);
    Line(0, 10, s_w - 1, 10, s_norm);
}

const double kPi = 3.14159265358979323846;
// Rounds before wrapping, so 359.7 degrees gives 0 and not 360; -90 becomes 270.
int Degrees(double radians)
{
    int d = (int)std::lround(radians * 180.0 / kPi) % 360;
    return d < 0 ? d + 360 : d;
}

// A point relative to the aircraft, heading up, in nautical miles to the page's pixels: the
// range is the distance from the centre to the page's edge.
bool Plot(double lat, double lon, double range, int *x, int *y)
{
    double ownLat = F64(OWN_LAT), ownLon = F64(OWN_LON);
    // One degree of latitude is 60 nautical miles; a degree of longitude shrinks with the cosine
    // of the latitude.
    double north = (lat - ownLat) * 60.0, east = (lon - ownLon) * 60.0 * std::cos(ownLat * kPi / 180.0);
    double h = F32(HEADING);
    double right = east * std::cos(h) - north * std::sin(h);
    double ahead = east * std::sin(h) + north * std::cos(h);
    // Written as a negated test so that NaN, like zero or a negative range, also falls back to 10.
    if (!(range > 0)) range = 10;
    // On a 240-pixel-high page at range 40 this is 106 / 40 = 2.65 pixels a mile, so a point 20
    // miles ahead lies 53 pixels above the centre at y 126.
    double scale = (s_h / 2 - 14) / range;
    int cx = s_w / 2, cy = s_h / 2 + 6;
    double px = cx + right * scale, py = cy - ahead * scale;
    // Rejects NaN and huge values before they are converted to int.
    if (!(std::fabs(px) < 1e6 && std::fabs(py) < 1e6)) return false;
    *x = (int)std::lround(px);
    *y = (int)std::lround(py);
    return *x >= 0 && *y >= 12 && *x < s_w && *y < s_h;
}

// Uses the same centre as Plot; change both together or the symbol leaves the aircraft's true
// place.
void OwnSymbol(void)
{
    int cx = s_w / 2, cy = s_h / 2 + 6;
    Line(cx - 4, cy + 3, cx, cy - 4, s_norm);
    Line(cx, cy - 4, cx + 4, cy + 3, s_norm);
}

const char *OnOff(int32_t v) { return v ? "ON" : "OFF"; }

void PageFlight(void)
{
    Title("FLIGHT DATA");
    Row(0, s_norm, "LAT %9.4f", F64(OWN_LAT));
    Row(1, s_norm, "LON %9.4f", F64(OWN_LON));
    Row(2, s_norm, "ALT %6d FT", (int)F32(ALTITUDE));
    Row(3, s_norm, "AGL %6d FT", (int)F32(HEIGHT_AGL));
    Row(4, s_norm, "IAS %4d KTS", (int)F32(AIRSPEED));
    Row(5, s_norm, "HDG %03d", Degrees(F32(HEADING)));
    Row(6, s_norm, "G %+5.1f", F32(LOAD_G));
    Row(7, s_norm, "ALTM %s", I32(ALTIMETER) ? "AGL" : "MSL");
}

void PageLanding(void)
{
    Title("CLS-ILS");
    Row(0, s_norm, "AZ %+6.3f", F32(ILS_AZIMUTH));
    Row(1, s_norm, "EL %+6.3f", F32(ILS_ELEVATION));
    Row(2, s_norm, "VS %5d", (int)F32(VERTICAL_SPEED));
    Row(3, s_norm, "AOA %4.1f", F32(AOA) * 180.0 / kPi);
    // The two needles, a radian of deviation spread over the lower half.
    int cx = s_w / 2, cy = s_h * 3 / 4, r = s_h / 5;
    Box(cx - r, cy - r, cx + r, cy + r, s_norm);
    // Deviation is clamped to 0.2 either way, which puts the needle on the box's edge. With r at
    // 48, a value of 0.1 moves it 24 pixels: right for positive azimuth, up for positive
    // elevation.
    auto needle = [&](double d) { return (int)std::lround((d > 0.2 ? 0.2 : d < -0.2 ? -0.2 : d) / 0.2 * r); };
    int ax = cx + needle(F32(ILS_AZIMUTH)), ey = cy - needle(F32(ILS_ELEVATION));
    Line(ax, cy - r, ax, cy + r, s_norm);
    Line(cx - r, ey, cx + r, ey, s_norm);
}

void PageAttitude(void)
{
    Title("ATTITUDE");
    double pitch = F32(PITCH), bank = F32(BANK);
    int cx = s_w / 2, cy = s_h / 2 + 6;
    // Nose-down pitch is positive: the horizon moves up as the nose goes down.
    double shift = -pitch * (s_h / 2.0) / (kPi / 4);
    double c = std::cos(bank), s = std::sin(bank), len = s_w;
    int x0 = (int)std::lround(cx - c * len), y0 = (int)std::lround(cy + shift + s * len);
    int x1 = (int)std::lround(cx + c * len), y1 = (int)std::lround(cy + shift - s * len);
    Line(x0, y0, x1, y1, s_norm);
    Line(cx - 12, cy, cx - 4, cy, s_norm);
    Line(cx + 4, cy, cx + 12, cy, s_norm);
    Pixel(cx, cy, s_norm);
    // The sign is turned so that nose-up reads as positive.
    Row(10, s_norm, "P %+4d B %+4d", (int)std::lround(-pitch * 180 / kPi), (int)std::lround(bank * 180 / kPi));
}

void PageNavMap(void)
{
    Title("NAV MAP");
    OwnSymbol();
    int count = I32(STEER_COUNT), current = I32(STEER_CURRENT);
    if (count < 0) count = 0;
    if (count > STEERS_MAX) count = STEERS_MAX;
    // A px of -1 means there is no previous point to join; Plot's accepted points are zero or
    // more.
    int px = -1, py = -1;
    for (int i = 0; i < count; i++) {
        int at = STEERS + i * STEER_BYTES, x, y;
        bool in = Plot(F64(at + 0x38), F64(at + 0x40), 40, &x, &y);
        if (in) {
            Box(x - 2, y - 2, x + 2, y + 2, i == current ? s_red : s_norm);
            if (px >= 0) Line(px, py, x, y, s_norm);
            px = x;
            py = y;
        } else {
            // An off-page steerpoint breaks the route line, so no leg is drawn to it or across it.
            px = py = -1;
        }
    }
    Row(11, s_norm, "STPT %d/%d", count ? current + 1 : 0, count);
}

void PageStores(void)
{
    Title("STORES");
    Row(0, s_norm, "GUN %4d", I32(GUN_ROUNDS));
    Row(1, s_norm, "FLR %3d/%3d", I32(FLARES), I32(FLARES_LOADED));
    Row(2, s_norm, "CHF %3d/%3d", I32(CHAFF), I32(CHAFF_LOADED));
    Row(3, s_norm, "SEL %4d", I32(SELECTED_STORE));
    int n = I32(STATION_COUNT);
    if (n < 0) n = 0;
    // The loaded flags start at 0x3A4, and 100 of them end at 0x534, where the selected store
    // lies.
    if (n > 100) n = 100;
    int rows = (s_h - 12 - 5 * MFD_CELL_H) / MFD_CELL_H;
    // Two columns share each text row, so stations 0 and 1 stand side by side; stations that do
    // not fit the page are left out.
    for (int i = 0; i < n && i < rows * 2; i++) {
        char cell[16];
        int loaded = I32(STATION_LOADED + 4 * i);
        std::snprintf(cell, sizeof cell, "%4d%s", I32(STATION_CODE + 4 * i), loaded ? "*" : "-");
        Text(2 + (i % 2) * (s_w / 2), 12 + (5 + i / 2) * MFD_CELL_H, cell, loaded ? s_norm : s_red);
    }
}

void PageFuel(void)
{
    Title("FUEL");
    int low = I32(FUEL_LOW1) || I32(FUEL_LOW2);
    Row(0, low ? s_red : s_norm, "FUEL %6d", I32(FUEL));
    Row(1, s_norm, "THR %3d%%", I32(THROTTLE));
    Row(2, s_norm, "AB %d", I32(AFTERBURNER));
    if (low) Row(3, s_red, "LOW FUEL");
    // The throttle as a bar.
    int top = s_h / 2, bottom = s_h - 4, x = s_w / 2 - 8, t = I32(THROTTLE);
    // The clamp serves the bar only; the THR row prints the raw value.
    if (t < 0) t = 0;
    if (t > 100) t = 100;
    Box(x, top, x + 16, bottom, s_norm);
    // On a 240-pixel-high page the bar runs from 120 to 236, so a throttle of 50 fills from 178
    // down. At 0 the fill equals bottom and nothing is drawn.
    int fill = bottom - (bottom - top) * t / 100;
    for (int y = fill; y < bottom; y++) Line(x + 2, y, x + 14, y, s_norm);
}

void PageSystems(void)
{
    Title("SYSTEMS");
    Row(0, s_norm, "GEAR  %s", I32(GEAR) ? "DOWN" : "UP");
    Row(1, s_norm, "FLAPS %s", I32(FLAPS) ? "DOWN" : "UP");
    Row(2, s_norm, "BRAKE %s", OnOff(I32(WHEEL_BRAKE)));
    Row(3, s_norm, "SPDBK %s", OnOff(I32(AIR_BRAKE)));
    Row(4, s_norm, "HOOK  %s", I32(HOOK) ? "DOWN" : "UP");
    Row(5, s_norm, "ECM   %s", OnOff(I32(ECM)));
    Row(6, s_norm, "AP    %s", OnOff(I32(AUTOPILOT)));
    Row(7, s_norm, "IFF   %d", I32(IFF));
    Row(8, s_norm, "LADDER %d", I32(LADDER));
    if (I32(STALL)) Row(9, s_red, "STALL");
}

void PageRadar(void)
{
    char title[24];
    int range = I32(RADAR_RANGE);
    std::snprintf(title, sizeof title, "RADAR %d", range);
    Title(title);
    OwnSymbol();
    int count = I32(CONTACT_COUNT), target = I32(TARGET_INDEX), marked = I32(MARKED_INDEX);
    if (count < 0) count = 0;
    if (count > CONTACTS_MAX) count = CONTACTS_MAX;
    for (int i = 0; i < count; i++) {
        int at = CONTACTS + i * CONTACT_BYTES, x, y;
        // A contact off the page is skipped here but still counted in the TGTS row.
        if (!Plot(F64(at + 0x10), F64(at + 0x18), range, &x, &y)) continue;
        uint16_t c = I32(at + 4) == 1 ? s_norm : s_red;
        Box(x - 1, y - 1, x + 1, y + 1, c);
        // The larger box and the chevron are drawn around the contact's own mark, so one contact
        // can carry both.
        if (i == target) Box(x - 4, y - 4, x + 4, y + 4, s_red);
        if (i == marked) {
            Line(x - 4, y, x, y - 4, s_norm);
            Line(x, y - 4, x + 4, y, s_norm);
        }
    }
    Row(11, s_norm, "TGTS %d", count);
}

void PageSteerList(void)
{
    Title("STEERPOINTS");
    int count = I32(STEER_COUNT), current = I32(STEER_CURRENT);
    if (count < 0) count = 0;
    if (count > STEERS_MAX) count = STEERS_MAX;
    int rows = (s_h - 12) / MFD_CELL_H;
    for (int i = 0; i < count && i < rows; i++) {
        // The block's name field is 8 bytes and may fill them all, so the ninth holds the
        // terminator.
        char name[9];
        std::memcpy(name, s_block + STEERS + i * STEER_BYTES, 8);
        name[8] = 0;
        Row(i, i == current ? s_red : s_norm, "%s%2d %s", i == current ? ">" : " ", i + 1, name);
    }
    if (count == 0) Row(0, s_norm, "NONE");
}

void PageTime(void)
{
    Title("TIME");
    int32_t ms = I32(TIME_OF_DAY);
    int32_t s = ms / 1000;
    // 45296000 ms is 45296 s, shown as 12:34:56; hours wrap at 24.
    Row(0, s_norm, "%02d:%02d:%02d", (s / 3600) % 24, (s / 60) % 60, s % 60);
    Row(1, s_norm, "FRAME %d MS", I32(FRAME_MS));
    Row(3, s_norm, "HOME");
    Row(4, s_norm, "LAT %9.4f", F64(HOME_LAT));
    Row(5, s_norm, "LON %9.4f", F64(HOME_LON));
}

void PageCarrier(void)
{
    Title("CARRIER");
    double lat = F32(CARRIER_LAT), lon = F32(CARRIER_LON);
    // A position of exactly 0, 0 stands for no carrier, which is also what a freshly zeroed block
    // holds.
    if (lat == 0 && lon == 0) {
        Row(0, s_norm, "NO CARRIER");
        return;
    }
    Row(0, s_norm, "LAT %9.4f", lat);
    Row(1, s_norm, "LON %9.4f", lon);
    // Flat-earth distances in nautical miles: a carrier one degree due north reads BRG 000 and RNG
    // 60.0.
    double north = (lat - F64(OWN_LAT)) * 60, east = (lon - F64(OWN_LON)) * 60 * std::cos(lat * kPi / 180);
    Row(2, s_norm, "BRG %03d", Degrees(std::atan2(east, north)));
    Row(3, s_norm, "RNG %5.1f NM", std::sqrt(north * north + east * east));
}

void PageTarget(void)
{
    Title("TARGET");
    if (I32(DESIGNATED)) {
        Row(0, s_norm, "DESIGNATED");
        Row(1, s_norm, "LAT %9.4f", F64(DESIG_LAT));
        Row(2, s_norm, "LON %9.4f", F64(DESIG_LON));
        Row(3, s_norm, "ELV %6d FT", (int)F32(DESIG_ALT));
    } else {
        Row(0, s_norm, "NO DESIGNATION");
    }
    int t = I32(TARGET_INDEX), count = I32(CONTACT_COUNT);
    // The contact count is not clamped on this page, so the index is also held below CONTACTS_MAX
    // to stay inside the array.
    if (t >= 0 && t < count && t < CONTACTS_MAX) {
        int at = CONTACTS + t * CONTACT_BYTES;
        Row(5, s_red, "TGT ID %d", I32(at) & 0x1FFFFFFF);
        Row(6, s_norm, "ALT %6d FT", (int)F32(at + 0x20));
    } else {
        Row(5, s_norm, "NO TARGET");
    }
}

using PageFn = void (*)(void);
// The page of each mode 0..13; modes 0 and 5 have none.
const PageFn kPages[14] = {nullptr,   PageFlight,  PageLanding, PageAttitude,  PageNavMap,
                           nullptr,   PageStores,  PageFuel,    PageSystems,   PageRadar,
                           PageSteerList, PageTime, PageCarrier, PageTarget};

Display *DisplayOf(int display) { return display >= 0 && display < DISPLAYS ? &s_displays[display] : nullptr; }

}  // namespace

extern "C" {

// Repeated calls return the same zeroed block until Zr4MfdDestroy; the argument is ignored. The
// result is null when allocation fails.
void *Zr4MfdCreate(const char *)
{
    if (!s_block) s_block = (uint8_t *)std::calloc(1, BLOCK_BYTES);
    return s_block;
}

// The pointer handed out by Zr4MfdCreate is dead after this. Modes and surfaces are reset, while
// colours and aircraft kind stay.
void Zr4MfdDestroy(void)
{
    std::free(s_block);
    s_block = nullptr;
    std::memset(s_displays, 0, sizeof s_displays);
}

void Zr4MfdSetAircraft(int kind) { s_aircraft = kind; }

// The mode is stored unchecked; Zr4MfdRender tests its range before using it as an index.
void Zr4MfdSetMode(int display, int mode)
{
    if (Display *d = DisplayOf(display)) d->mode = mode;
}

void Zr4MfdSetBackColor(int r, int g, int b) { s_back = Rgb565(r, g, b); }
void Zr4MfdSetNormColor(int r, int g, int b) { s_norm = Rgb565(r, g, b); }
void Zr4MfdSetRedColor(int r, int g, int b) { s_red = Rgb565(r, g, b); }

void Zr4MfdSetFramebuffer(int display, void *pixels, int width, int height, int pitch, int pixelMode)
{
    Display *d = DisplayOf(display);
    if (!d) return;
    d->pixels = (uint8_t *)pixels;
    d->width = width;
    d->height = height;
    d->pitch = pitch;
    d->pixelMode = pixelMode;
}

void Zr4MfdRender(int display)
{
    Display *d = DisplayOf(display);
    if (!d || !d->pixels) return;
    // The surface is the caller's only for this call.
    uint8_t *pixels = d->pixels;
    // Cleared ahead of the checks, so a surface they reject is forgotten too.
    d->pixels = nullptr;
    if (d->pixelMode != PIXEL_MODE_565 || d->width <= 0 || d->height <= 0 || d->pitch < d->width * 2 ||
        d->width > 4096 || d->height > 4096)
        return;
    s_px = pixels;
    s_w = d->width;
    s_h = d->height;
    s_pitch = d->pitch;
    for (int y = 0; y < s_h; y++)
        for (int x = 0; x < s_w; x++) std::memcpy(s_px + (size_t)y * s_pitch + (size_t)x * 2, &s_back, 2);
    // A mode without a page, or a missing block, leaves the surface filled with the back colour.
    if (d->mode >= 0 && d->mode < 14 && kPages[d->mode] && s_block) {
        kPages[d->mode]();
        // The aircraft kind in the corner: 0 and 1 the two jets, 2 any other.
        char kind[4];
        std::snprintf(kind, sizeof kind, "%d", s_aircraft);
        Text(s_w - MFD_CELL_W - 1, s_h - MFD_GLYPH_H - 1, kind, s_norm);
    }
    s_px = nullptr;
}

}  // extern "C"
