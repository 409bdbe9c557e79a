// CMwCmdSwitchType: choosing by class, resuming, binding and the archive form.
#include "script/MwCmdSwitchType.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "script/BlockVariable.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdSwitchType, CMwCmdInst)

static_assert(sizeof(CMwNodRef<CMwCmdBlockCast>) == sizeof(CMwNod*),
              "CaseArray is reflected as a buffer of nodes");

struct CMwCmdSwitchType::SMwMembers
{
    using C = CMwCmdSwitchType;
    // Member ids are ClassId for CaseArray and ClassId + 1 for DefaultBlock; cases are
    // CMwCmdBlockCast nodes, while the default is a plain block.
    static inline CMwMemberInfoContainer CaseArray =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), ClassId, "CaseArray",
                          MW_FIELD(C, m_CaseArray), "Case array", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "Block", &CMwCmdBlockCast::s_MwClassInfo);
    static inline CMwMemberInfoClass DefaultBlock =
        MwMemberClass(ClassId + 1, "DefaultBlock", MW_FIELD(C, m_DefaultBlock), "Default block",
                      MwAccess_Read, MwToolFlags_Default, &CMwCmdBlock::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&CaseArray, &DefaultBlock};
};
MW_REGISTER_MEMBERS(CMwCmdSwitchType, CMwCmdSwitchType::SMwMembers::Table)

CMwNod* CMwCmdSwitchType::FindNod() const
{
    if (!m_ParentBlock)
        return nullptr;
    CBlockVariable record(m_VariableName);
    if (!m_ParentBlock->FindVariable(record))
        return nullptr;
    // The record's link on the node ends with it; the node stays with the
    // variable it was found in.
    return record.GetNod();
}

// The first class id the node is a kind of decides: its case if present, else the default, and
// later ids are not tried. For example, with ids for A then B, a node of both kinds whose case 0
// is null gets the default even if case 1 is set. An id beyond the case array, or no matching id,
// also gives the default. The node must not be null.
CMwCmdBlock* CMwCmdSwitchType::Choose(CMwNod* nod) const
{
    for (u32 i = 0; i < m_ClassIds.GetCount(); ++i)
    {
        if (!nod->IsKindOf(m_ClassIds[i]))
            continue;
        if (i < m_CaseArray.GetCount() && m_CaseArray[i])
            return m_CaseArray[i].Get();
        break;
    }
    return m_DefaultBlock.Get();
}

void CMwCmdSwitchType::Run()
{
    CMwCmdBlock* block = TakeResumedBlock(m_Resumed);
    if (!block)
    {
        CMwNod* nod = FindNod();
        // A missing node logs one line and runs no block at all, not even the default.
        if (!nod)
        {
            LogLine.Clear();
            LogLine.Append("SwitchType Failed : Null nod\r\n");
            LogFlush();
            return;
        }
        // Choose may give null when there is no default, and then nothing runs.
        block = Choose(nod);
    }
    if (block)
        block->Run();
}

bool CMwCmdSwitchType::Resume(u32 runIndex)
{
    CMwNod* nod = FindNod();
    // The node is looked up again, so the resumed block follows the variable's current node; when
    // it cannot be found, ResumeChosenBlock gets null.
    return ResumeChosenBlock(nod ? Choose(nod) : nullptr, runIndex, m_Resumed);
}

void CMwCmdSwitchType::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    // Only the blocks need the parent block, since the variable is looked up by name when the
    // statement runs.
    for (CMwNodRef<CMwCmdBlockCast>& c : m_CaseArray)
        if (c)
            c->SetParentBlock(block);
    if (m_DefaultBlock)
        m_DefaultBlock->SetParentBlock(block);
}

void CMwCmdSwitchType::SetThisNod(CMwNod* nod)
{
    for (CMwNodRef<CMwCmdBlockCast>& c : m_CaseArray)
        if (c)
            c->SetThisNod(nod);
    if (m_DefaultBlock)
        m_DefaultBlock->SetThisNod(nod);
}

void CMwCmdSwitchType::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    for (const CMwNodRef<CMwCmdBlockCast>& c : m_CaseArray)
        if (c)
            children.Add(c.Get());
    if (m_DefaultBlock)
        children.Add(m_DefaultBlock.Get());
}

void CMwCmdSwitchType::DropScriptChildren()
{
    m_CaseArray.Clear();
    m_DefaultBlock.Reset();
}

u32 CMwCmdSwitchType::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The chunk holds the variable name, the count of class ids, each id as a Nat32, then the
    // cases (each may be null) and the optional default, in this order.
    ar.ArchiveString(&m_VariableName);
    const u32 count = ScriptArchiveCount(ar, m_ClassIds.GetCount(), this, chunkId);
    // On read the id list is rebuilt as count zeros, so that each ArchiveNat32 below has a slot to
    // fill by address.
    if (!ar.IsWriting())
    {
        m_ClassIds.Clear();
        for (u32 i = 0; i < count; ++i)
            m_ClassIds.Add(0);
    }
    // On write the count is m_ClassIds' own count, so each index is inside the list.
    for (u32 i = 0; i < count; ++i)
        ar.ArchiveNat32(&m_ClassIds[i]);
    ScriptArchiveChildren(ar, m_CaseArray, CMwCmdBlockCast::ClassId, false, this, chunkId);
    ScriptArchiveChild(ar, m_DefaultBlock, CMwCmdBlock::ClassId, false, this, chunkId);
    return 0;
}
