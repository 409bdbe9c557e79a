// GxLight: what a light emits, independently of where it is placed: colour,
// intensity (negative: an inverted light), the lighting passes it takes part
// in, and a colour premultiplied by the intensity that every setter and every
// read keeps in step. The base of the eight light descriptions (engine 0x04).
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"

class GxLight : public CMwNod
{
    MW_DECLARE_CLASS(GxLight, 0x04001000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {0x04001000, MwChunk_Read}, {0x04001001, MwChunk_Read}, {0x04001002, MwChunk_Read},
                  {0x04001003, MwChunk_Read}, {0x04001004, MwChunk_ReadWrite})

public:
    // Flag bits; the others stay 0.
    enum : u32
    {
        Flag_DoLighting = 0x1,
        Flag_LightMapOnly = 0x2,
        Flag_IsShadowGen = 0x4,
        Flag_DoSpecular = 0x8,
    };
    enum : u32
    {
        Member_Color = ClassId,
        Member_Intensity,
        Member_DoLighting,
        Member_LightMapOnly,
        Member_IsInversed,
        Member_IsShadowGen,
        Member_DoSpecular,
    };
    // Kinds answered by GetLightType.
    enum : u32
    {
        Kind_Plain = 0,
        Kind_Directional = 1,
        Kind_Point = 2,
        Kind_Ball = 3,
        Kind_Frustrum = 4,
        Kind_Spot = 5,
    };

    GxLight();

    // Color and the four flags.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // Color, Intensity (a value above 1 logs a warning and stays), the flags,
    // IsInversed (intensity -1 or 1).
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    virtual u32 GetLightType() const;
    // Intensity 1, colour white, IsShadowGen cleared (other flags kept).
    virtual void SetDefault();

    // Both set, the premultiplied colour recomputed; no warning.
    void SetColor(const GmVec3& colour, f32 intensity);
    bool IsInversed() const { return m_Intensity < 0.0f; }
    bool HasFlag(u32 flag) const { return (m_Flags & flag) != 0; }

    u32 m_Flags;
    GmVec3 m_Color;
    f32 m_Intensity;
    GmVec3 m_Premultiplied; // m_Color × m_Intensity

protected:
    void UpdatePremultiplied() { m_Premultiplied = m_Color * m_Intensity; }
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    // The line logged for an intensity above 1 (set or read).
    static void WarnIntensity(f32 intensity);
};
