// CMwCmdExpVec3: vector expressions (kind 7); the literal builds its
// value from 3 Num component expressions. Its text comes from the
// components' texts ("[1,2.5]"; "[,,]" without components).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"
#include "script/MwCmdExpComponents.h"
#include "script/MwCmdExpNum.h"

class CMwCmdExpVec3 : public CMwCmdExpComponentsOf<GmVec3, CMwCmdExpNum, 3>
{
    MW_DECLARE_CLASS(CMwCmdExpVec3, MwScriptClassId::CMwCmdExpVec3)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpVec3, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpVec3() : CMwCmdExpComponentsOf(MwExpKind_Vec3, ClassId, {&m_Exp1, &m_Exp2, &m_Exp3}) {}

    // The literal: runs the components and takes their real values; a
    // literal missing a component keeps its value.
    void Run() override;

    CMwNodRef<CMwCmdExpNum> m_Exp1;
    CMwNodRef<CMwCmdExpNum> m_Exp2;
    CMwNodRef<CMwCmdExpNum> m_Exp3;
};
