// The program's resources and the drawing objects made from them: bitmaps decoded from the
// embedded TGA bytes (every size and count checked against the bytes before a pixel is read),
// pattern brushes holding their own copy, the stock brush and the icons. Owns the resource
// table and the lists of live bitmaps and brushes, so a deleted or foreign handle is refused.
#include "shim/win32/win32_gdi.h"

#include <cstring>
#include <mutex>
#include <vector>

struct Win32Bitmap {
    int width, height;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top first
};

struct Win32Brush {
    int stockId;  // the stock brush's number, or -1 for a pattern brush
    int width, height;
    std::vector<uint32_t> pattern;
};

struct Win32Icon {
    int id;
};
struct Win32Cursor {
    int id;
};

struct Win32Resource {
    WORD type;
    WORD id;
    const uint8_t *bytes;
    size_t size;
    Win32Icon *icon;  // made at the first LoadIconA of an icon group, kept for the run
};

static std::mutex s_mutex;
static Win32Icon s_appIcon{32512};
static Win32Cursor s_arrowCursor{32512};
static Win32Brush s_blackBrush{BLACK_BRUSH, 0, 0, {}};
static std::vector<Win32Bitmap *> s_bitmaps;
static std::vector<Win32Brush *> s_brushes;

// Resources are added by static constructors of the program, so the table must exist before
// any of them runs. The icons made for its entries go when the table does.
struct Win32ResourceTable {
    std::vector<Win32Resource> entries;
    ~Win32ResourceTable()
    {
        for (Win32Resource &r : entries)
            delete r.icon;
    }
};
static std::vector<Win32Resource> &Resources(void)
{
    static Win32ResourceTable table;
    return table.entries;
}

static Win32Resource *FindLocked(WORD type, WORD id)
{
    for (Win32Resource &r : Resources())
        if (r.type == type && r.id == id)
            return &r;
    return nullptr;
}

// A resource named by its integer id (MAKEINTRESOURCEA); names that are texts are not kept.
static Win32Resource *FindNamedLocked(WORD type, const char *name)
{
    uintptr_t v = (uintptr_t)name;
    if (v == 0 || v > 0xFFFF)
        return nullptr;
    return FindLocked(type, (WORD)v);
}

BOOL Win32ResourceAdd(WORD type, WORD id, const void *bytes, size_t size)
{
    if (!bytes || size == 0)
        return FALSE;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (FindLocked(type, id))
        return FALSE;
    Resources().push_back({type, id, (const uint8_t *)bytes, size, nullptr});
    return TRUE;
}

static uint32_t Le16(const uint8_t *p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }

enum : int {
    kTgaHeader = 18,
    kTgaMaxSide = 4096,
    kTgaTrueColour = 2,
    kTgaTopDown = 0x20,
};

// An uncompressed true-colour TGA without a colour map: 24 (B, G, R) or 32 (B, G, R, A) bits.
static Win32Bitmap *DecodeTga(const uint8_t *b, size_t size)
{
    if (size < (size_t)kTgaHeader)
        return nullptr;
    size_t idLength = b[0];
    int cmapType = b[1], imageType = b[2];
    int width = (int)Le16(b + 12), height = (int)Le16(b + 14), depth = b[16];
    bool topDown = (b[17] & kTgaTopDown) != 0;
    if (cmapType != 0 || imageType != kTgaTrueColour || (depth != 24 && depth != 32) || width < 1 ||
        height < 1 || width > kTgaMaxSide || height > kTgaMaxSide)
        return nullptr;
    size_t bpp = (size_t)depth / 8;
    size_t start = kTgaHeader + idLength;
    size_t need = (size_t)width * (size_t)height * bpp;
    if (start > size || size - start < need)
        return nullptr;
    Win32Bitmap *bm = new Win32Bitmap{width, height, std::vector<uint32_t>((size_t)width * height)};
    for (int row = 0; row < height; row++) {
        const uint8_t *src = b + start + (size_t)row * width * bpp;
        int y = topDown ? row : height - 1 - row;
        uint32_t *dst = bm->pixels.data() + (size_t)y * width;
        for (int x = 0; x < width; x++, src += bpp)
            dst[x] = ((uint32_t)src[2] << 16) | ((uint32_t)src[1] << 8) | src[0];
    }
    return bm;
}

HBITMAP LoadBitmapA(HINSTANCE, const char *name)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Win32Resource *r = FindNamedLocked(RT_BITMAP, name);
    if (!r)
        return nullptr;
    Win32Bitmap *bm = DecodeTga(r->bytes, r->size);
    if (bm)
        s_bitmaps.push_back(bm);
    return bm;
}

template <class T>
static bool LiveLocked(const std::vector<T *> &list, const void *p)
{
    for (T *x : list)
        if (x == p)
            return true;
    return false;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!LiveLocked(s_bitmaps, bitmap))
        return nullptr;
    Win32Brush *brush = new Win32Brush{-1, bitmap->width, bitmap->height, bitmap->pixels};
    s_brushes.push_back(brush);
    return brush;
}

template <class T>
static bool EraseLocked(std::vector<T *> &list, const void *p)
{
    for (size_t i = 0; i < list.size(); i++)
        if (list[i] == p) {
            delete list[i];
            list.erase(list.begin() + (long)i);
            return true;
        }
    return false;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (object == &s_blackBrush)
        return TRUE;
    std::lock_guard<std::mutex> lock(s_mutex);
    return (EraseLocked(s_bitmaps, object) || EraseLocked(s_brushes, object)) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int object) { return object == BLACK_BRUSH ? &s_blackBrush : nullptr; }

HICON LoadIconA(HINSTANCE, const char *name)
{
    if (name == IDI_APPLICATION)
        return &s_appIcon;
    std::lock_guard<std::mutex> lock(s_mutex);
    Win32Resource *r = FindNamedLocked(RT_GROUP_ICON, name);
    if (!r)
        return nullptr;
    if (!r->icon)
        r->icon = new Win32Icon{r->id};
    return r->icon;
}

HCURSOR LoadCursorA(HINSTANCE, const char *name) { return name == IDC_ARROW ? &s_arrowCursor : nullptr; }

bool Win32BitmapPixels(HBITMAP bitmap, int *width, int *height, const uint32_t **pixels)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!LiveLocked(s_bitmaps, bitmap))
        return false;
    *width = bitmap->width;
    *height = bitmap->height;
    *pixels = bitmap->pixels.data();
    return true;
}

bool Win32BrushPatternCopy(HBRUSH brush, int *width, int *height, std::vector<uint32_t> *pixels)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!LiveLocked(s_brushes, brush))
        return false;
    *width = brush->width;
    *height = brush->height;
    *pixels = brush->pattern;
    return true;
}
