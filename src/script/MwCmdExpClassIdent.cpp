// CMwCmdExpClassIdent: registration.
#include "script/MwCmdExpClassIdent.h"

MW_REGISTER_CLASS(CMwCmdExpClassIdent, CMwCmdExpClass)

void CMwCmdExpClassIdent::Run()
{
    CBlockVariable* variable = m_Access.Get(TypeMask);
    // No variable of the Class type leaves the previous value.
    if (!variable)
        return;
    m_Value = variable->GetNod();
    // A node of another class reads as null.
    if (m_Value && !m_Value->IsKindOf(m_ExpectedClassId))
        m_Value = nullptr;
}
