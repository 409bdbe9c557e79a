// CMwCmdProc: calls of script procedures and of procedure members of nodes.
#include "script/MwCmdProc.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdBlockProcedure.h"
#include "script/MwCmdExpClass.h"
#include "script/MwCmdExpNum.h"
#include "script/MwScriptArchive.h"

#include <memory>

MW_REGISTER_CLASS(CMwCmdProc, CMwCmdInst)

namespace
{
// The member-path kind of an argument by its declared type word.
u32 ArgKindOfType(u32 type)
{
    // Each basic type code has its own case; any other value falls to the default, which splits it
    // by its low bits.
    switch (type)
    {
    case EMwType_Bool:
        return MwPathKind_ArgBool;
    case EMwType_Class:
        return MwPathKind_ArgNod;
    case EMwType_Enum:
        return MwPathKind_ArgEnum;
    case EMwType_Iso4:
        return MwPathKind_ArgIso4;
    case EMwType_Vec2:
        return MwPathKind_ArgVec2;
    case EMwType_Vec3:
        return MwPathKind_ArgVec3;
    case EMwType_Integer:
        return MwPathKind_ArgInteger;
    case EMwType_Natural:
        return MwPathKind_ArgNatural;
    case EMwType_Real:
        return MwPathKind_ArgReal;
    case EMwType_String:
        return MwPathKind_ArgString;
    default:
        // A class id (index bits 0: a node of that class) or a member id (an
        // enumeration).
        return (type & 0xFFF) == 0 ? MwPathKind_ArgNod : MwPathKind_ArgEnum;
    }
}

// The expression kind an argument of that declared type must have; None for
// the type codes no script value carries (colours, ranges, containers...).
s32 ExpKindOfType(u32 type)
{
    // Unlike ArgKindOfType, the numeric codes collapse to one Num kind here; ValuesFit later tells
    // Real from Integer once the values exist.
    switch (type)
    {
    case EMwType_Bool:
        return MwExpKind_Bool;
    case EMwType_Class:
        return MwExpKind_Class;
    case EMwType_Enum:
        return MwExpKind_Enum;
    case EMwType_Iso4:
        return MwExpKind_Iso4;
    case EMwType_Vec2:
        return MwExpKind_Vec2;
    case EMwType_Vec3:
        return MwExpKind_Vec3;
    case EMwType_Integer:
    case EMwType_Natural:
    case EMwType_Real:
        return MwExpKind_Num;
    case EMwType_String:
        return MwExpKind_String;
    default:
        // A basic code with no case here gets None, so FindFittingMember refuses the member; codes
        // at or above EMwType_Count split as in ArgKindOfType.
        if (type < EMwType_Count)
            return MwExpKind_None;
        return (type & 0xFFF) == 0 ? MwExpKind_Class : MwExpKind_Enum;
    }
}
} // namespace

CMwCmdProc::CMwCmdProc() = default;

CMwCmdProc::~CMwCmdProc()
{
    // Clearing through SetProcedure takes this statement off the procedure's dependant list before
    // the statement goes.
    SetProcedure(nullptr);
}

void CMwCmdProc::SetProcedure(CMwCmdBlockProcedure* procedure)
{
    // Setting the same procedure again returns early, so the link is not removed and added back.
    if (procedure == m_Procedure)
        return;
    if (m_Procedure)
        m_Procedure->DependantRemoveIfPresent(this);
    m_Procedure = procedure;
    if (procedure)
        procedure->DependantAdd(this);
}

void CMwCmdProc::AddArg(CMwCmdExp* arg)
{
    // A null argument is stored too; the loops below skip it, and FindFittingMember refuses a
    // statement holding one.
    m_Args.Add(CMwNodRef<CMwCmdExp>(arg));
    // Without a block yet, the argument gets its block later through SetParentBlock.
    if (arg && m_ParentBlock)
        arg->SetParentBlock(m_ParentBlock);
}

void CMwCmdProc::OnDependencyDestroyed(CMwNod* nod)
{
    // A destroyed procedure only clears the pointer; this statement's entry is not removed from
    // the node's dependant list.
    if (nod && nod == m_Procedure)
        m_Procedure = nullptr;
    else
        CMwCmdInst::OnDependencyDestroyed(nod);
}

void CMwCmdProc::OnDependencyReleased(CMwNod* nod)
{
    if (!nod || nod != m_Procedure)
    {
        CMwCmdInst::OnDependencyReleased(nod);
        return;
    }
    // The pointer is cleared before DependantRemoveAndCollect, so nothing reached from that call
    // sees the released procedure through this statement.
    m_Procedure = nullptr;
    nod->DependantRemoveAndCollect(this);
}

void CMwCmdProc::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    // The member-access record is bound to the same block as the statement and its arguments.
    m_Access.Bind(block);
    for (CMwNodRef<CMwCmdExp>& arg : m_Args)
        if (arg)
            arg->SetParentBlock(block);
}

void CMwCmdProc::SetThisNod(CMwNod* nod)
{
    m_Access.SetThisNod(nod);
    for (CMwNodRef<CMwCmdExp>& arg : m_Args)
        if (arg)
            arg->SetThisNod(nod);
}

void CMwCmdProc::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    // The record's children come first, then each non-null argument in order.
    m_Access.GetScriptChildren(children);
    for (const CMwNodRef<CMwCmdExp>& arg : m_Args)
        if (arg)
            children.Add(arg.Get());
}

void CMwCmdProc::DropScriptChildren()
{
    m_Access.DropScriptChildren();
    // Only the counted arguments are released; m_Procedure is an uncounted link and stays.
    m_Args.Clear();
}

u32 CMwCmdProc::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only ClassId to ClassId + 2 are this class's chunks; any other id goes to the base.
    if (chunkId < ClassId || chunkId > ClassId + 2)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // Only ClassId + 2 carries the record in its current form; ClassId and ClassId + 1 use the old
    // form.
    if (chunkId == ClassId + 2)
        m_Access.Archive(ar, chunkId);
    else
        m_Access.ArchiveOld(ar, chunkId);
    ScriptArchiveChildren(ar, m_Args, CMwCmdExp::ClassId, false, this, chunkId);
    // Chunk ClassId ends after the arguments: it carries no procedure.
    if (chunkId == ClassId)
        return 0;
    // The link helper works on a local copy and reports through replaced whether it changed it;
    // only then does SetProcedure move the dependency.
    CMwNod* nod = m_Procedure;
    bool replaced = false;
    ScriptArchiveLinkNod(ar, nod, replaced, CMwCmdBlockProcedure::ClassId, false, this, chunkId);
    if (replaced)
        SetProcedure(static_cast<CMwCmdBlockProcedure*>(nod));
    return 0;
}

void CMwCmdProc::Run()
{
    // A set procedure takes precedence: the record and its member are not used.
    if (m_Procedure)
        m_Procedure->Call(m_Args);
    else
        CallMember();
}

void CMwCmdProc::LogMismatch()
{
    // The flag is never cleared here, so a statement run in a loop warns once.
    if (m_MismatchLogged)
        return;
    m_MismatchLogged = true;
    // LogLine is cleared first so earlier text is not flushed with the warning.
    LogLine.Clear();
    LogLine.Append(ScriptProcMismatchWarning);
    LogLine.Append("\r\n");
    LogFlush();
}

const CMwMemberInfoProc* CMwCmdProc::FindFittingMember()
{
    const CMwMemberPath* path = m_Access.GetLastPath();
    // The last path must start with a member element; an empty path or one starting otherwise is
    // refused.
    if (!path || path->GetCount() == 0 || path->GetKind(0) != MwPathKind_Member)
        return nullptr;
    const CMwMemberInfo* member = reinterpret_cast<const CMwMemberInfo*>(path->GetValue(0));
    const CMwMemberInfoProc* proc = member ? member->AsProc() : nullptr;
    // Fewer arguments than declared pass; more do not. A member declaring 3 fits a statement with
    // 2, not one with 4. With no arguments a null type table is accepted.
    if (!proc || proc->m_ArgCount < m_Args.GetCount() || (m_Args.GetCount() && !proc->m_ArgTypes))
        return nullptr;
    for (u32 i = 0; i < m_Args.GetCount(); ++i)
    {
        const CMwCmdExp* arg = m_Args[i].Get();
        const s32 kind = ExpKindOfType(proc->m_ArgTypes[i]);
        // Only the expression kind is compared here; the numeric subtype and node class need
        // values and are checked in ValuesFit.
        if (!arg || kind == MwExpKind_None || arg->GetKind() != kind)
            return nullptr;
    }
    return proc;
}

bool CMwCmdProc::ValuesFit(const CMwMemberInfoProc& member) const
{
    for (u32 i = 0; i < m_Args.GetCount(); ++i)
    {
        const CMwCmdExp* arg = m_Args[i].Get();
        const u32 type = member.m_ArgTypes[i];
        // Integer and Natural both need an Integer Num, Real needs a Real Num: a Natural argument
        // given a Real Num fails.
        if (type == EMwType_Integer || type == EMwType_Natural || type == EMwType_Real)
        {
            // The cast relies on FindFittingMember having matched the Num kind for this argument.
            const u32 numType = static_cast<const CMwCmdExpNum*>(arg)->m_Type;
            if (numType != (type == EMwType_Real ? CMwCmdExpNum::Type_Real : CMwCmdExpNum::Type_Integer))
                return false;
        }
        else if (ArgKindOfType(type) == MwPathKind_ArgNod && type != EMwType_Class)
        {
            const CMwNod* nod = static_cast<const CMwCmdExpClass*>(arg)->GetValue();
            if (nod && !nod->IsKindOf(type))
                return false;
        }
    }
    return true;
}

// Without a procedure: the record's indexes run, the in arguments run, the
// record resolves the node; the last path is copied with the arguments
// appended from the last to the first (a read-only argument's value through
// a holder of its own, a writable one's own value), the member is set with
// that path and no value (its handler reads the arguments), then the out
// arguments write their values back.
void CMwCmdProc::CallMember()
{
    // The fit is checked before anything runs, so a refused call has no side effects from its
    // indexes or arguments.
    const CMwMemberInfoProc* member = FindFittingMember();
    if (!member)
    {
        LogMismatch();
        return;
    }
    // Without the write right the call returns without logging.
    if (!m_Access.TestRights(MwAccess_Write))
        return;
    const u32 n = m_Args.GetCount();
    // A member with no direction table gives 0 for each argument: none runs as in, none writes
    // back.
    const auto direction = [member](u32 i)
    { return member->m_ArgDirections ? member->m_ArgDirections[i] : 0; };

    m_Access.RunIndexes();
    for (u32 i = 0; i < n; ++i)
        if (direction(i) & MwArg_In)
            m_Args[i]->Run();
    // Checked after the in arguments ran; an argument not marked in is checked on the value it
    // already holds.
    if (!ValuesFit(*member))
    {
        LogMismatch();
        return;
    }
    if (!m_Access.Resolve())
        return;
    CMwNod* nod = m_Access.m_ResolvedNod;
    const CMwMemberPath* last = m_Access.GetLastPath();
    if (!nod || !last)
        return;

    CMwMemberPath path;
    path.CopyFrom(*last, n);
    // One holder per argument, living to the end of this method, so the pointers appended to the
    // path stay valid through ParamSet.
    std::unique_ptr<CMwValueHolder[]> holders(new CMwValueHolder[n]);
    // Counting down with k-- > 0 visits n - 1 to 0 without unsigned wrap-around; with n = 3 it
    // appends 2, 1, 0, and with none it appends nothing.
    for (u32 k = n; k-- > 0;)
    {
        CMwCmdExp* arg = m_Args[k].Get();
        const void* value;
        if (arg->IsReadOnly())
        {
            arg->GetParamValue(&holders[k]);
            value = holders[k].m_Value;
        }
        else
            value = arg->GetValuePtr();
        // The value's address is stored as an integer element whose kind comes from the declared
        // type, not from the expression.
        path.Append(reinterpret_cast<uptr>(value), ArgKindOfType(member->m_ArgTypes[k]));
    }
    // The cursor is reset so the member's handler walks the path from its start.
    path.ResetCursor();
    nod->ParamSet(&path, nullptr);

    // Out arguments write back in forward order, only after ParamSet returned.
    for (u32 i = 0; i < n; ++i)
        if (direction(i) & MwArg_Out)
            m_Args[i]->WriteBack();
}
