// CMwCmdAffectParam: registration, chunks, binding and the run of a member
// assignment.
#include "script/MwCmdAffectParam.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdAffectParam, CMwCmdInst)

u32 CMwCmdAffectParam::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Both ids share one body. Only the +1 chunk is written, and the older one is read through
    // ArchiveOld.
    if (chunkId == ClassId || chunkId == ClassId + 1)
    {
        ArchiveBody(ar, chunkId, chunkId == ClassId + 1);
        return 0;
    }
    return CMwCmdInst::ArchiveChunk(ar, chunkId);
}

void CMwCmdAffectParam::ArchiveBody(CClassicArchive& ar, u32 chunkId, bool current)
{
    if (current)
        m_Target.Archive(ar, chunkId);
    else
        m_Target.ArchiveOld(ar, chunkId);
    // The number kind and the spare word follow the source in both forms, so this order must stay
    // the same to read either chunk.
    ScriptArchiveChild(ar, m_Source, GetSourceClassId(), true, this, chunkId);
    ar.ArchiveNat32(&m_NumberKind);
    ar.ArchiveNat32(&m_Spare);
}

void CMwCmdAffectParam::Run()
{
    // The source runs even when the target later fails to resolve, so its side effects happen
    // anyway.
    if (m_Source)
        m_Source->Run();
    // Index expressions run after the source and before Resolve, so resolution uses the index
    // values from this run.
    m_Target.RunIndexes();
    if (!m_Target.Resolve())
        return;
    Assign();
}

// Empty, so a plain CMwCmdAffectParam evaluates and resolves but sets nothing.
void CMwCmdAffectParam::Assign() {}

void CMwCmdAffectParam::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    if (m_Source)
        m_Source->SetParentBlock(block);
    m_Target.Bind(block);
}

void CMwCmdAffectParam::SetThisNod(CMwNod* nod)
{
    if (m_Source)
        m_Source->SetThisNod(nod);
    m_Target.SetThisNod(nod);
}

void CMwCmdAffectParam::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    // The target's children are listed before the source, the reverse of the order in which Run
    // evaluates them.
    m_Target.GetScriptChildren(children);
    if (m_Source)
        children.Add(m_Source.Get());
}

void CMwCmdAffectParam::DropScriptChildren()
{
    m_Target.DropScriptChildren();
    m_Source.Reset();
}

CMwCmdExp* CMwCmdAffectParam::GetSource() const
{
    CMwCmdExp* source = m_Source.Get();
    return source && source->IsKindOf(GetSourceClassId()) ? source : nullptr;
}

void CMwCmdAffectParam::SetMember(s32 expKind, const void* value)
{
    // The node comes from this run's Resolve. Both the write right and the value fit must pass,
    // and the value pointer goes to ParamSet unchanged along with the prepared last path.
    CMwNod* nod = m_Target.m_ResolvedNod;
    if (!nod || !m_Target.TestRights(MwAccess_Write) || !m_Target.TestValueFits(expKind))
        return;
    // The answer is not looked at: a member that refuses the value is silent.
    nod->ParamSet(m_Target.PrepareLastPath(), value);
}
