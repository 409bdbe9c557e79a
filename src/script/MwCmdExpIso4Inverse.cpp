// CMwCmdExpIso4Inverse: the inversion, computed in double and stored as
// floats.
#include "script/MwCmdExpIso4Inverse.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpIso4Inverse, CMwCmdExpIso4)

void CMwCmdExpIso4Inverse::Run()
{
    // With no operand, the previous value stays unchanged.
    if (!m_Operand)
        return;
    m_Operand->Run();
    const GmIso4& a = m_Operand->m_Value;
    const f32 ta[3] = {a.m_Trans.x, a.m_Trans.y, a.m_Trans.z};
    GmIso4 result;
    f32 trans[3];
    for (u32 i = 0; i < 3; ++i)
    {
        f64 t = 0.0;
        for (u32 j = 0; j < 3; ++j)
        {
            // Entry (i, j) of the result takes entry (j, i) of A, which transposes the rotation.
            result.m_Rot.m[3 * i + j] = a.m_Rot.m[3 * j + i];
            // t collects minus row i of the transposed rotation times t_A. With an identity
            // rotation and t_A = (1, 2, 3), trans becomes (-1, -2, -3).
            t -= ScriptWide(a.m_Rot.m[3 * j + i]) * ScriptWide(ta[j]);
        }
        // Each translation component is rounded to float once, after the full sum.
        trans[i] = ScriptNarrow(t);
    }
    result.SetTranslation(trans[0], trans[1], trans[2]);
    m_Value = result;
}
