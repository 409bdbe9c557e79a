// CMwCmdExpIso4Mult: the composition, computed in double and stored as
// floats.
#include "script/MwCmdExpIso4Mult.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpIso4Mult, CMwCmdExpIso4)

void CMwCmdExpIso4Mult::Run()
{
    // If either operand is missing, the previous value stays unchanged.
    if (!HasOperands())
        return;
    m_Value1->Run();
    const GmIso4 a = m_Value1->m_Value;
    m_Value2->Run();
    const GmIso4& b = m_Value2->m_Value;
    const f32 ta[3] = {a.m_Trans.x, a.m_Trans.y, a.m_Trans.z};
    const f32 tb[3] = {b.m_Trans.x, b.m_Trans.y, b.m_Trans.z};
    GmIso4 result;
    f32 trans[3];
    for (u32 i = 0; i < 3; ++i)
    {
        // Entry (i, j) of R_B R_A is the sum over k of B's (i, k) times A's (k, j), summed in
        // double and narrowed once.
        for (u32 j = 0; j < 3; ++j)
        {
            f64 sum = 0.0;
            for (u32 k = 0; k < 3; ++k)
                sum += ScriptWide(b.m_Rot.m[3 * i + k]) * ScriptWide(a.m_Rot.m[3 * k + j]);
            result.m_Rot.m[3 * i + j] = ScriptNarrow(sum);
        }
        // Component i starts from t_B and adds row i of R_B times t_A. With R_B the identity, t_A
        // = (1, 0, 0) and t_B = (0, 2, 0), the result is (1, 2, 0).
        f64 t = ScriptWide(tb[i]);
        for (u32 k = 0; k < 3; ++k)
            t += ScriptWide(b.m_Rot.m[3 * i + k]) * ScriptWide(ta[k]);
        trans[i] = ScriptNarrow(t);
    }
    result.SetTranslation(trans[0], trans[1], trans[2]);
    m_Value = result;
}
