// Little-endian fields of the fixed-size records that archives carry
// (polygons, mesh triangles, tree nodes): each record is read as one block of
// bytes and its fields are taken from it, or put into it, one by one.
#pragma once

#include <bit>

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

// Returns the 16-bit unsigned value stored little-endian at p.
inline u16 GmLoadU16(const u8* p)
{
    return static_cast<u16>(p[0] | (p[1] << 8));
}

// Returns the 32-bit unsigned value stored little-endian at p.
inline u32 GmLoadU32(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

// Returns the float stored little-endian at p.
inline f32 GmLoadF32(const u8* p)
{
    return std::bit_cast<f32>(GmLoadU32(p));
}

// Returns the three floats x, y, z stored little-endian at p.
inline GmVec3 GmLoadVec3(const u8* p)
{
    return {GmLoadF32(p), GmLoadF32(p + 4), GmLoadF32(p + 8)};
}

// Stores v little-endian at p.
inline void GmStoreU16(u8* p, u16 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

// Stores v little-endian at p.
inline void GmStoreU32(u8* p, u32 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

// Stores v little-endian at p.
inline void GmStoreF32(u8* p, f32 v)
{
    GmStoreU32(p, std::bit_cast<u32>(v));
}

// Stores x, y, z little-endian at p.
inline void GmStoreVec3(u8* p, const GmVec3& v)
{
    GmStoreF32(p, v.x);
    GmStoreF32(p + 4, v.y);
    GmStoreF32(p + 8, v.z);
}
