/*
 * Runs the scheduler singleton, which owns the per-frame command buffers and the timed buffers;
 * each timed buffer belongs to a period class whose period and bucket count come from a settable
 * table. Each Run steps the timer and clock, lets CatchUp run every timed bucket whose due time
 * has been reached, then runs bucket 0 of every per-frame buffer. m_Schedule keeps, per timed
 * buffer, the next bucket, its due time and the next period start. Timed work needs CreateBuffers
 * and then StartTime.
 */
#include "foundation/cmd/MwCmdBufferCore.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmd.h"
#include "foundation/cmd/MwCmdBuffer.h"
#include "foundation/cmd/MwCmdFastCall.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <typeinfo>

MW_REGISTER_CLASS(CMwCmdBufferCore, CMwNod)

namespace
{
// The one scheduler: set by CreateInstance, cleared by DeleteInstance or by its destructor.
CMwCmdBufferCore* s_Instance = nullptr;

// The C++ name of an object's dynamic type (commands need not be registered
// classes: a fast call answers as CMwCmd).
void AppendTypeName(CFastString& text, const std::type_info& type)
{
    // The demangler returns a malloc'd string, or null with a nonzero status on failure, in which
    // case the raw name is appended; free of null does nothing.
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    text.Append(status == 0 && name ? name : type.name());
    std::free(name);
}

const char* Plural(u32 n)
{
    return n == 1 ? "" : "s";
}
} // namespace

// Any scheme outside the timed range, per-frame schemes included, gets period class 0.
u32 GetSchemePeriodClass(u32 scheme)
{
    if (scheme < EMwScheme_FirstTimed || scheme >= EMwScheme_FirstTimed + MwTimedBufferCount)
        return 0;
    return g_MwTimedSchemeClasses[scheme - EMwScheme_FirstTimed];
}

void StoreSchedulerTick(u32* out)
{
    *out = s_Instance ? s_Instance->GetTick() : 0;
}

// The default period table is loaded here, before any buffer exists, so CreateBuffers can read
// bucket counts from it.
CMwCmdBufferCore::CMwCmdBufferCore()
    : m_RunSwitch(0), m_TimedSwitch(0), m_FixedFrameTime(0), m_Tick(1), m_Schedule{},
      m_LayoutWatch(0), m_WatchedCounts{}, m_SettledFrames(0), m_LayoutLogDue(0)
{
    m_Timer.Reset();
    m_Clock.Init(&m_Timer, 1.0f);
    SetPeriods(nullptr);
}

CMwCmdBufferCore::~CMwCmdBufferCore()
{
    DeleteBuffers();
    if (s_Instance == this)
        s_Instance = nullptr;
}

CMwCmdBufferCore* CMwCmdBufferCore::CreateInstance()
{
    if (!s_Instance)
        s_Instance = new CMwCmdBufferCore;
    return s_Instance;
}

void CMwCmdBufferCore::DeleteInstance()
{
    delete s_Instance;
    s_Instance = nullptr;
}

CMwCmdBufferCore* CMwCmdBufferCore::GetInstance()
{
    return s_Instance;
}

// Only the first call makes buffers; each timed buffer's bucket count is fixed from the table in
// force now. Every call ends with timed work stopped until StartTime.
void CMwCmdBufferCore::CreateBuffers()
{
    if (m_FrameBuffers.GetCount() == 0)
    {
        m_FrameBuffers.SetCount(MwPerFrameBufferCount);
        for (CMwCmdBuffer*& buffer : m_FrameBuffers)
            buffer = new CMwCmdBuffer;
        m_TimedBuffers.SetCount(MwTimedBufferCount);
        for (u32 j = 0; j < MwTimedBufferCount; ++j)
        {
            m_TimedBuffers[j] = new CMwCmdBuffer;
            m_TimedBuffers[j]->SetBucketCount(m_Periods[g_MwTimedSchemeClasses[j]].m_Buckets);
        }
    }
    StopTime();
}

// Deleting a buffer uninstalls and releases all its commands.
void CMwCmdBufferCore::DeleteBuffers()
{
    for (CMwCmdBuffer* buffer : m_FrameBuffers)
        delete buffer;
    for (CMwCmdBuffer* buffer : m_TimedBuffers)
        delete buffer;
    m_FrameBuffers.Clear();
    m_TimedBuffers.Clear();
}

// Null before CreateBuffers or for a scheme past the buffers made.
CMwCmdBuffer* CMwCmdBufferCore::GetSchemeBuffer(u32 scheme) const
{
    if (scheme < EMwScheme_FirstTimed)
        return scheme < m_FrameBuffers.GetCount() ? m_FrameBuffers[scheme] : nullptr;
    const u32 index = scheme - EMwScheme_FirstTimed;
    return index < m_TimedBuffers.GetCount() ? m_TimedBuffers[index] : nullptr;
}

void CMwCmdBufferCore::SetPeriods(const SMwSchedulePeriod* table)
{
    if (!table)
        table = g_MwDefaultPeriods;
    for (u32 c = 0; c < MwPeriodClassCount; ++c)
        SetPeriod(c, table[c].m_Period, table[c].m_Buckets);
}

void CMwCmdBufferCore::SetPeriod(u32 periodClass, u32 period, u32 buckets)
{
    if (periodClass >= MwPeriodClassCount)
        return;
    // The grid divides by both: neither may be 0.
    m_Periods[periodClass].m_Period = period ? period : 1;
    m_Periods[periodClass].m_Buckets = buckets ? buckets : 1;
}

const SMwSchedulePeriod& CMwCmdBufferCore::GetSchemePeriod(u32 scheme) const
{
    return m_Periods[GetSchemePeriodClass(scheme)];
}

u32 CMwCmdBufferCore::GetPeriodByClass(u32 periodClass) const
{
    return periodClass < MwPeriodClassCount ? m_Periods[periodClass].m_Period : 0;
}

// Aligns each timed buffer to the start of the period containing t: with period 100 and t 250,
// bucket 0 is due at 200 and the next period starts at 300.
void CMwCmdBufferCore::ScheduleFrom(u32 t)
{
    for (u32 j = 0; j < MwTimedBufferCount; ++j)
    {
        const u32 period = m_Periods[g_MwTimedSchemeClasses[j]].m_Period;
        SSchedule& s = m_Schedule[j];
        s.m_Bucket = 0;
        s.m_DueTime = (t / period) * period;
        s.m_NextPeriodStart = s.m_DueTime + period;
    }
}

void CMwCmdBufferCore::SetTime(u32 t)
{
    m_Clock.SetTime(t);
    ScheduleFrom(t);
}

// A reset puts the clock at 1 and schedules from 0, so the first buckets, due at 0, run at the
// next CatchUp; otherwise the schedule resumes from the current game time.
void CMwCmdBufferCore::StartTime(bool reset)
{
    if (reset)
    {
        m_Clock.SetTime(1);
        m_Clock.SetStepTime(1);
        m_Clock.SetFrameTime(1);
        ScheduleFrom(0);
    }
    else
    {
        ScheduleFrom(*m_Clock.GetTime());
    }
    m_TimedSwitch = 1;
    m_Clock.SetSpeed(1.0f);
}

void CMwCmdBufferCore::StopTime()
{
    m_Clock.SetSpeed(0.0f);
    m_TimedSwitch = 0;
}

// While timed buffers run, a negative speed is clamped to 0 so game time never goes back under the
// schedule.
void CMwCmdBufferCore::SetTimeSpeed(f32 speed)
{
    if (m_TimedSwitch && speed < 0.0f)
        speed = 0.0f;
    m_Clock.SetSpeed(speed);
}

void CMwCmdBufferCore::SetFixedFrameTime(bool fixed, u32 ms)
{
    m_FixedFrameTime = fixed ? ms : 0;
}

// Nothing runs until CreateBuffers has made the timed buffers. Each step takes the earliest due
// time, sets it as the clock's step time and runs one bucket of every buffer due then.
void CMwCmdBufferCore::CatchUp()
{
    if (m_TimedBuffers.GetCount() != MwTimedBufferCount)
        return;
    u32 steps = 0;
    u32 stepTime = 0;
    // The switch and the frame's game time are read again before every step:
    // a timed command may stop or re-set the clock.
    while (m_TimedSwitch)
    {
        u32 due = m_Schedule[0].m_DueTime;
        for (u32 j = 1; j < MwTimedBufferCount; ++j)
            if (m_Schedule[j].m_DueTime < due)
                due = m_Schedule[j].m_DueTime;
        if (due > *m_Clock.GetTime())
            break;
        // Stops after MwMaxCatchUpSteps steps in one frame, so a long stall cannot run unbounded
        // work.
        if (steps == MwMaxCatchUpSteps)
        {
            // Work is still due: drop it and resume the game time from the
            // last step made.
            m_Clock.SetTime(stepTime);
            break;
        }
        ++steps;
        stepTime = due;
        m_Clock.SetStepTime(due);
        for (u32 j = 0; j < MwTimedBufferCount; ++j)
        {
            SSchedule& s = m_Schedule[j];
            if (s.m_DueTime > due)
                continue;
            const u32 period = m_Periods[g_MwTimedSchemeClasses[j]].m_Period;
            // The buffer's own bucket count, fixed when it was made: a table
            // installed later with other bucket counts must not leave buckets
            // that never run (or run none past the last).
            const u32 buckets = m_TimedBuffers[j]->GetBucketCount();
            m_Clock.SetStepPeriod(period);
            m_TimedBuffers[j]->Run(s.m_Bucket);
            s.m_Bucket += 1;
            // After the last bucket the due time jumps to the next period start instead of adding
            // another slice, so rounding does not drift: period 100 in 3 buckets runs at 0, 33,
            // 66, then 100.
            if (s.m_Bucket >= buckets)
            {
                s.m_Bucket = 0;
                s.m_DueTime = s.m_NextPeriodStart;
                s.m_NextPeriodStart += period;
            }
            else
            {
                s.m_DueTime += period / buckets;
            }
        }
        // The tick counts catch-up steps here and frames in Run.
        m_Tick += 1;
    }
}

// Nothing happens while m_RunSwitch is 0. Timed catch-up runs before the per-frame buffers; these
// have never been given more buckets, so bucket 0 holds all their commands.
void CMwCmdBufferCore::Run()
{
    if (!m_RunSwitch)
        return;
    if (m_FixedFrameTime)
        m_Timer.StepFixed(m_FixedFrameTime);
    else
        m_Timer.Step();
    m_Timer.ClampFrameTime();

    m_Clock.Resync();
    m_Clock.Update();

    if (m_TimedSwitch)
        CatchUp();

    for (CMwCmdBuffer* buffer : m_FrameBuffers)
        buffer->Run(0);
    m_Tick += 1;
    if (m_LayoutWatch)
        WatchLayout();
}

// Counts commands, and schemes holding at least one, over timed then per-frame buffers, logs that
// summary, then one block per non-empty scheme.
void CMwCmdBufferCore::LogSchemes() const
{
    u32 commands = 0;
    u32 schemes = 0;
    for (const CExactArray<CMwCmdBuffer*>* buffers : {&m_TimedBuffers, &m_FrameBuffers})
        for (const CMwCmdBuffer* buffer : *buffers)
        {
            commands += buffer->GetCmdCount();
            schemes += buffer->GetCmdCount() != 0 ? 1 : 0;
        }
    LogFileEchoRaise();
    LogLine.Clear();
    LogLine.AppendFormat("Schemes: %u command%s in %u scheme%s, timed buffers %s\r\n", commands,
                         Plural(commands), schemes, Plural(schemes), m_TimedSwitch ? "running" : "stopped");
    LogFlush();
    for (u32 j = 0; j < m_TimedBuffers.GetCount(); ++j)
        LogScheme(EMwScheme_FirstTimed + j);
    for (u32 s = 0; s < m_FrameBuffers.GetCount(); ++s)
        LogScheme(s);
    LogFileEchoLower();
}

// Logs one line per command as scheme.bucket.index and its dynamic type, with the node a fast call
// targets and a mark for pending removal.
void CMwCmdBufferCore::LogScheme(u32 scheme) const
{
    CMwCmdBuffer* buffer = GetSchemeBuffer(scheme);
    const u32 count = buffer->GetCmdCount();
    if (count == 0)
        return;
    LogLine.Clear();
    if (scheme >= EMwScheme_FirstTimed)
    {
        const u32 buckets = buffer->GetBucketCount();
        LogLine.AppendFormat("Scheme %u, timed every %u ms in %u bucket%s: %u command%s\r\n", scheme,
                             GetSchemePeriodMs(scheme), buckets, Plural(buckets), count, Plural(count));
    }
    else
    {
        LogLine.AppendFormat("Scheme %u, per frame: %u command%s\r\n", scheme, count, Plural(count));
    }
    LogFlush();
    for (u32 b = 0; b < buffer->GetBucketCount(); ++b)
        for (u32 i = 0; i < buffer->GetBucketSize(b); ++i)
        {
            const CMwCmd* cmd = buffer->GetCmd(b, i);
            LogLine.Clear();
            LogLine.AppendFormat("  %u.%u.%u ", scheme, b, i);
            AppendTypeName(LogLine, typeid(*cmd));
            if (const auto* call = dynamic_cast<const CMwCmdFastCall*>(cmd); call && call->GetNod())
            {
                const CMwNod* nod = call->GetNod();
                LogLine.Append(" on ");
                AppendTypeName(LogLine, typeid(*nod));
            }
            if (cmd->IsRemovalPending())
                LogLine.Append(" (removal pending)");
            LogLine.Append("\r\n");
            LogFlush();
        }
}

// Filling the watched counts with 0xFF bytes makes them differ from real counts on the next
// watched frame.
void CMwCmdBufferCore::SetLayoutWatch(bool on)
{
    m_LayoutWatch = on ? 1 : 0;
    // The layout found at the next frame counts as new.
    m_LayoutLogDue = 0;
    m_SettledFrames = 0;
    std::memset(m_WatchedCounts, 0xFF, sizeof(m_WatchedCounts));
}

// Logs the schemes once the command count of every buffer has stayed the same for
// MwLayoutSettleFrames frames after a change: a change at frame f resets the wait, and the log
// comes at frame f + MwLayoutSettleFrames if nothing changes again.
void CMwCmdBufferCore::WatchLayout()
{
    u32 counts[MwPerFrameBufferCount + MwTimedBufferCount] = {};
    for (u32 s = 0; s < m_FrameBuffers.GetCount(); ++s)
        counts[s] = m_FrameBuffers[s]->GetCmdCount();
    for (u32 j = 0; j < m_TimedBuffers.GetCount(); ++j)
        counts[MwPerFrameBufferCount + j] = m_TimedBuffers[j]->GetCmdCount();
    if (std::memcmp(counts, m_WatchedCounts, sizeof(counts)) != 0)
    {
        std::memcpy(m_WatchedCounts, counts, sizeof(counts));
        m_SettledFrames = 0;
        m_LayoutLogDue = 1;
        return;
    }
    // The log is written once per change; a steady layout after that logs nothing more.
    if (!m_LayoutLogDue)
        return;
    m_SettledFrames += 1;
    if (m_SettledFrames >= MwLayoutSettleFrames)
    {
        m_LayoutLogDue = 0;
        LogSchemes();
    }
}
