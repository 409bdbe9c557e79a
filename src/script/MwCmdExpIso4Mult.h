// CMwCmdExpIso4Mult: the composition of the Iso4 A (Value1) followed by the
// Iso4 B (Value2): rotation R_B R_A, translation R_B t_A + t_B. The Iso4
// chunk is empty; the operands are in chunk 0x01063000, shared with
// CMwCmdExpIso4Inverse. A's value is copied before B runs.
#pragma once

#include "script/MwCmdExpIso4.h"
#include "script/MwCmdExpOperands.h"

// The operand chunk of the two transform operators.
inline constexpr u32 ScriptIso4OperandChunk = MwScriptClassId::CMwCmdExpIso4Ident;

class CMwCmdExpIso4Mult : public CMwCmdExpBinaryOf<CMwCmdExpIso4, CMwCmdExpIso4, CMwCmdExpIso4>
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Mult, MwScriptClassId::CMwCmdExpIso4Mult)
    MW_CHUNK_LIST(CMwCmdExpIso4, {ScriptIso4OperandChunk, MwChunk_ReadWrite})
public:
    CMwCmdExpIso4Mult() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpIso4::ClassId, ScriptIso4OperandChunk);
    }
    void Run() override;
};
