// CMwCmdExpVec2Sub: the operation, computed in double and stored as floats.
#include "script/MwCmdExpVec2Sub.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpVec2Sub, CMwCmdExpVec2)

void CMwCmdExpVec2Sub::Run()
{
    if (!HasOperands())
        return;
    m_Value1->Run();
    const GmVec2 a = m_Value1->m_Value;
    m_Value2->Run();
    const GmVec2& b = m_Value2->m_Value;
    m_Value.Set(ScriptNarrow(ScriptWide(a.x) - ScriptWide(b.x)),
                ScriptNarrow(ScriptWide(a.y) - ScriptWide(b.y)));
}
