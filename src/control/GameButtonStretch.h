// CGameButtonStretch: while its button has focus, the button's text pulses in
// size, once a second between (1 - amplitude) and (1 + amplitude) times its
// size, starting by shrinking. It serves buttons only.
#pragma once

#include "control/ControlEffect.h"

class CGameButtonStretch : public CControlEffect
{
    MW_DECLARE_CLASS(CGameButtonStretch, 0x03017000)
    MW_CHUNK_LIST(CControlEffect, {ClassId, MwChunk_ReadWrite})
public:
    // Amplitude 0.1, second value 0.1.
    CGameButtonStretch();
    ~CGameButtonStretch() override;

    // Real amplitude, real second value.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Unattached: nothing. The start time taken and the button's text size
    // saved (kept when started again while active).
    void Start() override;
    // Unattached: nothing. The text size scaled by
    // 1 - sin(t x pi x 0.002) x amplitude, t the milliseconds since Start.
    void Update() override;
    // Unattached: nothing. The saved size back, the text rebuilt.
    void Stop() override;
    // A CControlButton only; anything else is refused and leaves the effect
    // unattached.
    bool Attach(CControl* control) override;

    f32 GetAmplitude() const { return m_Amplitude; }
    void SetAmplitude(f32 amplitude) { m_Amplitude = amplitude; }
    f32 GetSecondValue() const { return m_SecondValue; }

private:
    f32 m_SavedHeight = 0.f;
    f32 m_SavedRatio = 0.f;
    f32 m_Amplitude = 0.1f;
    f32 m_SecondValue = 0.1f; // stored and read back only
    u32 m_Elapsed = 0;
    u32 m_StartTime = 0;
};
