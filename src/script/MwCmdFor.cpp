// CMwCmdFor: counting, resuming, binding and the archive form.
#include "script/MwCmdFor.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "script/BlockVariable.h"
#include "script/MwScriptArchive.h"

#include <limits>

MW_REGISTER_CLASS(CMwCmdFor, CMwCmdInst)

struct CMwCmdFor::SMwMembers
{
    using C = CMwCmdFor;
    // Member ids run from ClassId to ClassId + 3 in table order: name, Min, Max, Block.
    static inline CMwMemberInfo VariableName = MwMemberValue(
        EMwType_String, ClassId, "VariableName", MW_FIELD(C, m_VariableName), "Variable Name", MwAccess_Read);
    static inline CMwMemberInfoClass Min =
        MwMemberClass(ClassId + 1, "Min", MW_FIELD(C, m_Min), "Min", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfoClass Max =
        MwMemberClass(ClassId + 2, "Max", MW_FIELD(C, m_Max), "Max", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfoClass Block =
        MwMemberClass(ClassId + 3, "Block", MW_FIELD(C, m_Block), "Block", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdBlock::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&VariableName, &Min, &Max, &Block};
};
MW_REGISTER_MEMBERS(CMwCmdFor, CMwCmdFor::SMwMembers::Table)

CBlockVariable* CMwCmdFor::CounterVariable()
{
    if (m_Variable)
    {
        // Only the listed types are refused; every other type, even one not named here, is
        // accepted as a counter.
        switch (m_Variable->GetType())
        {
        case BlockVariable_String:
        case BlockVariable_Class:
        case BlockVariable_Vec2:
        case BlockVariable_Vec3:
        case BlockVariable_Iso4:
            break;
        default:
            return m_Variable;
        }
    }
    // The flag stops later Runs from logging again until SetParentBlock clears it.
    if (!m_Logged)
    {
        m_Logged = true;
        LogLine.Clear();
        LogLine.Append("For Failed : bad loop variable ");
        LogLine.Append(m_VariableName.GetText());
        LogLine.Append("\r\n");
        LogFlush();
    }
    return nullptr;
}

void CMwCmdFor::Run()
{
    CBlockVariable* const variable = CounterVariable();
    // Nothing runs unless the variable, both bounds and the body are all present.
    if (!variable || !m_Min || !m_Max || !m_Block)
        return;
    // Compiled scripts give Integer bounds: the value bytes are read as one.
    m_Min->Run();
    s64 counter = m_Min->GetInteger();
    m_Max->Run();
    // The direction is fixed from the first Max: with Min 5 and Max 2 the passes are 5, 4, 3, 2,
    // and equal bounds run one pass.
    const bool up = counter < m_Max->GetInteger();
    // Cleared first so that a value left over from an earlier Run does not end this one at once.
    m_Break = 0;
    for (;;)
    {
        CMwCmdBlock& block = *m_Block;
        // A sleeping body is being resumed, so its saved frame is reused and the counter is read
        // back rather than overwritten.
        if (!block.IsSleeping())
        {
            block.PushFrame();
            // Only the low 32 bits are stored, e.g. −1 goes into the value word as 0xFFFFFFFF.
            variable->SetWord(static_cast<u32>(static_cast<s32>(counter)));
        }
        else
            counter = variable->GetInteger(); // resumed: the counter as it was left
        block.Run();
        // A finished body drops its frame; a sleeping one saves it so a later Run can pick it up
        // again.
        if (!block.IsSleeping())
            block.PopTopFrame();
        else
            block.SaveTopFrame();
        // This is checked before Max is asked again, so a break or the statement limit ends the
        // loop without running Max.
        if (m_Break || ScriptStatementLimitReached())
            return;
        // Max is run again on every pass, so a body that changes the bound moves the end, though
        // the direction stays fixed.
        m_Max->Run();
        const s64 max = m_Max->GetInteger();
        counter += up ? 1 : -1;
        // Counting up with Min 1 and Max 3, the passes are 1, 2, 3; then the counter becomes 4,
        // and 4 > 3 ends the loop.
        if (up ? counter > max : counter < max)
            return;
        // This ends the loop once the next counter no longer fits in s32, e.g. counting up past
        // 2147483647. It is caught in 64 bits before the cast would wrap.
        if (counter > std::numeric_limits<s32>::max() || counter < std::numeric_limits<s32>::min())
            return;
    }
}

bool CMwCmdFor::Resume(u32 runIndex)
{
    CMwCmdBlock* resumed = nullptr;
    // The body is the only block offered for resuming; the counter itself is restored later, in
    // Run.
    return ResumeChosenBlock(m_Block.Get(), runIndex, resumed);
}

void CMwCmdFor::PrepareBlock()
{
    if (!m_Block)
        return;
    // Only this bit is cleared; the body's other flags are kept.
    m_Block->SetFlags(m_Block->GetFlags() & ~CMwCmdBlock::Flag_FramePerRun);
    AdoptBlock();
}

void CMwCmdFor::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    if (m_Min)
        m_Min->SetParentBlock(block);
    if (m_Max)
        m_Max->SetParentBlock(block);
    if (m_Block)
        m_Block->SetParentBlock(block);
    // This runs after the children are bound, so a body set by binding is prepared as well.
    PrepareBlock();
    // The body is bound to the parent first, so a lookup from the body can reach outward; with no
    // body the lookup starts at the parent.
    CMwCmdBlock* from = m_Block ? m_Block.Get() : block;
    m_Variable = from ? from->LookupVariable(m_VariableName) : nullptr;
    // Cleared so that a bad variable found by this binding is logged once again.
    m_Logged = false;
}

void CMwCmdFor::SetThisNod(CMwNod* nod)
{
    // Unlike SetParentBlock there is no base call: only the bounds and the body get the nod.
    if (m_Min)
        m_Min->SetThisNod(nod);
    if (m_Max)
        m_Max->SetThisNod(nod);
    if (m_Block)
        m_Block->SetThisNod(nod);
}

void CMwCmdFor::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Min)
        children.Add(m_Min.Get());
    if (m_Max)
        children.Add(m_Max.Get());
    // The bounds come first, then the loop base adds its own children.
    CMwCmdLoop::GetScriptChildren(children);
}

void CMwCmdFor::DropScriptChildren()
{
    m_Min.Reset();
    m_Max.Reset();
    CMwCmdLoop::DropScriptChildren();
}

u32 CMwCmdFor::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // Chunk order is name, Min, Max, then body; reading and writing both depend on it.
    ar.ArchiveString(&m_VariableName);
    ScriptArchiveChild(ar, m_Min, CMwCmdExpNum::ClassId, true, this, chunkId);
    ScriptArchiveChild(ar, m_Max, CMwCmdExpNum::ClassId, true, this, chunkId);
    // The body is released before it is archived and prepared again after, so a body replaced by
    // reading is set up afresh.
    ReleaseBlock();
    ScriptArchiveChild(ar, m_Block, CMwCmdBlock::ClassId, false, this, chunkId);
    PrepareBlock();
    return 0;
}
