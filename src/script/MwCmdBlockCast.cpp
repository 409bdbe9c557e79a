// CMwCmdBlockCast: the cast lookup and the archive form.
#include "script/MwCmdBlockCast.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdBlockCast, CMwCmdBlock)

u32 CMwCmdBlockCast::FindVariable(CBlockVariable& record)
{
    // A variable this block declares itself is copied into the record; only the switched
    // variable's copy is also marked cast, with the case's class id as its qualifier.
    if (CBlockVariable* variable = FindLiveVariable(record.m_Name))
    {
        record.Assign(*variable);
        if (record.m_Name.Compare(m_CastVariableName) == 0)
        {
            record.m_Cast = 1;
            record.m_Qualifier = m_CastClassId;
        }
        return 1;
    }
    // Not declared here: the enclosing block continues the search, and with no parent the lookup
    // fails with 0.
    return m_ParentBlock ? m_ParentBlock->FindVariable(record) : 0;
}

u32 CMwCmdBlockCast::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdBlock::ArchiveChunk(ar, chunkId);
    // The name is archived before the class id, so reading must keep this order.
    ar.ArchiveString(&m_CastVariableName);
    ar.ArchiveNat32(&m_CastClassId);
    return 0;
}
