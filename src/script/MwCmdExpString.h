// CMwCmdExpString: String expressions (kind 5): m_String, then the scratch
// copy handed to reflection.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExp.h"

class CMwCmdExpString : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpString, MwScriptClassId::CMwCmdExpString)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpString, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    // Passes the String kind to the base.
    CMwCmdExpString() : CMwCmdExp(MwExpKind_String) {}

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 IsEqual(const CMwCmdExp* other) const override;
    // Both pointers address m_String itself, so a write through either changes the expression's
    // value at once.
    void* GetValuePtr() override { return &m_String; }
    void* GetValueRef() override { return &m_String; }
    void SetValue(const void* value) override;
    void GetParamValue(CMwValueHolder* holder) override;
    void ToString(CFastString& text) override;

    // The value that Run, SetValue and the archive fill.
    CFastString m_String;
    // Written only by GetParamValue.
    CFastString m_Scratch;
};
