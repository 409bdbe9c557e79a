// CMwCmdExpVec3Add: the operation, computed in double and stored as floats.
#include "script/MwCmdExpVec3Add.h"

#include "script/MwScriptNumbers.h"

// Registered under CMwCmdExpVec3.
MW_REGISTER_CLASS(CMwCmdExpVec3Add, CMwCmdExpVec3)

void CMwCmdExpVec3Add::Run()
{
    if (!HasOperands())
        return;
    m_Value1->Run();
    // A copy, so a is not changed if running m_Value2 changes m_Value1's value.
    const GmVec3 a = m_Value1->m_Value;
    m_Value2->Run();
    const GmVec3& b = m_Value2->m_Value;
    // Each sum is done in f64 and then narrowed, e.g. 1.5 + 2.25 is stored as the float 3.75.
    m_Value.Set(ScriptNarrow(ScriptWide(a.x) + ScriptWide(b.x)),
                ScriptNarrow(ScriptWide(a.y) + ScriptWide(b.y)),
                ScriptNarrow(ScriptWide(a.z) + ScriptWide(b.z)));
}
