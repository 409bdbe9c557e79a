// CMwCmdExpVec2: value operations of vector expressions.
#include "script/MwCmdExpVec2.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpComponents.h"

// The literal registers under CMwCmdExp; the Vec2 operator, ident, function and param classes
// register under this one.
MW_REGISTER_CLASS(CMwCmdExpVec2, CMwCmdExp)

struct CMwCmdExpVec2::SMwMembers
{
    using C = CMwCmdExpVec2;
    // Member ids run from ClassId for Exp1 to ClassId + 1 for Exp2.
    static inline CMwMemberInfoClass Exp1 =
        MwMemberClass(ClassId, "Exp1", MW_FIELD(C, m_Exp1), "Exp 1", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfoClass Exp2 =
        MwMemberClass(ClassId + 1, "Exp2", MW_FIELD(C, m_Exp2), "Exp 2", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Exp1, &Exp2};
};
// The table lists Exp1 then Exp2, the same order as their member ids.
MW_REGISTER_MEMBERS(CMwCmdExpVec2, CMwCmdExpVec2::SMwMembers::Table)

void CMwCmdExpVec2::Run()
{
    // x comes from Exp1 and y from Exp2, each read as a real value only after ScriptComponentsRun
    // has run the components.
    if (ScriptComponentsRun(m_Refs))
        m_Value.Set(m_Exp1->GetRealValue(), m_Exp2->GetRealValue());
}
