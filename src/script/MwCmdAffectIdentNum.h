// CMwCmdAffectIdentNum: assigns a Num source to a number variable, or to one
// component of a vector or transform variable. Component -1: an Integer
// variable takes an Integer source as it is and a Real source truncated
// toward zero (ScriptRealToInteger), a Real variable takes the source as a
// float. Component 0 or more: that float of a Vec2 (0, 1), Vec3 (0 to 2) or
// Iso4 (0 to 11) variable takes the source as a float; a variable without
// storage gets it, zeroed, first. A source of another number type assigns
// nothing; a variable or a component the value does not fit assigns nothing
// and logs the name once. Chunk 0x01074000: the component.
#pragma once

#include "script/MwCmdAffectIdent.h"
#include "script/MwCmdExpNum.h"

class CMwCmdAffectIdentNum : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentNum, MwScriptClassId::CMwCmdAffectIdentNum)
    MW_CHUNK_LIST(CMwCmdAffectIdent, {MwScriptClassId::CMwCmdAffectIdentNum, MwChunk_ReadWrite})
public:
    CMwCmdAffectIdentNum() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpNum::ClassId; }

    s32 m_Component = -1;
};
