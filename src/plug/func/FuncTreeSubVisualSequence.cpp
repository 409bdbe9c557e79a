/*
 * Implements the sub-visual sequence. A natural-key track, created with the function, maps the
 * phase to an index that Apply writes into the node's sub-visual flag bits; the function does not
 * animate (IsActive is false). Its chunks archive the keys and an id. Reflection reads the keys
 * object and accepts only sets that go on into it.
 */
#include "plug/func/FuncTreeSubVisualSequence.h"

#include "foundation/param/MwMemberSteps.h"
#include "plug/tree/PlugTree.h"

MW_REGISTER_CLASS(CFuncTreeSubVisualSequence, CFuncTree)

struct CFuncTreeSubVisualSequence::SMwMembers
{
    using C = CFuncTreeSubVisualSequence;
    static inline CMwMemberInfoClass SubKeys =
        MwMemberClass(Member_SubKeys, "SubKeys", MW_NO_FIELD, "SubKeys",
                      MwAccess_Read | MwAccess_VirtualGet | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CFuncKeysNatural::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&SubKeys};
};
MW_REGISTER_MEMBERS(CFuncTreeSubVisualSequence, CFuncTreeSubVisualSequence::SMwMembers::Table)

CFuncTreeSubVisualSequence::CFuncTreeSubVisualSequence() : m_SubKeys(new CFuncKeysNatural) {}

CFuncTreeSubVisualSequence::~CFuncTreeSubVisualSequence() = default;

u32 CFuncTreeSubVisualSequence::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkKeys:
        m_SubKeys->Archive(ar);
        return 0;
    case ChunkId:
        m_Id.Archive(ar);
        return 0;
    default:
        return CFuncTree::ArchiveChunk(ar, chunkId);
    }
}

u32 CFuncTreeSubVisualSequence::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) != Member_SubKeys)
        return CFuncTree::VirtualGet(path, out);
    return MwAnswerNod(path, out, m_SubKeys.Get());
}

u32 CFuncTreeSubVisualSequence::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_SubKeys)
        return CFuncTree::VirtualSet(path, value);
    // The keys themselves are the function's own: only a path that goes on
    // into them sets something.
    u32 result = MwParam_NullOrRange;
    MwForwardPastNod(path, m_SubKeys.Get(), result, [&](CMwNod& keys) { return keys.ParamSet(path, value); });
    return result;
}

bool CFuncTreeSubVisualSequence::IsActive() const
{
    return false;
}

void CFuncTreeSubVisualSequence::Apply(f32 phase, CPlugTree* tree, FuncApplyState& state)
{
    if (!tree)
        return;
    const u32 keyCount = m_SubKeys->GetKeyCount();
    // The phase scales the last key's x, so phase 1 reaches the last key; with no keys the lookup
    // is at 0. Example: a last x of 10 at phase 0.3 looks up at 3.
    const f32 last = keyCount ? m_SubKeys->GetXs()[keyCount - 1] : 0.f;
    // The caller's state slot serves the key lookup, and the result is kept to its low 15 bits.
    const u32 index = m_SubKeys->GetValue(last * phase, &state) & 0x7FFFu;
    // The sub-visual bits are cleared first, then the index is set at its shift; index 0 leaves
    // them clear.
    tree->SetFlag(CPlugTree::SubVisualMask, false);
    tree->SetFlag(index << CPlugTree::SubVisualShift, index != 0);
}
