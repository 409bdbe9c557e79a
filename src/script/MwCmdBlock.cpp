// CMwCmdBlock: running, frames, suspension and variables of a block.
#include "script/MwCmdBlock.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdExp.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdInst.h"
#include "script/MwScriptArchive.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

MW_REGISTER_CLASS(CMwCmdBlock, CMwCmdScript)

static_assert(sizeof(CMwNodRef<CMwCmdScript>) == sizeof(CMwNod*), "Cmds is reflected as a buffer of nodes");

// Cmds shows the statement list as a read-only buffer of CMwCmdScript nodes; IsSleeping has no
// field and is served by VirtualGet and VirtualSet below.
struct CMwCmdBlock::SMwMembers
{
    static inline CMwMemberInfoContainer Cmds = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), ClassId, "Cmds", MW_FIELD(CMwCmdBlock, m_Cmds),
        "Cmds", MwAccess_Read, MwToolFlags_Default, MwAccess_Read, "Cmd", &CMwCmdScript::s_MwClassInfo);
    static inline CMwMemberInfo IsSleeping =
        MwMemberValue(EMwType_Bool, IsSleepingMemberId, "IsSleeping", MW_NO_FIELD, "Is Sleeping",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&Cmds, &IsSleeping};
};
MW_REGISTER_MEMBERS(CMwCmdBlock, CMwCmdBlock::SMwMembers::Table)

namespace
{
// Statements left before every block stops, shared by all blocks: a negative value means no limit
// and 0 means spent.
s64 s_StatementBudget = -1;
} // namespace

void ScriptSetStatementLimit(s64 limit)
{
    s_StatementBudget = limit;
}

bool ScriptStatementLimitReached()
{
    // Each call that finds budget left uses one. For example, a limit of 2 lets two calls answer
    // false, and the third answers true. A negative budget is never decremented.
    if (s_StatementBudget < 0)
        return false;
    if (s_StatementBudget == 0)
        return true;
    --s_StatementBudget;
    return false;
}

CMwCmdBlock::CMwCmdBlock()
{
    // Frame 0, the template, is always present: PopFrame never removes index 0, so front() and
    // back() are always valid.
    m_Frames.push_back(std::make_unique<SBlockFrame>());
}

CMwCmdBlock::~CMwCmdBlock() = default;

// ---------------------------------------------------------------------------
// Running

void CMwCmdBlock::Run()
{
    // A sleeping block continues in its current frame with the flag cleared. A block without the
    // frame-per-run flag always runs in its single frame. Otherwise a fresh frame is pushed, which
    // starts at statement 0.
    if ((m_Flags & Flag_Sleeping) || !(m_Flags & Flag_FramePerRun))
        m_Flags &= ~Flag_Sleeping;
    else
        PushFrame();
    // A Stopped left by an earlier Return or spent limit is cleared so this pass can run.
    m_Flags &= ~Flag_Stopped;

    const u32 n = m_Cmds.GetCount();
    while (m_Pc < n)
    {
        // The limit is checked before each statement; once spent it marks the block Stopped and
        // ends the pass the way a Return does.
        if (ScriptStatementLimitReached())
        {
            m_Flags |= Flag_Stopped;
            break;
        }
        // Null statements (allowed by the reader) are skipped.
        if (CMwCmdScript* statement = m_Cmds[m_Pc].Get())
            statement->Run();
        // A statement that slept, waited or returned, here or in a nested block, leaves m_Pc on
        // itself, so a resume starts at that statement again.
        if (m_Flags & (Flag_Sleeping | Flag_Stopped))
            break;
        ++m_Pc;
        // The top frame's saved pc follows every step.
        m_Frames.back()->m_SavedPc = m_Pc;
    }

    // A suspended pass keeps its frame: with frame-per-run, the live variables and pc are saved
    // into it and it stays on the stack for ResumeAt; m_Pc is not reset.
    if (m_Flags & Flag_Sleeping)
    {
        if (m_Flags & Flag_FramePerRun)
            SaveTopFrame();
        return;
    }
    // A finished or stopped pass goes back to statement 0. A frame-per-run block then discards its
    // frame, loads the one below it, and clears Stopped.
    m_Pc = 0;
    if (m_Flags & Flag_FramePerRun)
        PopTopFrame();
}

void CMwCmdBlock::SetParentBlock(CMwCmdBlock* block)
{
    // Rebuilding first matters, because statements that bind below may look up variables in this
    // block's live list.
    ResetLiveVariables();
    CMwCmdScript::SetParentBlock(block);
    for (CMwNodRef<CMwCmdScript>& statement : m_Cmds)
        if (statement)
            statement->SetParentBlock(this);
}

// The node is only passed down: this block keeps none and answers GetThisNod from its parent, so a
// root block answers null.
void CMwCmdBlock::SetThisNod(CMwNod* nod)
{
    for (CMwNodRef<CMwCmdScript>& statement : m_Cmds)
        if (statement)
            statement->SetThisNod(nod);
}

CMwNod* CMwCmdBlock::GetThisNod() const
{
    return m_ParentBlock ? m_ParentBlock->GetThisNod() : nullptr;
}

void CMwCmdBlock::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    for (const CMwNodRef<CMwCmdScript>& statement : m_Cmds)
        if (statement)
            children.Add(statement.Get());
}

// 0 when there is no parent block.
u32 CMwCmdBlock::GetThisClassId()
{
    return m_ParentBlock ? m_ParentBlock->GetThisClassId() : 0;
}

// Stops this block and each enclosing one up the parent chain, breaking any owning loop on the
// way; the value is passed upward, not stored.
void CMwCmdBlock::Return(CMwCmdExp* value)
{
    m_Flags |= Flag_Stopped;
    if (m_OwnerLoop)
        m_OwnerLoop->Break(nullptr);
    if (m_ParentBlock)
        m_ParentBlock->Return(value);
}

// Sleep and Wait mark every block from here to the root as sleeping, so each Run loop breaks with
// its pc on the suspending statement and frame-per-run blocks keep their frames; the delay and
// condition are only forwarded.
void CMwCmdBlock::Sleep(u32 milliseconds)
{
    m_Flags |= Flag_Sleeping;
    if (m_OwnerLoop)
        m_OwnerLoop->Break(nullptr);
    if (m_ParentBlock)
        m_ParentBlock->Sleep(milliseconds);
}

void CMwCmdBlock::Wait(CMwCmdExpBool* condition)
{
    m_Flags |= Flag_Sleeping;
    if (m_OwnerLoop)
        m_OwnerLoop->Break(nullptr);
    if (m_ParentBlock)
        m_ParentBlock->Wait(condition);
}

// ---------------------------------------------------------------------------
// Frames

void CMwCmdBlock::PushFrame()
{
    // The current top's live values are saved before the new frame replaces them.
    SaveTopFrame();
    auto frame = std::make_unique<SBlockFrame>();
    // A new frame is a copy of frame 0's variables, the template, and not of the frame it covers.
    const CExactArray<CBlockVariable>& templates = m_Frames.front()->m_Variables;
    frame->m_Variables.SetCount(templates.GetCount());
    for (u32 i = 0; i < templates.GetCount(); ++i)
        frame->m_Variables[i].Assign(templates[i]);
    m_Frames.push_back(std::move(frame));
    // The new frame's variables become live and its saved pc is 0.
    LoadFrame(*m_Frames.back());
    m_Pc = 0;
}

void CMwCmdBlock::PopFrame(u32 index, u32 discard)
{
    // Frame 0 is never removed, and an out-of-range index only reloads the top frame. With frames
    // 0 to 3, PopFrame(1, 0) leaves the order 0, 2, 3, 1.
    if (index != 0 && index < m_Frames.size())
    {
        std::unique_ptr<SBlockFrame> frame = std::move(m_Frames[index]);
        m_Frames.erase(m_Frames.begin() + index);
        if (discard)
        {
            // Each discarded variable goes through DropNodUnlessKept before the frame is freed.
            for (CBlockVariable& variable : frame->m_Variables)
                variable.DropNodUnlessKept();
        }
        else
            m_Frames.push_back(std::move(frame));
    }
    // Loading restores the top frame's variables into the live list and its saved pc into m_Pc,
    // also when nothing moved.
    LoadFrame(*m_Frames.back());
}

void CMwCmdBlock::PopTopFrame()
{
    // With only frame 0 left nothing is removed, but frame 0 is reloaded.
    PopFrame(GetFrameCount() - 1, 1);
    m_Flags &= ~Flag_Stopped;
}

void CMwCmdBlock::SaveTopFrame()
{
    // Live variables hold the block variables first, then the frame's. Only the overlap of that
    // tail and the frame is copied. Example: 2 block variables, 5 live and a frame of 4 give live
    // 3 and n 3, so live entries 2 to 4 go to frame entries 0 to 2.
    SBlockFrame& top = *m_Frames.back();
    const u32 first = m_BlockVariables.GetCount();
    const u32 live = m_LiveVariables.GetCount() > first ? m_LiveVariables.GetCount() - first : 0;
    const u32 n = std::min(live, top.m_Variables.GetCount());
    for (u32 i = 0; i < n; ++i)
        top.m_Variables[i].Assign(m_LiveVariables[first + i]);
    top.m_SavedPc = m_Pc;
}

void CMwCmdBlock::LoadFrame(const SBlockFrame& frame)
{
    // The reverse of SaveTopFrame: the frame's first n variables go to the live tail after the
    // block variables, and its saved pc becomes m_Pc.
    const u32 first = m_BlockVariables.GetCount();
    const u32 live = m_LiveVariables.GetCount() > first ? m_LiveVariables.GetCount() - first : 0;
    const u32 n = std::min(live, frame.m_Variables.GetCount());
    for (u32 i = 0; i < n; ++i)
        m_LiveVariables[first + i].Assign(frame.m_Variables[i]);
    m_Pc = frame.m_SavedPc;
}

void CMwCmdBlock::ResetLiveVariables()
{
    // The list is sized to the block variables plus frame 0's count; the block variables are
    // copied in, then frame 0's values are loaded behind them.
    const u32 first = m_BlockVariables.GetCount();
    m_LiveVariables.Clear();
    m_LiveVariables.SetCount(first + m_Frames.front()->m_Variables.GetCount());
    for (u32 i = 0; i < first; ++i)
        m_LiveVariables[i].Assign(m_BlockVariables[i]);
    LoadFrame(*m_Frames.front());
}

bool CMwCmdBlock::ResumeAt(u32 runIndex)
{
    // The blocks brought up so far, outermost first, to undo a failed resume.
    std::vector<CMwCmdBlock*> path;
    // Walks the blocks innermost first, drops the frame each brought up, clears Sleeping and
    // resets the pc, then answers false for the caller to return.
    const auto undo = [&path]
    {
        for (auto it = path.rbegin(); it != path.rend(); ++it)
        {
            (*it)->PopTopFrame();
            (*it)->m_Flags &= ~Flag_Sleeping;
            (*it)->m_Pc = 0;
        }
        return false;
    };
    CMwCmdBlock* block = this;
    for (;;)
    {
        // Run k needs frame k + 1. For example, run 0 needs at least 2 frames, so a block holding
        // only its template fails.
        if (runIndex + 1 >= block->GetFrameCount())
        {
            LogLine.Clear();
            LogLine.AppendFormat("Script run %u cannot resume: a block holds no frame for it\r\n", runIndex);
            LogFlush();
            return undo();
        }
        // The run's frame moves to the top without being discarded, loading its variables and pc;
        // Sleeping makes the next Run continue in it instead of pushing a fresh frame.
        block->PopFrame(runIndex + 1, 0);
        block->m_Flags |= Flag_Sleeping;
        path.push_back(block);
        // A pc past the last statement has nothing further to resume into.
        if (block->m_Pc >= block->m_Cmds.GetCount())
            return true;
        CMwCmdScript* statement = block->m_Cmds[block->m_Pc].Get();
        // A nested block at the pc is where the run was suspended, so the descent continues in it
        // with the same run index.
        if (statement && statement->IsKindOf(CMwCmdBlock::ClassId))
        {
            block = static_cast<CMwCmdBlock*>(statement);
            continue;
        }
        // A statement that cannot resume has logged why.
        if (statement && statement->IsKindOf(CMwCmdInst::ClassId) &&
            !static_cast<CMwCmdInst*>(statement)->Resume(runIndex))
            return undo();
        // A null statement, or one that is neither a block nor an instruction, resumes in place.
        return true;
    }
}

// ---------------------------------------------------------------------------
// Variables

CBlockVariable* CMwCmdBlock::FindLiveVariable(const CFastString& name)
{
    // The first match in list order wins, so a block variable shadows a frame variable of the same
    // name.
    for (CBlockVariable& variable : m_LiveVariables)
        if (variable.m_Name.Compare(name) == 0)
            return &variable;
    return nullptr;
}

CBlockVariable* CMwCmdBlock::LookupVariable(const CFastString& name)
{
    // The innermost block that holds the name wins.
    for (CMwCmdBlock* block = this; block; block = block->m_ParentBlock)
        if (CBlockVariable* variable = block->FindLiveVariable(name))
            return variable;
    return nullptr;
}

u32 CMwCmdBlock::FindVariable(CBlockVariable& record)
{
    // The enclosing blocks are asked through their own lookup (a cast block
    // marks what it finds).
    CBlockVariable* variable = FindLiveVariable(record.m_Name);
    if (!variable)
        return m_ParentBlock ? m_ParentBlock->FindVariable(record) : 0;
    record.Assign(*variable);
    return 1;
}

void CMwCmdBlock::AddCmd(CMwCmdScript* statement)
{
    // A null statement is stored too, and Run skips it.
    m_Cmds.Add(CMwNodRef<CMwCmdScript>(statement));
    if (statement)
        statement->SetParentBlock(this);
}

u32 CMwCmdBlock::DeclareVariable(const CFastString& name, u32 type, u32 isStatic)
{
    // Every block up to the root is searched, frame 0 before the block variables. An existing name
    // is reused rather than redeclared, even if isStatic asks for the other list.
    for (CMwCmdBlock* block = this; block; block = block->m_ParentBlock)
    {
        for (CExactArray<CBlockVariable>* list :
             {&block->m_Frames.front()->m_Variables, &block->m_BlockVariables})
            for (CBlockVariable& variable : *list)
            {
                if (variable.m_Name.Compare(name) != 0)
                    continue;
                // An untyped existing variable takes the new type; a typed one of another type
                // refuses with 0.
                if (variable.GetType() != BlockVariable_Untyped && variable.GetType() != type)
                    return 0;
                if (variable.GetType() != type)
                    variable.SetType(type);
                variable.m_Assigned = 1;
                return 1;
            }
    }
    // A new variable goes into this block's own list and is not live until ResetLiveVariables runs
    // at binding.
    CExactArray<CBlockVariable>& list = isStatic ? m_BlockVariables : m_Frames.front()->m_Variables;
    list.AddCount(1);
    CBlockVariable& variable = list[list.GetCount() - 1];
    variable.SetName(name);
    variable.SetType(type);
    variable.m_Assigned = 1;
    return 1;
}

u32 CMwCmdBlock::SetVariable(const CBlockVariable& source)
{
    // Only live variables are searched, so a variable declared since the last binding is not
    // found.
    CBlockVariable* variable = LookupVariable(source.m_Name);
    if (!variable)
        return 0;
    // The first assignment may retype the variable to match the source; later ones need the same
    // type.
    if (!variable->m_Assigned)
    {
        variable->m_Assigned = 1;
        if (variable->GetType() != source.GetType())
            variable->SetType(source.GetType());
    }
    else if (variable->GetType() != source.GetType())
        return 0;
    // The value by type, as a copy does (the name and flags stay).
    const u32 assigned = variable->m_Assigned, cast = variable->m_Cast, kept = variable->m_Kept;
    const CFastString name(variable->m_Name);
    variable->Assign(source);
    variable->m_Name.SetString(name);
    variable->m_Assigned = assigned;
    variable->m_Cast = cast;
    variable->m_Kept = kept;
    return 1;
}

// ---------------------------------------------------------------------------
// Archive and reflection

void CMwCmdBlock::ArchiveBody(CClassicArchive& ar, u32 chunkId)
{
    // The statements come first, then the block variables and frame 0's variables, each list as a
    // count followed by its embedded variables.
    ScriptArchiveChildren(ar, m_Cmds, CMwCmdScript::ClassId, false, this, chunkId);
    for (CExactArray<CBlockVariable>* list : {&m_BlockVariables, &m_Frames.front()->m_Variables})
    {
        const u32 count = ScriptArchiveCount(ar, list->GetCount(), this, chunkId);
        // On read, each list is cleared and sized to the stored count before its variables are
        // read into place.
        if (!ar.IsWriting())
        {
            list->Clear();
            list->SetCount(count);
        }
        for (CBlockVariable& variable : *list)
        {
            variable.ArchiveEmbedded(ar);
            // A type above BlockVariable_Untyped fails the read.
            if (variable.GetType() > BlockVariable_Untyped)
                ScriptReadFail(this, chunkId, "variable of an unknown type");
        }
    }
    // After a read, the live list is rebuilt from the new lists.
    if (!ar.IsWriting())
        ResetLiveVariables();
}

u32 CMwCmdBlock::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Nothing is read for the three oldest chunk ids.
    case ClassId:
    case ClassId + 1:
    case ClassId + 2:
        return 0;
    case ClassId + 3:
        ArchiveBody(ar, chunkId);
        return 0;
    case ClassId + 4:
        // This chunk holds the body only when the archive's R flag is set; otherwise nothing is
        // archived for it.
        if (ar.IsRFlagSet())
            ArchiveBody(ar, chunkId);
        return 0;
    default:
        return CMwCmdScript::ArchiveChunk(ar, chunkId);
    }
}

u32 CMwCmdBlock::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Only the IsSleeping member is handled here; any other member goes to the base class.
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != IsSleepingMemberId)
        return CMwCmdScript::VirtualGet(path, out);
    path->Pop(nullptr);
    if (out)
    {
        *out->Scratch<u32>() = m_Flags & Flag_Sleeping;
        // The sleeping bit, 0 or 1, is written into the holder's scratch space, and m_Value points
        // at it.
        out->m_Value = out->Scratch<u32>();
    }
    return MwParam_Ok;
}

u32 CMwCmdBlock::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != IsSleepingMemberId)
        return CMwCmdScript::VirtualSet(path, value);
    // Accepted and ignored.
    path->Pop(nullptr);
    return MwParam_Ok;
}

void CMwCmdBlock::DropScriptChildren()
{
    // Clearing the list releases the counted references to the statements, so a tree taken apart
    // can be freed.
    m_Cmds.Clear();
}

// ---------------------------------------------------------------------------
// Tree check

void CMwCmdBlock::OnLoaded()
{
    // Once the whole block is read (whichever chunks the file held), the tree
    // below it: the last node of a cycle to finish its read sees all of the
    // cycle's references.
    CMwCmdScript::OnLoaded();
    // MwChunk_End is the chunk id reported if the check fails, since it runs after all chunks.
    CheckTree(MwChunk_End);
}

void CMwCmdBlock::CheckTree(u32 chunkId)
{
    // Depth-first without recursion: 1 on the current path, 2 done.
    std::unordered_map<const CMwCmdScript*, u8> state;
    // One level of the explicit stack: the children of one node and the index of the next child to
    // visit.
    struct SLevel
    {
        CFastBuffer<CMwCmdScript*> m_Children;
        u32 m_Next = 0;
    };
    // path and nodes grow and shrink together: nodes[i] is the node whose children path[i] holds.
    std::vector<SLevel> path(1);
    GetScriptChildren(path.back().m_Children);
    state[this] = 1;
    std::vector<const CMwCmdScript*> nodes = {this};
    while (!path.empty())
    {
        SLevel& level = path.back();
        // Once all children are done, the node is marked finished and its level is popped.
        if (level.m_Next == level.m_Children.GetCount())
        {
            state[nodes.back()] = 2;
            nodes.pop_back();
            path.pop_back();
            continue;
        }
        CMwCmdScript* child = level.m_Children[level.m_Next++];
        u8& seen = state[child];
        // A child still on the current path closes a cycle.
        if (seen == 1)
        {
            BreakTree();
            ScriptReadFail(this, chunkId, "the script's references form a cycle");
        }
        // A node reached again by another route has already been checked and is skipped, so shared
        // subtrees are walked once.
        if (seen == 2)
            continue;
        // Depth counts the levels on the stack, the root's level included, so a child found at
        // level ScriptMaxTreeDepth fails.
        if (path.size() >= ScriptMaxTreeDepth)
        {
            BreakTree();
            ScriptReadFail(this, chunkId, "the script is nested too deep");
        }
        seen = 1;
        nodes.push_back(child);
        path.emplace_back();
        child->GetScriptChildren(path.back().m_Children);
    }
}

void CMwCmdBlock::BreakTree()
{
    // Breadth-first over every reachable node, each taken once; the collected counted references
    // keep all the nodes alive while their children are dropped.
    std::unordered_map<const CMwCmdScript*, bool> seen;
    std::vector<CMwNodRef<CMwCmdScript>> nodes = {CMwNodRef<CMwCmdScript>(this)};
    seen[this] = true;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        CFastBuffer<CMwCmdScript*> children;
        nodes[i]->GetScriptChildren(children);
        for (CMwCmdScript* child : children)
            if (!seen[child])
            {
                seen[child] = true;
                nodes.emplace_back(child);
            }
    }
    // Children are dropped only after the whole set is collected, because dropping them during the
    // walk would cut it short.
    for (CMwNodRef<CMwCmdScript>& nod : nodes)
        nod->DropScriptChildren();
}
