// CFuncColor: mixes two colours by a blend factor in [0, 1] and offers the
// mix as the read-only member OutColor (red, green and blue mixed, alpha that
// of Color0), recomputed whenever Blend or a colour changes, for scripts and
// data that read members by name.
#pragma once

#include "anim/Func.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncColor : public CFunc
{
    MW_DECLARE_CLASS(CFuncColor, 0x05017000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFunc, {0x05017000, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberBlend = ClassId;
    static constexpr u32 MemberColor0 = ClassId + 1;
    static constexpr u32 MemberColor1 = ClassId + 2;
    static constexpr u32 MemberOutColor = ClassId + 3;
    // Both colours (r, g, b, a each) and the blend.
    static constexpr u32 ChunkColors = ClassId;

    CFuncColor();
    ~CFuncColor() override;

    // Blend clamped to [0, 1]; Color0 and Color1 whole (r, g, b) or one
    // component; each recomputes OutColor. OutColor itself is refused.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Stores b clamped to [0, 1] (not a number: 0) and mixes again.
    void SetBlend(f32 blend);
    void SetColor0(f32 r, f32 g, f32 b, f32 a = 1.0f);
    void SetColor1(f32 r, f32 g, f32 b, f32 a = 1.0f);
    f32 GetBlend() const { return m_Blend; }
    const f32* GetColor0() const { return m_Color0; }
    const f32* GetColor1() const { return m_Color1; }
    const f32* GetOutColor() const { return m_OutColor; }

private:
    void UpdateOutColor();

    f32 m_Blend = 0.0f;
    f32 m_Color0[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 m_Color1[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    f32 m_OutColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
