// CMwCmdExpVec3Product: the operation, computed in double and stored as floats.
#include "script/MwCmdExpVec3Product.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpVec3Product, CMwCmdExpVec3)

void CMwCmdExpVec3Product::Run()
{
    if (!HasOperands())
        return;
    m_Value1->Run();
    // Copied so that running m_Value2 cannot change a.
    const GmVec3 a = m_Value1->m_Value;
    m_Value2->Run();
    const GmVec3& b = m_Value2->m_Value;
    // Cross product in f64: with a = (1,0,0) and b = (0,1,0) this gives (0·0 − 0·1, 0·0 − 1·0, 1·1
    // − 0·0) = (0,0,1).
    m_Value.Set(ScriptNarrow(ScriptWide(a.y) * ScriptWide(b.z) - ScriptWide(a.z) * ScriptWide(b.y)),
                ScriptNarrow(ScriptWide(a.z) * ScriptWide(b.x) - ScriptWide(a.x) * ScriptWide(b.z)),
                ScriptNarrow(ScriptWide(a.x) * ScriptWide(b.y) - ScriptWide(a.y) * ScriptWide(b.x)));
}
