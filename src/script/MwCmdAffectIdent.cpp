// CMwCmdAffectIdent: registration, chunk, binding and the run of a variable
// assignment.
#include "script/MwCmdAffectIdent.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/BlockVariable.h"
#include "script/MwCmdBlock.h"
#include "script/MwScriptArchive.h"

// Registers the class under CMwCmdInst so the script loader can create it from its class id.
MW_REGISTER_CLASS(CMwCmdAffectIdent, CMwCmdInst)

struct CMwCmdAffectIdent::SMwMembers
{
    static inline CMwMemberInfoClass Value =
        MwMemberClass(ClassId, "Value", MW_FIELD(CMwCmdAffectIdent, m_Source), "Value", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExp::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Value};
};
MW_REGISTER_MEMBERS(CMwCmdAffectIdent, CMwCmdAffectIdent::SMwMembers::Table)

static_assert(sizeof(CMwNodRef<CMwCmdExp>) == sizeof(CMwCmdExp*),
              "Value reads the reference as a node pointer");

u32 CMwCmdAffectIdent::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdInst::ArchiveChunk(ar, chunkId);
    m_Target.Archive(ar);
    ScriptArchiveChild(ar, m_Source, GetSourceClassId(), false, this, chunkId);
    ar.ArchiveBool(&m_InitOnce);
    // Reading clears the done marker, so a freshly loaded statement runs its initialiser again;
    // the marker itself is never written, only the flag.
    if (!ar.IsWriting())
        m_InitOnceDone = 0;
    return 0;
}

void CMwCmdAffectIdent::Run()
{
    // The initialise-once test comes before the source is evaluated, so a skipped initialiser
    // never runs its source expression either.
    if (m_InitOnce)
    {
        const CBlockVariable* variable = m_Target.m_Variable;
        if (m_InitOnceDone || (variable && variable->m_Assigned))
            return;
        // The marker is set before Assign runs, whatever Assign then does, so a run that finds no
        // variable or a wrong type still ends all later runs.
        m_InitOnceDone = 1;
    }
    // With m_EvaluateSource at 0, Assign uses whatever value the source already holds, such as an
    // argument evaluated by the caller.
    if (m_EvaluateSource && m_Source)
        m_Source->Run();
    Assign();
}

// Empty, so a plain CMwCmdAffectIdent evaluates its source but changes no variable.
void CMwCmdAffectIdent::Assign() {}

void CMwCmdAffectIdent::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    // Binding looks up the target in the new block, and m_Logged is cleared so the rebound
    // statement can log its name again.
    m_Target.Bind(block);
    m_Logged = false;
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

CMwCmdExp* CMwCmdAffectIdent::GetSource() const
{
    CMwCmdExp* source = m_Source.Get();
    // A source of the wrong class gives null; the subclasses' static_cast calls rely on this
    // check.
    return source && source->IsKindOf(GetSourceClassId()) ? source : nullptr;
}

CBlockVariable* CMwCmdAffectIdent::GetTarget(u32 typeMask)
{
    CBlockVariable* variable = m_Target.m_Variable;
    // The guard below 32 keeps the shift in range. For example, the Num mask 0x6 (bits 1 and 2)
    // accepts a Real variable (1 << 2 = 0x4), while Untyped (bit 9) fails every mask used here.
    if (variable && variable->GetType() < 32 && (typeMask & (1u << variable->GetType())))
        return variable;
    // Both messages share m_Logged, so a statement logs at most one of them until it is rebound.
    if (!variable && !m_Logged)
    {
        m_Logged = true;
        LogLine.Clear();
        LogLine.AppendFormat(ScriptAssignNoVariableFormat, m_Target.m_Name.GetText());
        LogLine.Append("\r\n");
        LogFlush();
    }
    else if (variable)
    {
        LogTypeMismatch();
    }
    return nullptr;
}

// Also called by subclasses, for instance for an out-of-range vector component.
void CMwCmdAffectIdent::LogTypeMismatch()
{
    if (m_Logged)
        return;
    m_Logged = true;
    LogLine.Clear();
    LogLine.AppendFormat(ScriptAssignTypeFormat, m_Target.m_Name.GetText());
    LogLine.Append("\r\n");
    LogFlush();
}
