// CPlugAudioFxDistortion: the distortion effect, kind 2. Its 5 parameters form the
// block handed to the device's effect, in member order; each set through the
// member interface is stored as given and tells the listeners.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxDistortion : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxDistortion, 0x0905A000)
    MW_CHUNK_LIST(CPlugAudioFx, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Gain = ClassId,
        Member_Edge,
        Member_PostEQCenterFrequency,
        Member_PostEQBandwidth,
        Member_PreLowpassCutoff,
    };

    // The parameter block, in the device's order.
    struct SParams
    {
        f32 m_Gain = 0.0f;
        f32 m_Edge = 50.0f;
        f32 m_PostEQCenterFrequency = 4000.0f;
        f32 m_PostEQBandwidth = 4000.0f;
        f32 m_PreLowpassCutoff = 4000.0f;
    };
    static_assert(sizeof(SParams) == 5 * sizeof(u32));

    CPlugAudioFxDistortion() : CPlugAudioFx(Kind_Distortion) {}
    ~CPlugAudioFxDistortion() override = default;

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
