// The fields of the simulation's 2,048-byte object record (MOBJ) that the core's math and the
// sound voices read and write, by their offsets inside the record. The simulation owns the
// record and checks its layout against these offsets; the core sees it only as bytes, through
// memcpy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct MOBJ;

constexpr size_t kMobjSize = 2048;
constexpr size_t kMobjEwOffset = 0x10;        // east-west zone offset, 32 bits
constexpr size_t kMobjAltitude = 0x14;        // signed 32 bits
constexpr size_t kMobjNsOffset = 0x1c;        // north-south zone offset, 32 bits
constexpr size_t kMobjNsZone = 0x42;          // byte
constexpr size_t kMobjEwZone = 0x43;          // byte
constexpr size_t kMobjPitch = 0x8c;           // signed 16-bit AngleUnits
constexpr size_t kMobjHeading = 0x8e;
constexpr size_t kMobjRoll = 0x90;
constexpr size_t kMobjAttitudeF = 0xf8;       // attitude, nine floats
constexpr size_t kMobjInverseF = 0x11c;       // inverse attitude, nine floats
constexpr size_t kMobjEjectionState = 0x1a6;  // byte, 0..5; the voices fall silent from 3
constexpr size_t kMobjInverseFixed = 0x1d8;   // inverse attitude, nine signed 32-bit 2.14
constexpr size_t kMobjAttitudeFixed = 0x1fc;  // attitude, nine signed 16-bit 2.14

inline void MobjRead(const MOBJ* obj, size_t offset, void* out, size_t size)
{
    std::memcpy(out, reinterpret_cast<const unsigned char*>(obj) + offset, size);
}

inline void MobjWrite(MOBJ* obj, size_t offset, const void* in, size_t size)
{
    std::memcpy(reinterpret_cast<unsigned char*>(obj) + offset, in, size);
}

template <typename T>
inline T MobjGet(const MOBJ* obj, size_t offset)
{
    T v;
    MobjRead(obj, offset, &v, sizeof v);
    return v;
}

template <typename T>
inline void MobjSet(MOBJ* obj, size_t offset, T v)
{
    MobjWrite(obj, offset, &v, sizeof v);
}
