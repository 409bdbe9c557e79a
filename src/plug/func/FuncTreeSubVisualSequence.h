// CFuncTreeSubVisualSequence: picks the sub-visual a node shows from a keyed
// sequence of indices. Its keys (a CFuncKeysNatural it owns, member SubKeys,
// read only) are read at the phase times the last key's time (0 without
// keys) as a step; the low 15 bits of the value become the node's
// sub-visual index (flag bits 17 to 31), the other flags kept. The key-search
// cursor lives in the caller's state slot. It has an Id of its own, and
// answers false to IsActive.
#pragma once

#include "anim/FuncKeysNatural.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/func/FuncTree.h"

class CFuncTreeSubVisualSequence : public CFuncTree
{
    MW_DECLARE_CLASS(CFuncTreeSubVisualSequence, 0x05031000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncTree, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    static constexpr u32 Member_SubKeys = ClassId;
    // The keys as a whole node body (their chunks and the end mark), with no
    // class id before it; then the Id.
    static constexpr u32 ChunkKeys = ClassId;
    static constexpr u32 ChunkId = ClassId + 1;

    CFuncTreeSubVisualSequence();
    ~CFuncTreeSubVisualSequence() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    // SubKeys answers the keys (a path may go on into them); the member
    // itself is not set.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    bool IsActive() const override;
    void Apply(f32 phase, CPlugTree* tree, FuncApplyState& state) override;

    // Never null.
    CFuncKeysNatural* GetSubKeys() const { return m_SubKeys.Get(); }

private:
    CMwNodRef<CFuncKeysNatural> m_SubKeys;
    MwId m_Id;
};
