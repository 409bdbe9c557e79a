// CMwCmdExpIso4: value operations of transform expressions.
#include "script/MwCmdExpIso4.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpComponents.h"

#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpIso4, CMwCmdExp)

bool ScriptVectorsNear(const f32* a, const f32* b, u32 n, f32 threshold)
{
    // Accumulated in double: a = (0,0,0) and b = (1e-6,0,0) give 1e-12, below 9.9999994e-11, so
    // they are near.
    double sum = 0.0;
    for (u32 i = 0; i < n; ++i)
    {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    return sum < static_cast<double>(threshold);
}

void CMwCmdExpIso4::Run()
{
    // A missing component skips everything, leaving the previous transform.
    if (!ScriptComponentsRun(m_Refs))
        return;
    GmMat3 rot;
    // The three axes become the rotation's columns; the position becomes the translation.
    rot.SetColumn(0, m_AxisX->m_Value);
    rot.SetColumn(1, m_AxisY->m_Value);
    rot.SetColumn(2, m_AxisZ->m_Value);
    m_Value.SetRotation(rot);
    m_Value.SetTranslation(m_Position->m_Value);
}

u32 CMwCmdExpIso4::IsEqual(const CMwCmdExp*) const
{
    // Transforms never compare equal, even to themselves.
    return 0;
}

void CMwCmdExpIso4::ToString(CFastString&)
{
    // Only logs; the text is left as it was.
    LogLine.Clear();
    LogLine.Append("Iso4 not converted in string\r\n");
    LogFlush();
}
