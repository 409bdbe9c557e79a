// CGameButtonEffect: while its control has focus, the text colour pulses from
// HighlightColor at full strength down to a fifth of it and back, once a
// second; NormalColor comes back when the focus goes. It serves buttons and
// enumeration choosers.
#pragma once

#include "control/ControlEffect.h"
#include "foundation/param/MwMemberInfo.h"

class CGameButtonEffect : public CControlEffect
{
    MW_DECLARE_CLASS(CGameButtonEffect, 0x03016000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControlEffect, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberNormalColor = ClassId,
        MemberHighlightColor,
    };

    // Normal white, highlight red, both opaque.
    CGameButtonEffect();
    ~CGameButtonEffect() override;

    // NormalColor r, g, b, a then HighlightColor r, g, b, a.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Unattached: nothing. The start time taken.
    void Start() override;
    // Unattached: nothing. h = cos(t x pi x 0.002) x 0.4 + 0.6, t the
    // milliseconds since Start; the text colour becomes HighlightColor with
    // r, g, b scaled by h.
    void Update() override;
    // Unattached: nothing. The text colour becomes NormalColor.
    void Stop() override;
    // A CControlButton or a CControlEnum; anything else is refused.
    bool Attach(CControl* control) override;

    f32 m_NormalColor[4] = {1.f, 1.f, 1.f, 1.f};
    f32 m_HighlightColor[4] = {1.f, 0.f, 0.f, 1.f};

private:
    // The colour given to the control: a button or an enum recolours its
    // texts in place, or rebuilds them when asked.
    void ApplyColor(const f32 (&color)[4], bool rebuild);

    u32 m_Elapsed = 0;
    u32 m_StartTime = 0;
};
