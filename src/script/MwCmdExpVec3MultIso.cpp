// CMwCmdExpVec3MultIso: the operation, computed in double and stored as floats.
#include "script/MwCmdExpVec3MultIso.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpVec3MultIso, CMwCmdExpVec3)

void CMwCmdExpVec3MultIso::Run()
{
    if (!HasOperands())
        return;
    m_Value1->Run();
    // Copied so that running m_Value2 cannot change the point.
    const GmVec3 p = m_Value1->m_Value;
    m_Value2->Run();
    const GmIso4& t = m_Value2->m_Value;
    // The point is widened once; each row then adds three f64 products and the translation.
    const f64 in[3] = {ScriptWide(p.x), ScriptWide(p.y), ScriptWide(p.z)};
    const f32 trans[3] = {t.m_Trans.x, t.m_Trans.y, t.m_Trans.z};
    f32 out[3];
    // Row i uses m[3i] to m[3i+2]: for i = 1, out[1] = m[3]x + m[4]y + m[5]z + t.y, narrowed to
    // float at the end.
    for (u32 i = 0; i < 3; ++i)
        out[i] =
            ScriptNarrow(ScriptWide(t.m_Rot.m[3 * i]) * in[0] + ScriptWide(t.m_Rot.m[3 * i + 1]) * in[1] +
                         ScriptWide(t.m_Rot.m[3 * i + 2]) * in[2] + ScriptWide(trans[i]));
    m_Value.Set(out[0], out[1], out[2]);
}
