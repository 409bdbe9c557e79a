// CMwCmdExpEgal: equality of two values, and the helpers it shares with
// CMwCmdExpDiff.
#include "script/MwCmdExpEgal.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdBlock.h"

#include <unordered_set>
#include <vector>

MW_REGISTER_CLASS(CMwCmdExpEgal, CMwCmdExpBool)

namespace
{
// VirtualSet lets assignments to Value1 and Value2 reach ScriptSetEqualityOperand.
constexpr u32 EgalSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// True when target is node or one of the nodes it holds, at any depth.
bool ScriptTreeHolds(CMwCmdScript* node, const CMwCmdScript* target)
{
    // Depth-first walk with an explicit stack; seen keeps a node shared by two parents, or a
    // cycle, from being expanded twice.
    std::unordered_set<const CMwCmdScript*> seen;
    std::vector<CMwCmdScript*> pending = {node};
    while (!pending.empty())
    {
        CMwCmdScript* current = pending.back();
        pending.pop_back();
        // Tested before the seen check, so the target is found even when it is reached a second
        // time.
        if (current == target)
            return true;
        if (!seen.insert(current).second)
            continue;
        CFastBuffer<CMwCmdScript*> children;
        current->GetScriptChildren(children);
        for (CMwCmdScript* child : children)
            pending.push_back(child);
    }
    return false;
}
} // namespace

struct CMwCmdExpEgal::SMwMembers
{
    using C = CMwCmdExpEgal;
    static inline CMwMemberInfoClass Value1 =
        MwMemberClass(ClassId, "Value1", MW_FIELD(C, m_Value1), "Value 1", EgalSetByNod, MwToolFlags_Default,
                      &CMwCmdExp::s_MwClassInfo);
    static inline CMwMemberInfoClass Value2 =
        MwMemberClass(ClassId + 1, "Value2", MW_FIELD(C, m_Value2), "Value 2", EgalSetByNod,
                      MwToolFlags_Default, &CMwCmdExp::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Value1, &Value2};
};
MW_REGISTER_MEMBERS(CMwCmdExpEgal, CMwCmdExpEgal::SMwMembers::Table)

u32 ScriptExpressionsEqual(const CMwCmdExp* first, const CMwCmdExp* second)
{
    // Kinds are checked here, so each IsEqual only meets an operand of its own kind; a missing
    // operand gives 0.
    if (!first || !second || first->GetKind() != second->GetKind())
        return 0;
    return first->IsEqual(second) ? 1 : 0;
}

u32 ScriptSetEqualityOperand(CMwCmdScript* owner, CMwNodRef<CMwCmdExp>& slot, CMwMemberPath* path,
                             const void* value)
{
    // Pops the operand member; a cursor still at 0 or above means the path goes on into the held
    // node, and an empty slot then gives NullOrRange.
    path->Pop(nullptr);
    if (path->GetCursor() >= 0)
        return slot ? slot->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Refusing a node that holds the owner keeps the owner out of its own operands, where Run
    // would recurse without end; a null node passes and empties the slot.
    if (nod && (!nod->IsKindOf(CMwCmdExp::ClassId) || ScriptTreeHolds(static_cast<CMwCmdExp*>(nod), owner)))
        return MwParam_NotFound;
    CMwCmdExp* exp = static_cast<CMwCmdExp*>(nod);
    slot = exp;
    // An unbound owner leaves the new operand unbound.
    if (exp && owner->GetParentBlock())
        exp->SetParentBlock(owner->GetParentBlock());
    return MwParam_Ok;
}

u32 CMwCmdExpEgal::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunk ids go to the Bool base; the own chunk holds Value1 then Value2.
    if (chunkId != ClassId)
        return CMwCmdExpBool::ArchiveChunk(ar, chunkId);
    ArchiveOperands(ar, chunkId);
    return 0;
}

void CMwCmdExpEgal::Run()
{
    // With an operand missing, m_Bool keeps its previous value.
    if (!HasOperands())
        return;
    m_Value1->Run();
    m_Value2->Run();
    m_Bool = ScriptExpressionsEqual(m_Value1.Get(), m_Value2.Get());
}

u32 CMwCmdExpEgal::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (member && member->m_MemberId == ClassId)
        return ScriptSetEqualityOperand(this, m_Value1, path, value);
    if (member && member->m_MemberId == ClassId + 1)
        return ScriptSetEqualityOperand(this, m_Value2, path, value);
    return CMwCmdExpBool::VirtualSet(path, value);
}
