// CMwCmdBlockCast: a case block of a SwitchType. It declares its own copy of
// the switched variable; a lookup that finds that copy here marks the record
// cast, with the case's class id as qualifier.
#pragma once

#include "foundation/base/FastString.h"
#include "script/MwCmdBlock.h"

class CMwCmdBlockCast : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CMwCmdBlockCast, MwScriptClassId::CMwCmdBlockCast)
    MW_CHUNK_LIST(CMwCmdBlock, {MwScriptClassId::CMwCmdBlockCast, MwChunk_ReadWrite})
public:
    CMwCmdBlockCast() = default;

    // This block's live variables, then the parent block's lookup.
    u32 FindVariable(CBlockVariable& record) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    CFastString m_CastVariableName;
    u32 m_CastClassId = 0;
};
