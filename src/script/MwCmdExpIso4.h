// CMwCmdExpIso4: transform expressions (kind 3); the literal builds its value
// from four Vec3 components: the X, Y and Z axes (the rotation's columns) and
// the position. Two transforms never compare equal, and none converts to text.
#pragma once

#include "geometry/GmIso4.h"
#include "script/MwCmdExpComponents.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpIso4 : public CMwCmdExpComponentsOf<GmIso4, CMwCmdExpVec3, 4>
{
    MW_DECLARE_CLASS(CMwCmdExpIso4, MwScriptClassId::CMwCmdExpIso4)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpIso4, MwChunk_ReadWrite})
public:
    CMwCmdExpIso4()
        : CMwCmdExpComponentsOf(MwExpKind_Iso4, ClassId, {&m_AxisX, &m_AxisY, &m_AxisZ, &m_Position})
    {
    }

    // The literal; one missing component leaves the value as it is.
    void Run() override;
    u32 IsEqual(const CMwCmdExp* other) const override;
    // Leaves the text and logs "Iso4 not converted in string".
    void ToString(CFastString& text) override;

    CMwNodRef<CMwCmdExpVec3> m_AxisX;
    CMwNodRef<CMwCmdExpVec3> m_AxisY;
    CMwNodRef<CMwCmdExpVec3> m_AxisZ;
    CMwNodRef<CMwCmdExpVec3> m_Position;
};
