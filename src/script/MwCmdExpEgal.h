// CMwCmdExpEgal: Value1 equals Value2. Run runs both operands, then compares
// them with the first one's IsEqual (Integer and Real never equal, vectors
// within the vector threshold, Iso4 never, strings case-sensitively);
// operands of different expression kinds compare unequal. Value1 and Value2
// may be assigned through reflection (the node is then held counted).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpOperands.h"

class CMwMemberPath;

// 1 when both operands are present, of one expression kind, and the first
// one's IsEqual holds for the second.
u32 ScriptExpressionsEqual(const CMwCmdExp* first, const CMwCmdExp* second);

// The assignment of the operand member at the path's cursor (Value1 or
// Value2 of the equality classes): the node is held counted and bound to the
// owner's block; a node that is not an expression, or one that holds the
// owner, is refused (NotFound). Forwards the rest of a longer path into the
// node held.
u32 ScriptSetEqualityOperand(CMwCmdScript* owner, CMwNodRef<CMwCmdExp>& slot, CMwMemberPath* path,
                             const void* value);

class CMwCmdExpEgal : public CMwCmdExpBinaryOf<CMwCmdExpBool, CMwCmdExp, CMwCmdExp>
{
    MW_DECLARE_CLASS(CMwCmdExpEgal, MwScriptClassId::CMwCmdExpEgal)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpEgal, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpEgal() = default;

    // 0x0103B000: the Bool; 0x01040000: Value1, Value2.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
};
