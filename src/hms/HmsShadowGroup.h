// CHmsShadowGroup: the settings of one group of shadow textures that a
// viewport keeps in its shadow-group table: the texture size, the intensity
// factor, the flag word and the three levels of detail.
//
// A process-wide default table is made by the first viewport (one group of
// 128 x 128) and copied by every viewport at construction.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"

struct CHmsShadowGroup
{
    enum : u32
    {
        Flag_Enable = 1u << 0,
        Flag_Self = 1u << 1,
        Flag_Default = 1u << 2, // set by SetDefault, read by the renderer only
        Flag_ViewDependant = 1u << 10,
        Flag_UseLod = 1u << 11,
        Flag_Static = 1u << 16,
        Flag_StaticDirty = 1u << 17,
        MipSkipMask = 3u,
        MipSkipMax = 3u,
        Lod1MipSkipShift = 12,
        Lod2MipSkipShift = 14,
        // What SetDefault clears (bits 3-11, 13, 15, 16), then sets.
        DefaultClearedFlags = 0x0FF8u | (1u << 13) | (1u << 15) | (1u << 16),
        DefaultFlags = 0x25007u,
        DefaultSize = 128,
    };
    static constexpr u32 LodCount = 3;

    // Intensity 1, factors (1, 0, 0), rotations 0; flags cleared and set as
    // above, bits above 17 left alone. The size is not touched.
    void SetDefault();
    // Stores the two sizes unchanged.
    void SetSize(u32 width, u32 height)
    {
        m_Width = width;
        m_Height = height;
    }

    bool HasFlag(u32 flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    // Static true also clears view dependant and sets static dirty; view
    // dependant true also clears static.
    void SetStatic(bool on);
    void SetViewDependant(bool on);
    // The mip skip of level 1 or 2; values above 3 store 3.
    u32 GetMipSkip(u32 level) const;
    void SetMipSkip(u32 level, u32 skip);
    // Level 0..2 takes the value clamped to 0..1; the other two share the
    // rest in their current proportion, or equally when they are both about
    // zero, so the three always sum to one.
    void SetLodFactor(u32 level, f32 value);

    // The largest power of two not above the value; 0 gives 1.
    static u32 FloorPowerOfTwo(u32 value);

    // The process-wide table every viewport starts from.
    static CExactArray<CHmsShadowGroup>& GetDefaultTable();
    // Puts the default group in the table when it is empty.
    static void MakeDefaultTable();

    u32 m_Width = 0;
    u32 m_Height = 0;
    f32 m_IntensityFactor = 1.f;
    u32 m_Flags = 0;
    f32 m_LodFactors[LodCount] = {1.f, 0.f, 0.f};
    f32 m_LodRotations[2] = {0.f, 0.f}; // levels 1 and 2
};
static_assert(sizeof(CHmsShadowGroup) == 36, "CHmsShadowGroup is nine 32-bit words");
