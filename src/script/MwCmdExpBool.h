// CMwCmdExpBool: Bool expressions (kind 0); the literal reads its value from
// chunk 0x0103B000.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExp.h"

class CMwCmdExpBool : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpBool, MwScriptClassId::CMwCmdExpBool)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpBool, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    // The kind is fixed to Bool (0), so GetKind tells callers which value layout follows.
    CMwCmdExpBool() : CMwCmdExp(MwExpKind_Bool) {}

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 IsEqual(const CMwCmdExp* other) const override;
    // Both accessors return m_Bool's address, so writing through either changes the expression's
    // value in place.
    void* GetValuePtr() override { return &m_Bool; }
    void* GetValueRef() override { return &m_Bool; }
    void SetValue(const void* value) override;
    void GetParamValue(CMwValueHolder* holder) override;
    void ToString(CFastString& text) override;

    // 0 is false; any nonzero value acts as true in ToString and in the And operator's test.
    u32 m_Bool = 0;
};
