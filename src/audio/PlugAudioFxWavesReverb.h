// CPlugAudioFxWavesReverb: the Waves reverb, kind 8. Its 4 parameters form the
// block handed to the device's effect, in member order; each set through the
// member interface is stored as given and tells the listeners.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxWavesReverb : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxWavesReverb, 0x09060000)
    MW_CHUNK_LIST(CPlugAudioFx, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_InGain = ClassId,
        Member_ReverbMix,
        Member_ReverbTime,
        Member_HighFreqRTRatio,
    };

    // The parameter block, in the device's order.
    struct SParams
    {
        f32 m_InGain = 0.0f;
        f32 m_ReverbMix = 0.0f;
        f32 m_ReverbTime = 1000.0f;
        f32 m_HighFreqRTRatio = 0.001f;
    };
    static_assert(sizeof(SParams) == 4 * sizeof(u32));

    CPlugAudioFxWavesReverb() : CPlugAudioFx(Kind_WavesReverb) {}
    ~CPlugAudioFxWavesReverb() override = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // The block in order.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    void CopyParamsFrom(CPlugAudioFx* other) override;
    const void* GetParams() const override { return &m_Params; }
    u32 GetParamsSize() const override { return sizeof(SParams); }
    const SParams& GetValues() const { return m_Params; }
    // Stores the block as given (no notice).
    void SetValues(const SParams& params) { m_Params = params; }

private:
    SParams m_Params;
};
