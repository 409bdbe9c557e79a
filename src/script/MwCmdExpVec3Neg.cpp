// CMwCmdExpVec3Neg: the operation, computed in double and stored as floats.
#include "script/MwCmdExpVec3Neg.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpVec3Neg, CMwCmdExpVec3)

void CMwCmdExpVec3Neg::Run()
{
    if (!m_Operand)
        return;
    m_Operand->Run();
    const GmVec3& a = m_Operand->m_Value;
    m_Value.Set(-a.x, -a.y, -a.z);
}
