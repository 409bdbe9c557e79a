/*
 * Pulses a button's text size while focused. Start saves the height and ratio, Update scales both
 * from those saved values and rebuilds the text, and Stop restores them. Scaling from the saved
 * values, never the current ones, keeps the pulse from drifting.
 */
#include "control/GameButtonStretch.h"

#include "control/ControlButton.h"
#include "control/ControlEffectClock.h"
#include "foundation/base/ClassicArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CGameButtonStretch, CControlEffect)

CGameButtonStretch::CGameButtonStretch() = default;

CGameButtonStretch::~CGameButtonStretch() = default;

u32 CGameButtonStretch::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CControlEffect::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_Amplitude);
    ar.ArchiveReal(&m_SecondValue);
    return 0;
}

bool CGameButtonStretch::Attach(CControl* control)
{
    if (!control || !control->IsKindOf(CControlButton::ClassId))
    {
        // With m_Control null, Start, Update and Stop do nothing.
        m_Control = nullptr;
        return false;
    }
    return CControlEffect::Attach(control);
}

void CGameButtonStretch::Start()
{
    if (!m_Control)
        return;
    m_StartTime = ControlEffectNow();
    m_Elapsed = 0;
    // Started again while pulsing: the size saved at the first start stays,
    // or the pulsed size would become the text's size for good.
    if (IsActive())
        return;
    CControlEffect::Start();
    auto* button = static_cast<CControlButton*>(m_Control);
    m_SavedHeight = button->m_Height;
    m_SavedRatio = button->m_RatioXY;
}

void CGameButtonStretch::Update()
{
    if (!m_Control)
        return;
    m_Elapsed = ControlEffectNow() - m_StartTime;
    // With amplitude 0.1: t = 250 gives sin = 1 and scale 0.9, t = 750 gives scale 1.1, and t =
    // 1000 brings it back to 1.
    const f32 scale = 1.f - std::sin(static_cast<f32>(m_Elapsed) * ControlEffectPi * 0.002f) * m_Amplitude;
    auto* button = static_cast<CControlButton*>(m_Control);
    button->m_Height = m_SavedHeight * scale;
    button->m_RatioXY = m_SavedRatio * scale;
    button->RebuildText();
}

void CGameButtonStretch::Stop()
{
    if (!m_Control)
        return;
    auto* button = static_cast<CControlButton*>(m_Control);
    button->m_Height = m_SavedHeight;
    button->m_RatioXY = m_SavedRatio;
    button->RebuildText();
    CControlEffect::Stop();
}
