// CPlugAudioFxChorus: the chorus effect, kind 0. Its 7 parameters form the
// block handed to the device's effect, in member order; each set through the
// member interface is stored as given and tells the listeners.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxChorus : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxChorus, 0x09058000)
    MW_CHUNK_LIST(CPlugAudioFx, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_WetDryMix = ClassId,
        Member_Depth,
        Member_Feedback,
        Member_Frequency,
        Member_Waveform,
        Member_Delay,
        Member_Phase,
    };

    // The parameter block, in the device's order.
    struct SParams
    {
        f32 m_WetDryMix = 0.0f;
        f32 m_Depth = 25.0f;
        f32 m_Feedback = 0.0f;
        f32 m_Frequency = 0.0f;
        u32 m_Waveform = 1;
        f32 m_Delay = 0.0f;
        u32 m_Phase = 2;
    };
    static_assert(sizeof(SParams) == 7 * sizeof(u32));

    CPlugAudioFxChorus() : CPlugAudioFx(Kind_Chorus) {}
    ~CPlugAudioFxChorus() override = default;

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
