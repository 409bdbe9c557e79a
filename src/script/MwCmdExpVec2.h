// CMwCmdExpVec2: vector expressions (kind 6); the literal builds its
// value from 2 Num component expressions. Its text comes from the
// components' texts ("[1,2.5]"; "[,]" without components).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec2.h"
#include "script/MwCmdExpComponents.h"
#include "script/MwCmdExpNum.h"

class CMwCmdExpVec2 : public CMwCmdExpComponentsOf<GmVec2, CMwCmdExpNum, 2>
{
    MW_DECLARE_CLASS(CMwCmdExpVec2, MwScriptClassId::CMwCmdExpVec2)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpVec2, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpVec2() : CMwCmdExpComponentsOf(MwExpKind_Vec2, ClassId, {&m_Exp1, &m_Exp2}) {}

    // The literal: runs the components and takes their real values; a
    // literal missing a component keeps its value.
    void Run() override;

    CMwNodRef<CMwCmdExpNum> m_Exp1;
    CMwNodRef<CMwCmdExpNum> m_Exp2;
};
