/*
 * Reflects and archives one u32 per key and evaluates them as a step: the value of the lower key
 * around a time, found through the caller's cursor.
 */
#include "anim/FuncKeysNatural.h"

#include "anim/FuncKeysArchive.h"

MW_REGISTER_CLASS(CFuncKeysNatural, CFuncKeys)

struct CFuncKeysNatural::SMwMembers
{
    using C = CFuncKeysNatural;
    static inline CMwMemberInfoContainer Naturals = MwMemberContainer(
        MwContainerCode(EMwType_Natural, EMwForm_ExactArray), MemberNaturals, "Naturals",
        MW_FIELD(C, m_Naturals), "Naturals", MwAccess_Read, MwToolFlags_Default, MwAccess_Rights, "N");
    static inline CMwMemberInfo* const Table[] = {&Naturals};
};
MW_REGISTER_MEMBERS(CFuncKeysNatural, CFuncKeysNatural::SMwMembers::Table)

u32 CFuncKeysNatural::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkValues)
        return CFuncKeys::ArchiveChunk(ar, chunkId);
    FuncArchiveRawArray(ar, m_Naturals, "Natural keys");
    return 0;
}

u32 CFuncKeysNatural::GetValue(f32 t, FuncApplyState* state) const
{
    FuncKeysCursor& cursor = FuncKeysCursorOf(state);
    // FindKey moves the cursor in place, so the next call at a later time starts there; past the
    // last key the lower index is n-1, which holds the last value.
    FindKey(t, cursor.m_Lower);
    const u32* value = FuncArrayAt(m_Naturals, cursor.m_Lower);
    return value ? *value : 0;
}
