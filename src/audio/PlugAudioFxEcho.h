// CPlugAudioFxEcho: the echo effect, kind 3. Its 5 parameters form the
// block handed to the device's effect, in member order; each set through the
// member interface is stored as given and tells the listeners.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxEcho : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxEcho, 0x0905B000)
    MW_CHUNK_LIST(CPlugAudioFx, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_WetDryMix = ClassId,
        Member_Feedback,
        Member_LeftDelay,
        Member_RightDelay,
        Member_PanDelay,
    };

    // The parameter block, in the device's order.
    struct SParams
    {
        f32 m_WetDryMix = 0.0f;
        f32 m_Feedback = 0.0f;
        f32 m_LeftDelay = 333.0f;
        f32 m_RightDelay = 333.0f;
        u32 m_PanDelay = 0;
    };
    static_assert(sizeof(SParams) == 5 * sizeof(u32));

    CPlugAudioFxEcho() : CPlugAudioFx(Kind_Echo) {}
    ~CPlugAudioFxEcho() override = default;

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
