// CMwCmdExpEnum: Enum expressions (kind 2): an index into the texts of an
// enumerated member, and that member's descriptor.
#pragma once

#include "script/MwCmdExp.h"

struct CMwMemberInfoEnum;

class CMwCmdExpEnum : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpEnum, MwScriptClassId::CMwCmdExpEnum)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpEnum, MwChunk_ReadWrite})
public:
    CMwCmdExpEnum() : CMwCmdExp(MwExpKind_Enum) {}

    // Value, then the member id of the enumerated member; an id that names
    // no enumerated member fails the read.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 IsEqual(const CMwCmdExp* other) const override;
    void* GetValuePtr() override { return &m_Value; }
    void* GetValueRef() override { return &m_Value; }
    void SetValue(const void* value) override;
    void GetParamValue(CMwValueHolder* holder) override;
    // The member's text of the value; empty beyond the texts or without member.
    void ToString(CFastString& text) override;

    u32 m_Value = 0;
    const CMwMemberInfoEnum* m_Enum = nullptr;
};
