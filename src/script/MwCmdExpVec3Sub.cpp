// CMwCmdExpVec3Sub: the operation, computed in double and stored as floats.
#include "script/MwCmdExpVec3Sub.h"

#include "script/MwScriptNumbers.h"

// Registered under CMwCmdExpVec3.
MW_REGISTER_CLASS(CMwCmdExpVec3Sub, CMwCmdExpVec3)

void CMwCmdExpVec3Sub::Run()
{
    if (!HasOperands())
        return;
    m_Value1->Run();
    // Copied so that running m_Value2 cannot change a.
    const GmVec3 a = m_Value1->m_Value;
    m_Value2->Run();
    const GmVec3& b = m_Value2->m_Value;
    // Each difference is taken in f64 and narrowed per component: (5,1,0) − (2,3,0) gives
    // (3,−2,0).
    m_Value.Set(ScriptNarrow(ScriptWide(a.x) - ScriptWide(b.x)),
                ScriptNarrow(ScriptWide(a.y) - ScriptWide(b.y)),
                ScriptNarrow(ScriptWide(a.z) - ScriptWide(b.z)));
}
