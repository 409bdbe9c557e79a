// CPlugAudioFxGargle: the gargle effect, kind 5. Its 2 parameters form the
// block handed to the device's effect, in member order; each set through the
// member interface is stored as given and tells the listeners.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxGargle : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxGargle, 0x0905D000)
    MW_CHUNK_LIST(CPlugAudioFx, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_RateHz = ClassId,
        Member_WaveShape,
    };

    // The parameter block, in the device's order.
    struct SParams
    {
        s32 m_RateHz = 1;
        u32 m_WaveShape = 0;
    };
    static_assert(sizeof(SParams) == 2 * sizeof(u32));

    CPlugAudioFxGargle() : CPlugAudioFx(Kind_Gargle) {}
    ~CPlugAudioFxGargle() override = default;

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
