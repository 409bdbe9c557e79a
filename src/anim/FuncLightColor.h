// CFuncLightColor: moves a light's colour between two colours along the wave
// of its base (a sine over the period, or flicks inside the flicker window at
// the start of each period), the intensity set to 1. Alpha is kept but not
// used; the caller's state slot is not used.
#pragma once

#include "anim/FuncLight.h"

class CFuncLightColor : public CFuncLight
{
    MW_DECLARE_CLASS(CFuncLightColor, 0x05019000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncLight, {0x05019000, MwChunk_Read}, {0x05019001, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberColor0 = ClassId;
    static constexpr u32 MemberColor1 = ClassId + 1;
    // Older form: wave type, period, both colours, flicker window and count.
    static constexpr u32 ChunkOld = ClassId;
    // Both colours (r, g, b, a each).
    static constexpr u32 ChunkColors = ClassId + 1;

    CFuncLightColor();
    ~CFuncLightColor() override;

    void Apply(f32 phase, GxLight& light, FuncApplyState& state) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The wave's value at the phase: 0 gives Color0, 1 gives Color1.
    f32 GetWave(f32 phase) const;

    const f32* GetColor0() const { return m_Color0; }
    const f32* GetColor1() const { return m_Color1; }
    void SetColor0(f32 r, f32 g, f32 b, f32 a = 1.0f);
    void SetColor1(f32 r, f32 g, f32 b, f32 a = 1.0f);

private:
    f32 m_Color0[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 m_Color1[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
