// CMwCmdExpVec2Neg: the operation, computed in double and stored as floats.
#include "script/MwCmdExpVec2Neg.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpVec2Neg, CMwCmdExpVec2)

void CMwCmdExpVec2Neg::Run()
{
    if (!m_Operand)
        return;
    m_Operand->Run();
    const GmVec2& a = m_Operand->m_Value;
    m_Value.Set(-a.x, -a.y);
}
