// CMwCmdExpVec2Mult: the operation, computed in double and stored as floats.
#include "script/MwCmdExpVec2Mult.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpVec2Mult, CMwCmdExpVec2)

void CMwCmdExpVec2Mult::Run()
{
    if (!HasOperands())
        return;
    m_Value1->Run();
    const f64 s = ScriptWide(m_Value1->GetRealValue());
    m_Value2->Run();
    const GmVec2& v = m_Value2->m_Value;
    m_Value.Set(ScriptNarrow(s * ScriptWide(v.x)), ScriptNarrow(s * ScriptWide(v.y)));
}
