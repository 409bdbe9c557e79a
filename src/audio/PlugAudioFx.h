// CPlugAudioFx: the abstract base of the audio effects. Each concrete class
// sets its kind (0 chorus, 1 compressor, 2 distortion, 3 echo, 4 flanger,
// 5 gargle, 6 parametric equaliser, 7 I3DL2 reverb, 8 Waves reverb) and keeps
// its parameters as one block of 32-bit values, handed unchanged to the
// device's effect. A parameter set through the member interface tells the
// listeners with the change code ParamsChanged. An effect is transient
// (dropped when its resource is written) until marked persistent; a copy
// keeps the effect it was copied from alive, and a copy added as a group
// (the effects a zone gives to a sound) carries the copy mark.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "plug/base/Plug.h"

class CPlugAudioFx : public CPlug
{
    MW_DECLARE_CLASS(CPlugAudioFx, 0x09057000)
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    // Change code sent to the listeners when the parameter block changes.
    static constexpr u32 ParamsChanged = ClassId;

    enum : u32
    {
        Member_IsPersistent = ClassId,
    };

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
    // Releases the effect it was copied from.
    ~CPlugAudioFx() override;

    // 0x09057000: the effect copied from (none allowed); a read one gives
    // its block before the class's own chunk sets the values read.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    u32 GetFxKind() const { return m_FxKind; }
    bool IsPersistent() const { return m_IsPersistent != 0; }
    void SetIsPersistent(bool persistent) { m_IsPersistent = persistent ? 1u : 0u; }
    bool IsCopy() const { return m_IsCopy != 0; }
    void SetIsCopy(bool copy) { m_IsCopy = copy ? 1u : 0u; }
    CPlugAudioFx* GetCopiedFrom() const { return m_CopiedFrom.Get(); }

    // A new effect of the same class made through the class registry, with
    // this effect's block (CopyParamsFrom); no reference taken on it.
    CPlugAudioFx* CreateCopy();

    // Keeps the other effect as the one copied from (a reference); the
    // concrete classes then copy its whole block. The other must be of the
    // same class.
    virtual void CopyParamsFrom(CPlugAudioFx* other);
    // The parameter block: GetParamsSize bytes of 32-bit values.
    virtual const void* GetParams() const { return nullptr; }
    virtual u32 GetParamsSize() const { return 0; }

protected:
    // The member interface of a block of 32-bit words, word i being member
    // firstMemberId + i: reads answer the word; a set stores the value as it
    // comes (no range check) and tells the listeners. Other members: not
    // handled (MwParam_NotFound and handled false).
    static bool IsBlockMember(CMwMemberPath* path, u32 firstMemberId, u32 count, u32& index);
    u32 BlockGet(CMwMemberPath* path, CMwValueHolder* out, const void* block, u32 index);
    u32 BlockSet(CMwMemberPath* path, const void* value, void* block, u32 index);

private:
    u32 m_FxKind;
    u32 m_IsPersistent = 0;
    u32 m_IsCopy = 0;
    CMwNodRef<CPlugAudioFx> m_CopiedFrom;
};
