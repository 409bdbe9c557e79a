/*
 * Fills a boat's polar tables and heel curve from text files. SetVppFile picks how many CBoatPolar
 * tables to parse from the first token: 2 for "VPP_FILE" and 4 for "VPP_FILE2". It feeds them all
 * from one token stream, so each table starts where the previous one stopped. SetGiteFile reads
 * count time and value pairs into scratch arrays. It copies them into the heel curve only after
 * every pair has passed.
 */
#include "scene/boat/BoatPerformance.h"

#include "foundation/base/Log.h"
#include "scene/boat/BoatTokens.h"

#include <cmath>

namespace
{
void LogBadGite()
{
    LogLine.Clear();
    LogLine << "Bad Gite file format !\r\n";
    LogFlush();
}
} // namespace

CBoatPerformance::CBoatPerformance() : m_GiteCurve(new CFuncKeysReal) {}

void CBoatPerformance::SetVppFile(CPlugFileText* file)
{
    if (file == m_VppFile.Get())
        return;
    // The tables are cleared and the new file stored before any parsing. So the file stays held
    // even when its first token is unknown or a table is refused.
    for (CBoatPolar& polar : m_Polars)
        polar.Clear();
    m_VppFile = file;
    if (!file)
        return;
    const CFastString& text = file->GetText();
    CBoatTokens tokens(text);
    const CFastString& first = tokens.Next();
    u32 tables = 0;
    if (first.Compare(CFastString("VPP_FILE")) == 0)
        tables = 2;
    else if (first.Compare(CFastString("VPP_FILE2")) == 0)
        tables = 4;
    for (u32 i = 0; i < tables; ++i)
    {
        if (m_Polars[i].Parse(tokens, true))
            continue;
        CFastString name;
        file->GetFileName(name);
        LogLine.Clear();
        LogLine << "Bad polar table in file " << name.GetText() << "\r\n";
        LogFlush();
        break;
    }
}

void CBoatPerformance::SetGiteFile(CPlugFileText* file)
{
    if (file == m_GiteFile.Get())
        return;
    if (!file)
    {
        m_GiteFile = nullptr;
        return;
    }
    CMwNodRef<CPlugFileText> hold(file);
    CBoatTokens tokens(file->GetText());
    u32 count = 0;
    if (tokens.Next().Compare(CFastString("GITE_CURVE")) != 0 || !tokens.NextCount(count))
    {
        LogBadGite();
        return;
    }
    CExactArray<f32> times;
    CExactArray<f32> values;
    times.SetCount(count);
    values.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        times[i] = tokens.NextReal();
        values[i] = tokens.NextReal();
        // Equal times pass and only a drop is refused. For example, 0, 1, 1, 2 is accepted, while
        // 0, 2, 1 stops at the third pair.
        if (!std::isfinite(times[i]) || !std::isfinite(values[i]) || (i > 0 && times[i] < times[i - 1]))
        {
            LogBadGite();
            return;
        }
    }
    m_GiteCurve->GetXs() = times;
    m_GiteCurve->GetYs() = values;
    m_GiteFile = file;
}
