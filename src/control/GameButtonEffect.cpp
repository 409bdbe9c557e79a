/*
 * Recolours a button's or an enum's text while it has focus. Attach accepts only those two kinds,
 * Start takes the clock, and each Update scales the highlight by a cosine of the elapsed time.
 * Stop writes the normal colour back through a rebuild. A refused Attach leaves m_Control null,
 * which turns Start, Update and Stop into no-ops.
 */
#include "control/GameButtonEffect.h"

#include "control/ControlButton.h"
#include "control/ControlEffectClock.h"
#include "control/ControlEnum.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

#include <cmath>

MW_REGISTER_CLASS(CGameButtonEffect, CControlEffect)

struct CGameButtonEffect::SMwMembers
{
    using C = CGameButtonEffect;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    // Only the first three components (r, g, b) are exposed as members; alpha is reached through
    // the chunk alone.
    static inline CMwMemberInfo NormalColor =
        MwMemberValue(EMwType_Color, MemberNormalColor, "NormalColor",
                      MW_FIELD_HEAD(C, m_NormalColor, f32[3]), "Normal Color", ReadWrite);
    static inline CMwMemberInfo HighlightColor =
        MwMemberValue(EMwType_Color, MemberHighlightColor, "HighlightColor",
                      MW_FIELD_HEAD(C, m_HighlightColor, f32[3]), "Highlight Color", ReadWrite);
    static inline CMwMemberInfo* const Table[] = {&NormalColor, &HighlightColor};
};
MW_REGISTER_MEMBERS(CGameButtonEffect, CGameButtonEffect::SMwMembers::Table)

CGameButtonEffect::CGameButtonEffect() = default;

CGameButtonEffect::~CGameButtonEffect() = default;

u32 CGameButtonEffect::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CControlEffect::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(m_NormalColor, 4);
    ar.ArchiveReal(m_HighlightColor, 4);
    return 0;
}

bool CGameButtonEffect::Attach(CControl* control)
{
    if (!control || !(control->IsKindOf(CControlButton::ClassId) || control->IsKindOf(CControlEnum::ClassId)))
    {
        // Cleared so that the null guards in Start, Update and Stop skip all work for this effect.
        m_Control = nullptr;
        return false;
    }
    return CControlEffect::Attach(control);
}

void CGameButtonEffect::ApplyColor(const f32 (&color)[4], bool rebuild)
{
    if (m_Control->IsKindOf(CControlButton::ClassId))
    {
        auto* button = static_cast<CControlButton*>(m_Control);
        // Pulse frames recolour in place; the text is rebuilt only when Stop restores the normal
        // colour.
        if (!rebuild)
        {
            button->SetColor(color[0], color[1], color[2], color[3]);
            return;
        }
        for (u32 i = 0; i < 3; ++i)
            button->m_Color[i] = color[i];
        button->m_Alpha = color[3];
        button->RebuildText();
        return;
    }
    auto* chooser = static_cast<CControlEnum*>(m_Control);
    if (!rebuild)
    {
        chooser->SetTextColor(color);
        return;
    }
    for (u32 i = 0; i < 4; ++i)
        chooser->m_Color[i] = color[i];
    chooser->UpdateVisual();
}

void CGameButtonEffect::Start()
{
    if (!m_Control)
        return;
    CControlEffect::Start();
    m_StartTime = ControlEffectNow();
    m_Elapsed = 0;
}

void CGameButtonEffect::Update()
{
    if (!m_Control)
        return;
    m_Elapsed = ControlEffectNow() - m_StartTime;
    // Period of 1000 ms: t = 0 gives h = 1, t = 500 gives cos(pi) = -1 so h = 0.2, and t = 1000
    // gives 1 again. Alpha stays the highlight's.
    const f32 h = std::cos(static_cast<f32>(m_Elapsed) * ControlEffectPi * 0.002f) * 0.4f + 0.6f;
    const f32 color[4] = {m_HighlightColor[0] * h, m_HighlightColor[1] * h, m_HighlightColor[2] * h,
                          m_HighlightColor[3]};
    ApplyColor(color, false);
}

void CGameButtonEffect::Stop()
{
    if (!m_Control)
        return;
    // Rebuild is requested so the restored colour replaces the pulsed one in the texts.
    ApplyColor(m_NormalColor, true);
    CControlEffect::Stop();
}
