// CMwCmdExpNumIdent: reads an Integer or Real variable, or one component
// (0.. of a Vec2, Vec3 or Iso4) or the length (component -1 of a Vec2 or
// Vec3) of a vector variable; components and lengths are Reals.
#pragma once

#include "script/BlockVariable.h"
#include "script/MwCmdExpIdent.h"
#include "script/MwCmdExpNum.h"

class CMwCmdExpNumIdent
    : public CMwCmdExpIdentOf<CMwCmdExpNum, (1u << BlockVariable_Integer) | (1u << BlockVariable_Real) |
                                                (1u << BlockVariable_Vec2) | (1u << BlockVariable_Vec3) |
                                                (1u << BlockVariable_Iso4)>
{
    MW_DECLARE_CLASS(CMwCmdExpNumIdent, MwScriptClassId::CMwCmdExpNumIdent)
    MW_CHUNK_LIST(CMwCmdExpNum, {MwScriptClassId::CMwCmdExpNumIdent, MwChunk_Read},
                  {MwScriptClassId::CMwCmdExpNumIdent + 1, MwChunk_ReadWrite})
public:
    CMwCmdExpNumIdent() = default;

    // The parent's chunk holds m_Type alone; 0x01047001 the name and the
    // component; the older 0x01047000 the name alone (component -1).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    // Integer and Real variables take the 4 value bytes as they are; a
    // vector variable takes the value into the selected component (never
    // its storage pointer), and nothing for the length.
    void WriteBack() override;
    s32 m_Component = -1;
};
