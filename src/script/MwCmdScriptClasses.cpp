// Registrations of the script classes (see MwCmdScriptClasses.h).
#include "script/MwCmdScriptClasses.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdLog, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdSleep, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdWait, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdCall, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdArrayAdd, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdArrayRemove, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdAffectIdent, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdAffectParam, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdAffectIdentBool, CMwCmdAffectIdent)
MW_REGISTER_CLASS(CMwCmdAffectIdentClass, CMwCmdAffectIdent)
MW_REGISTER_CLASS(CMwCmdAffectIdentIso4, CMwCmdAffectIdent)
MW_REGISTER_CLASS(CMwCmdAffectIdentNum, CMwCmdAffectIdent)
MW_REGISTER_CLASS(CMwCmdAffectIdentString, CMwCmdAffectIdent)
MW_REGISTER_CLASS(CMwCmdAffectIdentVec2, CMwCmdAffectIdent)
MW_REGISTER_CLASS(CMwCmdAffectIdentVec3, CMwCmdAffectIdent)
MW_REGISTER_CLASS(CMwCmdAffectIdentEnum, CMwCmdAffectIdent)
MW_REGISTER_CLASS(CMwCmdAffectParamBool, CMwCmdAffectParam)
MW_REGISTER_CLASS(CMwCmdAffectParamClass, CMwCmdAffectParam)
MW_REGISTER_CLASS(CMwCmdAffectParamEnum, CMwCmdAffectParam)
MW_REGISTER_CLASS(CMwCmdAffectParamIso4, CMwCmdAffectParam)
MW_REGISTER_CLASS(CMwCmdAffectParamNum, CMwCmdAffectParam)
MW_REGISTER_CLASS(CMwCmdAffectParamString, CMwCmdAffectParam)
MW_REGISTER_CLASS(CMwCmdAffectParamVec2, CMwCmdAffectParam)
MW_REGISTER_CLASS(CMwCmdAffectParamVec3, CMwCmdAffectParam)
MW_REGISTER_CLASS(CMwCmdExpNumFunction, CMwCmdExpNum)

u32 CMwCmdAffectIdent::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    m_Target.Archive(ar);
    ScriptArchiveChild(ar, m_Source, CMwCmdExp::ClassId, false, this, chunkId);
    ar.ArchiveBool(&m_InitOnce);
    return 0;
}

void CMwCmdAffectIdent::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    m_Target.Bind(block);
    if (m_Source)
        m_Source->SetParentBlock(block);
}

void CMwCmdAffectIdent::SetThisNod(CMwNod* nod)
{
    if (m_Source)
        m_Source->SetThisNod(nod);
}

void CMwCmdAffectIdent::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Source)
        children.Add(m_Source.Get());
}
