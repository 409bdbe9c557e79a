// CMwCmdExpVec2Add: the operation, computed in double and stored as floats.
#include "script/MwCmdExpVec2Add.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpVec2Add, CMwCmdExpVec2)

void CMwCmdExpVec2Add::Run()
{
    if (!HasOperands())
        return;
    m_Value1->Run();
    const GmVec2 a = m_Value1->m_Value;
    m_Value2->Run();
    const GmVec2& b = m_Value2->m_Value;
    m_Value.Set(ScriptNarrow(ScriptWide(a.x) + ScriptWide(b.x)),
                ScriptNarrow(ScriptWide(a.y) + ScriptWide(b.y)));
}
