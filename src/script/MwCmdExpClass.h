// CMwCmdExpClass: node expressions (kind 1): the node (neither owned nor
// counted) and the class id the reads keep a node of (chunk 0x01056000). The
// literal is the null node.
#pragma once

#include "script/MwCmdExp.h"

class CMwCmdExpClass : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpClass, MwScriptClassId::CMwCmdExpClass)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpClass, MwChunk_ReadWrite})
public:
    CMwCmdExpClass() : CMwCmdExp(MwExpKind_Class) {}

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The literal: the value becomes null.
    void Run() override;
    u32 IsEqual(const CMwCmdExp* other) const override;
    void* GetValuePtr() override { return &m_Value; }
    void* GetValueRef() override { return &m_Value; }
    void SetValue(const void* value) override;
    void GetParamValue(CMwValueHolder* holder) override;
    // "Null", the node's identifier name, or "Nod".
    void ToString(CFastString& text) override;

    CMwNod* GetValue() const { return m_Value; }
    u32 GetExpectedClassId() const { return m_ExpectedClassId; }
    void SetExpectedClassId(u32 classId) { m_ExpectedClassId = classId; }

protected:
    CMwNod* m_Value = nullptr; // not counted
    u32 m_ExpectedClassId = 0;
};
