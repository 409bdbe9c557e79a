// CMwCmdBlockMain: runs, suspension and wake-up, the this node, extern
// variables and the script's archive form.
#include "script/MwCmdBlockMain.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdScriptClasses.h"
#include "script/MwScriptArchive.h"

#include <algorithm>

MW_REGISTER_CLASS(CMwCmdBlockMain, CMwCmdBlock)

namespace
{
// The Execute procedure takes one input argument, named This, of the base node class.
const u32 s_ExecuteArgTypes[] = {CMwNod::ClassId};
const char* const s_ExecuteArgNames[] = {"This"};
const u8 s_ExecuteArgDirections[] = {MwArg_In};

// Holds a counted reference on a node for a scope; a node nobody held
// (count 0) comes back to 0 without being deleted.
class CScriptKeepAlive
{
public:
    // Records whether anyone held the node before the reference added here.
    explicit CScriptKeepAlive(CMwNod* nod) : m_Nod(nod), m_WasHeld(nod->GetRefCount() != 0) { nod->AddRef(); }
    ~CScriptKeepAlive()
    {
        // A node that started at 0 and is back to only this scope's reference is set to 0
        // directly; in every other case that reference is dropped normally.
        if (!m_WasHeld && m_Nod->GetRefCount() == 1)
            m_Nod->SetRefCount(0);
        else
            m_Nod->Release();
    }
    CScriptKeepAlive(const CScriptKeepAlive&) = delete;
    CScriptKeepAlive& operator=(const CScriptKeepAlive&) = delete;

private:
    CMwNod* m_Nod;
    bool m_WasHeld;
};

u32 GameTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Reads 0 when no command buffer core exists.
    return core ? *core->GetClock().GetTime() : 0;
}

constexpr char s_Dashes[] =
    "------------------------------------------------------------------------------------";
static_assert(sizeof(s_Dashes) == 85, "84 dashes");

// Joins up to three pieces into one line ending in CRLF and flushes it at once, so each line
// reaches the log even if a later one is not written.
void LogLineFlushed(const char* a, const char* b = "", const char* c = "")
{
    LogLine.Clear();
    LogLine.Append(a);
    LogLine.Append(b);
    LogLine.Append(c);
    LogLine.Append("\r\n");
    LogFlush();
}
} // namespace

struct CMwCmdBlockMain::SMwMembers
{
    using C = CMwCmdBlockMain;
    // Exposes the extern variables under the class id, readable and writable, with script
    // variables as elements.
    static inline CMwMemberInfoContainer Variables =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), ClassId, "Variables",
                          MW_FIELD(C, m_ExternVariables), "Variables", MwAccess_Read | MwAccess_Write,
                          MwToolFlags_Default, MwAccess_Read, "Variable", &CMwCmdScriptVar::s_MwClassInfo);
    // Routed through VirtualSet under ExecuteMemberId, which runs the script on the node passed as
    // This.
    static inline CMwMemberInfoProc Execute = MwMemberProc(
        ExecuteMemberId, "Execute", MW_VIRTUAL_HANDLER_PROC, "Execute", MwAccess_Write | MwAccess_VirtualSet,
        MwToolFlags_Default, s_ExecuteArgTypes, s_ExecuteArgNames, s_ExecuteArgDirections);
    // The procedures, read-only, under the class id plus 2.
    static inline CMwMemberInfoContainer Methods =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), ClassId + 2, "Methods",
                          MW_FIELD(C, m_Procedures), "Methods", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "Method", &CMwCmdBlockProcedure::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Variables, &Execute, &Methods};
};
MW_REGISTER_MEMBERS(CMwCmdBlockMain, CMwCmdBlockMain::SMwMembers::Table)

CMwCmdBlockMain::CMwCmdBlockMain() = default;

CMwCmdBlockMain::~CMwCmdBlockMain()
{
    // Removing from the back means no other record shifts; each removal ends its run.
    while (!m_Runs.empty())
        RemoveRun(static_cast<u32>(m_Runs.size() - 1));
    ForgetWakeUp();
    if (m_ThisNod)
        UnlinkThis(std::exchange(m_ThisNod, nullptr));
    for (CMwCmdScript*& init : m_ExternInits)
        if (init)
            init->DependantRemoveIfPresent(this);
}

// ---------------------------------------------------------------------------
// Links of the this nodes and the initialisers

void CMwCmdBlockMain::LinkThis(CMwNod* nod)
{
    // Registering the block as a dependant is what makes the node's destruction or release reach
    // OnDependencyDestroyed or OnDependencyReleased.
    if (nod)
        nod->DependantAdd(this);
}

void CMwCmdBlockMain::UnlinkThis(CMwNod* nod)
{
    if (nod)
        nod->DependantRemoveIfPresent(this);
}

bool CMwCmdBlockMain::ClearHolder(CMwNod* nod)
{
    // Searched in a fixed order: run records first, then the block's this node, then the
    // initialisers. Only the first match is cleared.
    for (std::unique_ptr<SScriptRun>& run : m_Runs)
        if (run->m_ThisNod == nod)
        {
            run->m_ThisNod = nullptr;
            return true;
        }
    if (m_ThisNod == nod)
    {
        m_ThisNod = nullptr;
        return true;
    }
    for (CMwCmdScript*& init : m_ExternInits)
        if (init == nod)
        {
            init = nullptr;
            return true;
        }
    return false;
}

void CMwCmdBlockMain::OnDependencyDestroyed(CMwNod* nod)
{
    if (!ClearHolder(nod))
        CMwCmdBlock::OnDependencyDestroyed(nod);
}

void CMwCmdBlockMain::OnDependencyReleased(CMwNod* nod)
{
    // The holder is cleared before the block removes itself as the node's dependant.
    if (ClearHolder(nod))
        nod->DependantRemoveAndCollect(this);
    else
        CMwCmdBlock::OnDependencyReleased(nod);
}

// ---------------------------------------------------------------------------
// Runs

void CMwCmdBlockMain::Run()
{
    CMwCmdBlock::Run();
    // A sleeping flag set during the run by Sleep or Wait, or by WakeUp before resuming, is
    // cleared once the run returns. From then on, suspension lives only in the run record's
    // m_Waiting.
    m_Flags &= ~Flag_Sleeping;
}

u32 CMwCmdBlockMain::RunOnNod(CMwNod* nod)
{
    // With a this class of 0, no node passes, because RunOnNod returns before SetThisNod could
    // adopt a class.
    if (!nod || m_ThisClassId == 0 || !nod->IsKindOf(m_ThisClassId))
        return 0;
    // Holds the block while the run might release its last holder.
    CScriptKeepAlive keep(this);
    SetThisNod(nod);
    Run();
    return 1;
}

void CMwCmdBlockMain::SetThisNod(CMwNod* nod)
{
    // The class id can only be 0 if something set it so, since it starts as the base node class.
    if (nod && m_ThisClassId == 0)
        SetThisClassId(nod->GetClassId());
    // Relinking only on change avoids adding the block as a dependant twice for the same node.
    if (nod != m_ThisNod)
    {
        UnlinkThis(m_ThisNod);
        m_ThisNod = nod;
        LinkThis(nod);
    }
    if (nod)
    {
        // Runs the initialiser of each extern variable whose target is unbound or not yet
        // assigned. An assigned variable keeps its value when the this node changes.
        for (u32 i = 0; i < m_ExternInits.GetCount(); ++i)
        {
            CBlockVariable* target = GetExternTarget(i);
            if (m_ExternInits[i] && (!target || !target->m_Assigned))
                m_ExternInits[i]->Run();
        }
    }
    // The base class gets the node after the initialisers have run.
    CMwCmdBlock::SetThisNod(nod);
}

void CMwCmdBlockMain::PushFrame()
{
    CMwCmdBlock::PushFrame();
    // Each frame gets its own record, which links the current this node once more on the run's
    // behalf.
    auto run = std::make_unique<SScriptRun>();
    run->m_ThisNod = m_ThisNod;
    LinkThis(m_ThisNod);
    m_CurrentRun = run.get();
    m_Runs.push_back(std::move(run));
}

void CMwCmdBlockMain::PopFrame(u32 index, u32 discard)
{
    // Computed before the base pop, which changes the frame count. For example, index 1 with one
    // record gives r = 0; index 0 is never valid.
    const bool valid = index != 0 && index < GetFrameCount() && index - 1 < m_Runs.size();
    CMwCmdBlock::PopFrame(index, discard);
    if (!valid)
        return;
    const u32 r = index - 1;
    // The only record, when saved rather than discarded, stays in place and becomes current again.
    if (m_Runs.size() == 1 && !discard)
    {
        m_CurrentRun = m_Runs[0].get();
        // Another run may have used the block since: its this node again.
        SetThisNod(m_CurrentRun->m_ThisNod);
        return;
    }
    // Otherwise the record leaves its position. If discarded, it is ended. If saved, it moves to
    // the back and becomes current, and its this node is restored.
    std::unique_ptr<SScriptRun> run = std::move(m_Runs[r]);
    m_Runs.erase(m_Runs.begin() + r);
    if (discard)
    {
        m_CurrentRun = nullptr;
        EndRun(std::move(run));
        return;
    }
    m_CurrentRun = run.get();
    m_Runs.push_back(std::move(run));
    SetThisNod(m_CurrentRun->m_ThisNod);
}

void CMwCmdBlockMain::EndRun(std::unique_ptr<SScriptRun> run)
{
    // Releases the condition and the kept nodes and drops the run's link to its this node. The
    // record itself is freed when run goes out of scope.
    run->m_Condition.Reset();
    run->m_KeptNods.Clear();
    UnlinkThis(std::exchange(run->m_ThisNod, nullptr));
}

void CMwCmdBlockMain::RemoveRun(u32 index)
{
    std::unique_ptr<SScriptRun> run = std::move(m_Runs[index]);
    m_Runs.erase(m_Runs.begin() + index);
    // Cleared so that no pointer to the freed record remains.
    if (m_CurrentRun == run.get())
        m_CurrentRun = nullptr;
    EndRun(std::move(run));
}

void CMwCmdBlockMain::KeepNod(CMwNod* nod)
{
    if (!nod)
        return;
    // Ties the node's lifetime to the current run, or to the block when no run is current.
    if (m_CurrentRun)
        m_CurrentRun->m_KeptNods.Add(CMwNodRef<CMwNod>(nod));
    else
        m_KeptNods.Add(CMwNodRef<CMwNod>(nod));
}

void CMwCmdBlockMain::Sleep(u32 milliseconds)
{
    m_Flags |= Flag_Sleeping;
    // Without a current run, only the flag is set and the wake-up command is installed; no timing
    // is recorded.
    if (m_CurrentRun)
    {
        m_CurrentRun->m_Waiting = 1;
        m_CurrentRun->m_StartTime = GameTime();
        m_CurrentRun->m_Duration = milliseconds;
    }
    EnsureWakeUp();
}

void CMwCmdBlockMain::Wait(CMwCmdExpBool* condition)
{
    m_Flags |= Flag_Sleeping;
    if (m_CurrentRun)
    {
        m_CurrentRun->m_Waiting = 1;
        m_CurrentRun->m_Condition = condition;
    }
    EnsureWakeUp();
}

void CMwCmdBlockMain::EnsureWakeUp()
{
    if (!m_WakeUp)
    {
        // Created once and reused; each suspension installs it again in the update scheme.
        m_WakeUp = new CMwCmdFastCall(this, &CMwCmdBlockMain::WakeUp);
        m_WakeUp->SetScheme(EMwScheme_Update);
    }
    m_WakeUp->Install();
}

void CMwCmdBlockMain::ForgetWakeUp()
{
    CMwCmdFastCall* command = std::exchange(m_WakeUp, nullptr);
    if (!command)
        return;
    // An installed command is left for the buffer to release. Delete is reached only by a command
    // no one counts and whose removal is not pending.
    if (command->IsInstalled())
        command->Uninstall(); // the buffer lets go of it
    else if (command->GetRefCount() == 0 && !command->IsRemovalPending())
        delete command; // never reached a buffer
}

void CMwCmdBlockMain::WakeUp()
{
    // Keeps the block alive while resumed runs execute.
    CScriptKeepAlive keep(this);
    // Bounds the pass to the records present at its start, so a record re-suspended and moved to
    // the back is not visited twice in one pass.
    u32 n = GetRunCount();
    u32 j = 0;
    while (j < n && j < GetRunCount())
    {
        SScriptRun& run = *m_Runs[j];
        if (!run.m_Waiting)
        {
            ++j;
            continue;
        }
        bool due;
        if (run.m_Condition)
        {
            // A local reference keeps the condition alive even if running it changes the record.
            CMwNodRef<CMwCmdExpBool> condition = run.m_Condition;
            condition->Run();
            due = condition->m_Bool != 0;
        }
        else
            due = GameTime() - run.m_StartTime >= run.m_Duration;
        if (!due)
        {
            ++j;
            continue;
        }
        // The condition is released before resuming, so a new Wait can set its own.
        run.m_Condition.Reset();
        const u32 before = GetRunCount();
        // Set so the resumed body knows it is resuming; for example, a procedure call then does
        // not push a fresh frame.
        m_Flags |= Flag_Sleeping;
        if (ResumeAt(j))
            Run();
        else
        {
            m_Flags &= ~Flag_Sleeping;
            // If resuming failed and no record was removed, record j is removed here.
            if (GetRunCount() == before && j < GetRunCount())
                RemoveRun(j); // the main block itself held no frame for it
        }
        // A change in count means record j was removed or moved, so j is visited again with one
        // fewer slot. For example, with n = 3, if record 0 finishes, the count drops to 2 and n
        // becomes 2 while j stays 0.
        if (GetRunCount() != before)
            n = std::min(n - 1, GetRunCount()); // visit j again
        else
            ++j;
    }
    // The command stays installed while any record within the bound still waits; otherwise it is
    // removed.
    n = std::min(n, GetRunCount());
    for (u32 i = 0; i < n; ++i)
        if (m_Runs[i]->m_Waiting)
            return;
    ForgetWakeUp();
}

// ---------------------------------------------------------------------------
// Binding and extern variables

void CMwCmdBlockMain::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdBlock::SetParentBlock(block);
    // The procedures are parented first, because binding looks variables up from each
    // initialiser's parent block.
    for (CMwNodRef<CMwCmdBlock>& procedure : m_Procedures)
        if (procedure)
            procedure->SetParentBlock(this);
    BindExterns();
}

void CMwCmdBlockMain::BindExterns()
{
    // Rebuilt parallel to the extern variables, with a null entry where no target is found.
    m_ExternTargets.Clear();
    for (u32 i = 0; i < m_ExternVariables.GetCount(); ++i)
    {
        CBlockVariable* target = nullptr;
        CMwCmdScript* init = i < m_ExternInits.GetCount() ? m_ExternInits[i] : nullptr;
        // An initialiser outside the bound tree has no block to look from:
        // its variable is not found and the extern variable stays unbound.
        if (init && init->IsKindOf(CMwCmdAffectIdent::ClassId) && init->GetParentBlock())
        {
            // Looks up the variable the assignment targets, by name.
            target = init->GetParentBlock()->LookupVariable(
                static_cast<CMwCmdAffectIdent*>(init)->m_Target.m_Name);
        }
        m_ExternTargets.Add(target);
        // Only script variables are bound to their target.
        if (m_ExternVariables[i] && m_ExternVariables[i]->IsKindOf(CMwCmdScriptVar::ClassId))
            static_cast<CMwCmdScriptVar*>(m_ExternVariables[i].Get())->SetVariable(target);
    }
}

CBlockVariable* CMwCmdBlockMain::GetExternTarget(u32 index) const
{
    return index < m_ExternTargets.GetCount() ? m_ExternTargets[index] : nullptr;
}

CMwNod* CMwCmdBlockMain::FindExternVariable(const CFastString& name) const
{
    for (u32 i = 0; i < m_ExternVariables.GetCount(); ++i)
    {
        const CBlockVariable* target = GetExternTarget(i);
        // The first extern variable whose target has that name wins.
        if (target && target->m_Name.Compare(name) == 0)
            return m_ExternVariables[i].Get();
    }
    return nullptr;
}

void CMwCmdBlockMain::AddExternVariable(CMwNod* variable, CMwCmdScript* initialiser)
{
    m_ExternVariables.Add(CMwNodRef<CMwNod>(variable));
    m_ExternInits.Add(initialiser);
    // The initialiser is not counted, only linked, so its release is reported here.
    if (initialiser)
        initialiser->DependantAdd(this);
}

void CMwCmdBlockMain::AddProcedure(CMwCmdBlock* procedure)
{
    m_Procedures.Add(CMwNodRef<CMwCmdBlock>(procedure));
}

void CMwCmdBlockMain::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    CMwCmdBlock::GetScriptChildren(children);
    for (const CMwNodRef<CMwCmdBlock>& procedure : m_Procedures)
        if (procedure)
            children.Add(procedure.Get());
}

// ---------------------------------------------------------------------------
// Archive

void CMwCmdBlockMain::OnLoaded()
{
    // The tree as the whole node read it, whichever of its chunks the file
    // held: checked, then bound.
    CMwCmdBlock::OnLoaded();
    // Binds the tree with no parent block.
    SetParentBlock(nullptr);
}

void CMwCmdBlockMain::DropScriptChildren()
{
    CMwCmdBlock::DropScriptChildren();
    m_Procedures.Clear();
}

void CMwCmdBlockMain::ArchiveLists(CClassicArchive& ar, u32 chunkId, bool withProcedures)
{
    // Procedures are archived only for chunks that carry them.
    if (withProcedures)
        ScriptArchiveChildren(ar, m_Procedures, CMwCmdBlockProcedure::ClassId, false, this, chunkId);

    // The initialisers are not counted: each is linked so that one released
    // elsewhere reads null.
    CFastBuffer<CMwNodRef<CMwCmdScript>> inits;
    // The uncounted initialisers are counted only for the time of archiving.
    for (CMwCmdScript* init : m_ExternInits)
        inits.Add(CMwNodRef<CMwCmdScript>(init));
    ScriptArchiveChildren(ar, inits, CMwCmdAffectIdent::ClassId, false, this, chunkId);
    // When reading, the old links are dropped and the list that was read replaces them, linked
    // again.
    if (!ar.IsWriting())
    {
        for (CMwCmdScript* init : m_ExternInits)
            if (init)
                init->DependantRemoveIfPresent(this);
        m_ExternInits.Clear();
        for (CMwNodRef<CMwCmdScript>& init : inits)
        {
            m_ExternInits.Add(init.Get());
            if (init)
                init->DependantAdd(this);
        }
    }
    // The extern variables come last, after the procedures and the initialisers.
    ScriptArchiveChildren(ar, m_ExternVariables, CMwCmdScriptVar::ClassId, false, this, chunkId);
}

void CMwCmdBlockMain::ArchiveSource(CClassicArchive& ar, u32 chunkId)
{
    CFastString source;
    u32 flag = 1;
    // The source and the flag are archived into locals and discarded.
    ar.ArchiveString(&source);
    ar.ArchiveBool(&flag);
    // Only the last chunk id treats a source instead of the release form as an error. It logs the
    // script's name and the source between dash lines.
    if (chunkId != ClassId + 5)
        return;
    const CFastString name = m_Id.GetName();
    LogLineFlushed("Error : script ", name.GetText(), " hasn't been archived in release format => ");
    LogLineFlushed(s_Dashes);
    LogLineFlushed(source.GetText());
    LogLineFlushed(s_Dashes);
}

u32 CMwCmdBlockMain::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Whether the archive is in release format.
    const bool release = ar.IsRFlagSet();
    switch (chunkId)
    {
    // These chunk ids carry no data and are accepted as they are.
    case ClassId:
    case ClassId + 1:
    case ClassId + 2:
        return 0;
    // These two chunk ids differ only in whether procedures are included. The non-release form
    // adds the source after the lists, before the id.
    case ClassId + 3:
    case ClassId + 4:
        ar.ArchiveNat32(&m_ThisClassId);
        ArchiveLists(ar, chunkId, chunkId == ClassId + 4);
        if (!release)
            ArchiveSource(ar, chunkId);
        m_Id.Archive(ar);
        break;
    case ClassId + 5:
        // In this chunk the id comes first, then the class. Release format carries the lists; any
        // other format carries only the source.
        m_Id.Archive(ar);
        ar.ArchiveNat32(&m_ThisClassId);
        if (release)
            ArchiveLists(ar, chunkId, true);
        else
            ArchiveSource(ar, chunkId);
        break;
    default:
        return CMwCmdBlock::ArchiveChunk(ar, chunkId);
    }
    if (!ar.IsWriting())
    {
        // After reading, the tree is checked, then bound with no parent.
        CheckTree(chunkId);
        SetParentBlock(nullptr);
    }
    return 0;
}

u32 CMwCmdBlockMain::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // Any member other than Execute is handled by the base class.
    if (!member || member->m_MemberId != ExecuteMemberId)
        return CMwCmdBlock::VirtualSet(path, value);
    s32 cache = -1;
    CMwNod* const* arg = static_cast<CMwNod* const*>(path->GetProcArg(0, MwPathKind_ArgNod, cache));
    // The path is popped before the run.
    path->Pop(nullptr);
    // A null or refused node still returns success.
    if (arg && *arg)
        RunOnNod(*arg);
    return MwParam_Ok;
}
