// The vertex record of 3-D visuals: position, normal and a colour of four
// floats (red, green, blue, alpha). The mesh code below the resources builds
// and reads it; the resources give it its file form (below), the same 40
// bytes little-endian.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmRecordBytes.h"
#include "geometry/GmVec3.h"

struct CPlugVertex
{
    GmVec3 m_Position;
    GmVec3 m_Normal;
    f32 m_Color[4]; // r, g, b, a

    static constexpr u32 Bytes = 40;

    void ToBytes(u8* p) const
    {
        GmStoreVec3(p, m_Position);
        GmStoreVec3(p + 12, m_Normal);
        for (u32 i = 0; i < 4; ++i)
            GmStoreF32(p + 24 + 4 * i, m_Color[i]);
    }
    void FromBytes(const u8* p)
    {
        m_Position = GmLoadVec3(p);
        m_Normal = GmLoadVec3(p + 12);
        for (u32 i = 0; i < 4; ++i)
            m_Color[i] = GmLoadF32(p + 24 + 4 * i);
    }
};
static_assert(sizeof(CPlugVertex) == CPlugVertex::Bytes, "CPlugVertex is ten floats");
