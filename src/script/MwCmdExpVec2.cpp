// CMwCmdExpVec2: value operations of vector expressions.
#include "script/MwCmdExpVec2.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpComponents.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpVec2, CMwCmdExp)

struct CMwCmdExpVec2::SMwMembers
{
    using C = CMwCmdExpVec2;
    static inline CMwMemberInfoClass Exp1 =
        MwMemberClass(ClassId, "Exp1", MW_FIELD(C, m_Exp1), "Exp 1", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfoClass Exp2 =
        MwMemberClass(ClassId + 1, "Exp2", MW_FIELD(C, m_Exp2), "Exp 2", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Exp1, &Exp2};
};
MW_REGISTER_MEMBERS(CMwCmdExpVec2, CMwCmdExpVec2::SMwMembers::Table)

namespace
{
// The float square of 1e-5, computed once at start-up.
const f32 s_Vec2Threshold = 1e-5f * 1e-5f;
} // namespace

u32 CMwCmdExpVec2::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    ScriptComponentsArchive(m_Refs, ar, this, chunkId);
    return 0;
}

void CMwCmdExpVec2::Run()
{
    if (ScriptComponentsRun(m_Refs))
        m_Value.Set(m_Exp1->GetRealValue(), m_Exp2->GetRealValue());
}

void CMwCmdExpVec2::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdExp::SetParentBlock(block);
    if (m_Exp1)
        ScriptComponentsSetParent(m_Refs, block);
}

void CMwCmdExpVec2::SetThisNod(CMwNod* nod)
{
    if (m_Exp1)
        ScriptComponentsSetThis(m_Refs, nod);
}

void CMwCmdExpVec2::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    ScriptComponentsChildren(m_Refs, children);
}

u32 CMwCmdExpVec2::IsEqual(const CMwCmdExp* other) const
{
    if (!other || !other->IsKindOf(ClassId))
        return 0;
    const GmVec2& v = static_cast<const CMwCmdExpVec2*>(other)->m_Value;
    return ScriptVectorsNear(&m_Value.x, &v.x, 2, s_Vec2Threshold);
}

void CMwCmdExpVec2::SetValue(const void* value)
{
    if (value)
        std::memcpy(&m_Value, value, sizeof(m_Value));
}

void CMwCmdExpVec2::GetParamValue(CMwValueHolder* holder)
{
    *holder->Scratch<GmVec2>() = m_Value;
    holder->m_Value = holder->Scratch<GmVec2>();
}

void CMwCmdExpVec2::ToString(CFastString& text)
{
    ScriptComponentsToString(m_Refs, text);
}

void CMwCmdExpVec2::DropScriptChildren()
{
    m_Exp1.Reset();
    m_Exp2.Reset();
}
