// CMwCmdExpVec3: value operations of vector expressions.
#include "script/MwCmdExpVec3.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpComponents.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpVec3, CMwCmdExp)

struct CMwCmdExpVec3::SMwMembers
{
    using C = CMwCmdExpVec3;
    // Member ids run from ClassId for Exp1 to ClassId + 2 for Exp3, in table order.
    static inline CMwMemberInfoClass Exp1 =
        MwMemberClass(ClassId, "Exp1", MW_FIELD(C, m_Exp1), "Exp 1", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfoClass Exp2 =
        MwMemberClass(ClassId + 1, "Exp2", MW_FIELD(C, m_Exp2), "Exp 2", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfoClass Exp3 =
        MwMemberClass(ClassId + 2, "Exp3", MW_FIELD(C, m_Exp3), "Exp 3", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Exp1, &Exp2, &Exp3};
};
MW_REGISTER_MEMBERS(CMwCmdExpVec3, CMwCmdExpVec3::SMwMembers::Table)

namespace
{
// The float square of 1e-5, computed once at start-up.
const f32 s_Vec3Threshold = 1e-5f * 1e-5f;
} // namespace

u32 CMwCmdExpVec3::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunk ids go straight to CMwNod::ArchiveChunk; only the own chunk carries the three
    // component references.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    ScriptComponentsArchive(m_Refs, ar, this, chunkId);
    return 0;
}

void CMwCmdExpVec3::Run()
{
    // Components are read as real values in the order x, y, z.
    if (ScriptComponentsRun(m_Refs))
        m_Value.Set(m_Exp1->GetRealValue(), m_Exp2->GetRealValue(), m_Exp3->GetRealValue());
}

void CMwCmdExpVec3::SetParentBlock(CMwCmdBlock* block)
{
    // The base is bound first; a null Exp1 skips binding all three components, even when Exp2 or
    // Exp3 are set.
    CMwCmdExp::SetParentBlock(block);
    if (m_Exp1)
        ScriptComponentsSetParent(m_Refs, block);
}

void CMwCmdExpVec3::SetThisNod(CMwNod* nod)
{
    // Unlike SetParentBlock there is no base call: only the components get the nod, and only when
    // Exp1 is set.
    if (m_Exp1)
        ScriptComponentsSetThis(m_Refs, nod);
}

void CMwCmdExpVec3::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    ScriptComponentsChildren(m_Refs, children);
}

u32 CMwCmdExpVec3::IsEqual(const CMwCmdExp* other) const
{
    // Null, or any expression that fails IsKindOf for this class, compares as not equal.
    if (!other || !other->IsKindOf(ClassId))
        return 0;
    // The static_cast relies on the IsKindOf test just above.
    const GmVec3& v = static_cast<const CMwCmdExpVec3*>(other)->m_Value;
    // The three floats are compared with the threshold 1e-10 (1e-5 squared, in float).
    return ScriptVectorsNear(&m_Value.x, &v.x, 3, s_Vec3Threshold);
}

void CMwCmdExpVec3::SetValue(const void* value)
{
    // Copies sizeof(GmVec3) raw bytes; a null pointer leaves the current value unchanged.
    if (value)
        std::memcpy(&m_Value, value, sizeof(m_Value));
}

void CMwCmdExpVec3::GetParamValue(CMwValueHolder* holder)
{
    *holder->Scratch<GmVec3>() = m_Value;
    // The holder is given a pointer to its own scratch copy of the value, not to m_Value.
    holder->m_Value = holder->Scratch<GmVec3>();
}

void CMwCmdExpVec3::ToString(CFastString& text)
{
    // The text is built only from the components' texts; m_Value itself is never printed.
    ScriptComponentsToString(m_Refs, text);
}

// Only the references are reset; m_Value keeps its last result.
void CMwCmdExpVec3::DropScriptChildren()
{
    m_Exp1.Reset();
    m_Exp2.Reset();
    m_Exp3.Reset();
}
