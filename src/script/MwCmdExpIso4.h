// CMwCmdExpIso4: transform expressions (kind 3); the literal builds its value
// from four Vec3 components: the X, Y and Z axes (the rotation's columns) and
// the position. Two transforms never compare equal, and none converts to text.
#pragma once

#include "geometry/GmIso4.h"
#include "script/MwCmdExp.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpIso4 : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpIso4, MwScriptClassId::CMwCmdExpIso4)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpIso4, MwChunk_ReadWrite})
public:
    CMwCmdExpIso4() : CMwCmdExp(MwExpKind_Iso4) {}

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The literal; one missing component leaves the value as it is.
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
    // Leaves the text and logs "Iso4 not converted in string".
    void ToString(CFastString& text) override;

    CMwNodRef<CMwCmdExpVec3> m_AxisX;
    CMwNodRef<CMwCmdExpVec3> m_AxisY;
    CMwNodRef<CMwCmdExpVec3> m_AxisZ;
    CMwNodRef<CMwCmdExpVec3> m_Position;
    GmIso4 m_Value{};

private:
    CMwNodRef<CMwCmdExpVec3>* const m_Refs[4] = {&m_AxisX, &m_AxisY, &m_AxisZ, &m_Position};
};
