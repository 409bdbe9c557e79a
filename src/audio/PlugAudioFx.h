// CPlugAudioFx: the abstract base of the audio effects. Least form until the
// audio runtime completes it: the effect kind that each concrete class sets
// (0 chorus, 1 compressor, 2 distortion, 3 echo, 4 flanger, 5 gargle,
// 6 parametric equaliser, 7 I3DL2 reverb, 8 Waves reverb), the mark of an
// effect that a zone gave to a sound, and the copy a zone gives to each
// sound played in it.
#pragma once

#include "plug/base/Plug.h"

class CPlugAudioFx : public CPlug
{
    MW_DECLARE_CLASS(CPlugAudioFx, 0x09057000)
public:
    // Change code sent to the listeners when the parameters change.
    static constexpr u32 Notice_ParamsChanged = ClassId;

    enum : u32
    {
        Kind_Chorus = 0,
        Kind_Compressor = 1,
        Kind_Distortion = 2,
        Kind_Echo = 3,
        Kind_Flanger = 4,
        Kind_Gargle = 5,
        Kind_ParamEq = 6,
        Kind_Reverb = 7,
        Kind_WavesReverb = 8,
    };

    explicit CPlugAudioFx(u32 kind = 0) : m_FxKind(kind) {}
    ~CPlugAudioFx() override = default;

    u32 GetFxKind() const { return m_FxKind; }
    bool IsZoneGiven() const { return m_IsZoneGiven != 0; }
    void SetZoneGiven(bool given) { m_IsZoneGiven = given ? 1u : 0u; }

    // A new effect of the same class with the same values (not marked, no
    // reference taken).
    CPlugAudioFx* Clone() const;

protected:
    // Copies the class's own values from an effect of the same class.
    virtual void CopyParamsFrom(const CPlugAudioFx& other);

private:
    u32 m_FxKind;
    u32 m_IsZoneGiven = 0;
};
