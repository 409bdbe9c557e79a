// CMwCmdExpVec3: vector expressions (kind MwExpKind_Vec3); the literal builds its
// value from 3 Num component expressions.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"
#include "script/MwCmdExp.h"
#include "script/MwCmdExpNum.h"

class CMwCmdExpVec3 : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpVec3, MwScriptClassId::CMwCmdExpVec3)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpVec3, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpVec3() : CMwCmdExp(MwExpKind_Vec3) {}

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The literal: runs the components and takes their real values; a
    // literal missing a component keeps its value.
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    u32 IsEqual(const CMwCmdExp* other) const override;
    void* GetValuePtr() override { return &m_Value; }
    void* GetValueRef() override { return &m_Value; }
    void SetValue(const void* value) override;
    void GetParamValue(CMwValueHolder* holder) override;
    // From the components' texts: "[1,2.5]"; without components "[,,]".
    void ToString(CFastString& text) override;

    CMwNodRef<CMwCmdExpNum> m_Exp1;
    CMwNodRef<CMwCmdExpNum> m_Exp2;
    CMwNodRef<CMwCmdExpNum> m_Exp3;
    GmVec3 m_Value{};

private:
    CMwNodRef<CMwCmdExpNum>* const m_Refs[3] = {&m_Exp1, &m_Exp2, &m_Exp3};
};
