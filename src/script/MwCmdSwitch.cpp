// CMwCmdSwitch: choosing, resuming, binding and the archive form.
#include "script/MwCmdSwitch.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwCmdScriptClasses.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdSwitch, CMwCmdInst)

static_assert(sizeof(CMwNodRef<CMwCmdBlock>) == sizeof(CMwNod*),
              "CaseArray is reflected as a buffer of nodes");

struct CMwCmdSwitch::SMwMembers
{
    using C = CMwCmdSwitch;
    // Member ids are ClassId for EnumParam, ClassId + 1 for CaseArray and ClassId + 2 for
    // DefaultBlock.
    static inline CMwMemberInfoClass EnumParam =
        MwMemberClass(ClassId, "EnumParam", MW_FIELD(C, m_EnumParam), "Enum param", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpEnumParam::s_MwClassInfo);
    // CaseArray is reflected as a fast buffer of Class values, which is why the static_assert
    // above requires a node reference to be the size of a bare pointer.
    static inline CMwMemberInfoContainer CaseArray =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), ClassId + 1, "CaseArray",
                          MW_FIELD(C, m_CaseArray), "Case array", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "Block", &CMwCmdBlock::s_MwClassInfo);
    static inline CMwMemberInfoClass DefaultBlock =
        MwMemberClass(ClassId + 2, "DefaultBlock", MW_FIELD(C, m_DefaultBlock), "Default block",
                      MwAccess_Read, MwToolFlags_Default, &CMwCmdBlock::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&EnumParam, &CaseArray, &DefaultBlock};
};
MW_REGISTER_MEMBERS(CMwCmdSwitch, CMwCmdSwitch::SMwMembers::Table)

CMwCmdSwitch::CMwCmdSwitch() = default;

CMwCmdSwitch::~CMwCmdSwitch() = default;

// Each call runs the enum read again, so the choice follows the current value. For example, with 3
// cases and a value of 1, a present case 1 is chosen; a value of 5, or a null case 1, gives the
// default block, and that may also be null.
CMwCmdBlock* CMwCmdSwitch::Choose()
{
    if (!m_EnumParam)
        return nullptr;
    // The read must run before m_Value is taken, or a stale value would pick the case.
    m_EnumParam->Run();
    const u32 value = m_EnumParam->m_Value;
    if (value < m_CaseArray.GetCount() && m_CaseArray[value])
        return m_CaseArray[value].Get();
    return m_DefaultBlock.Get();
}

void CMwCmdSwitch::Run()
{
    CMwCmdBlock* block = TakeResumedBlock(m_Resumed);
    // Without a block from a resume, the value is read afresh to choose one.
    if (!block)
        block = Choose();
    // No block (no enum read, or no case and no default) makes the statement do nothing.
    if (block)
        block->Run();
}

bool CMwCmdSwitch::Resume(u32 runIndex)
{
    // Choosing again here runs the enum read anew, so the block handed to ResumeChosenBlock can
    // differ from the one chosen when the run was suspended.
    return ResumeChosenBlock(Choose(), runIndex, m_Resumed);
}

void CMwCmdSwitch::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    if (m_EnumParam)
        m_EnumParam->SetParentBlock(block);
    // Null cases are skipped; every other case and the default get the same parent block as the
    // switch.
    for (CMwNodRef<CMwCmdBlock>& c : m_CaseArray)
        if (c)
            c->SetParentBlock(block);
    if (m_DefaultBlock)
        m_DefaultBlock->SetParentBlock(block);
}

void CMwCmdSwitch::SetThisNod(CMwNod* nod)
{
    if (m_EnumParam)
        m_EnumParam->SetThisNod(nod);
    // The node goes to each present child in the same way, with null cases skipped.
    for (CMwNodRef<CMwCmdBlock>& c : m_CaseArray)
        if (c)
            c->SetThisNod(nod);
    if (m_DefaultBlock)
        m_DefaultBlock->SetThisNod(nod);
}

void CMwCmdSwitch::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_EnumParam)
        children.Add(m_EnumParam.Get());
    // Children come in the order enum read, cases, default, and null cases are left out, so a
    // child's position need not match its case index.
    for (const CMwNodRef<CMwCmdBlock>& c : m_CaseArray)
        if (c)
            children.Add(c.Get());
    if (m_DefaultBlock)
        children.Add(m_DefaultBlock.Get());
}

void CMwCmdSwitch::DropScriptChildren()
{
    m_EnumParam.Reset();
    // Clear drops all the case slots, so the case count after this is zero.
    m_CaseArray.Clear();
    m_DefaultBlock.Reset();
}

u32 CMwCmdSwitch::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The archive holds the enum read (required), then the cases (each may be null), then the
    // default (optional); reading and writing must keep this order.
    ScriptArchiveChild(ar, m_EnumParam, CMwCmdExpEnumParam::ClassId, true, this, chunkId);
    ScriptArchiveChildren(ar, m_CaseArray, CMwCmdBlock::ClassId, false, this, chunkId);
    ScriptArchiveChild(ar, m_DefaultBlock, CMwCmdBlock::ClassId, false, this, chunkId);
    return 0;
}
