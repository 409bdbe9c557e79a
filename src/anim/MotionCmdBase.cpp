/*
 * Implements the motion clock: its member table, the wave shapes, the install and uninstall
 * handover, the per-tick evaluation, period and phase changes, and the reading of current and
 * older chunks. Uninstall stores the position reached in m_ResumePosition, and Install turns it
 * back into a phase. Run reads the time source each tick and writes m_LoopIndex, m_LoopCount and
 * m_NormedValue. SetPeriod and SetPhase rewrite m_Phase together with the loop index or the resume
 * position, so the wave does not jump when either changes.
 */
#include "anim/MotionCmdBase.h"

#include "foundation/param/MwMemberSteps.h"
#include "anim/MotionPlayer.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/time/MwGameClock.h"

#include <cmath>

MW_REGISTER_CLASS(CMotionCmdBase, CMwCmd)

namespace
{
// Access masks for the member table. Plain fields are read and written directly, and the other
// masks route a get to VirtualGet or a set to VirtualSet.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
constexpr u32 ReadOnly = MwAccess_Read;
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 ReadComputed = MwAccess_Read | MwAccess_VirtualGet;
constexpr u32 SetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// Indexed by the EWave values 0 to 4, so the order must match the enum.
const char* const s_WaveNames[] = {"Sin", "Triangle", "Square", "SawTooth", "InverseSawTooth"};

constexpr f32 Pi = 3.1415927f;

// The phase whose period part is exactly the offset (0 <= offset < period):
// offset / period, moved by the float steps that trunc(P x phase) needs so
// that it neither lands short nor past.
f32 PhaseOfOffset(u32 offset, u32 period)
{
    // Example: offset 250 and period 1000 give 0.25, and PeriodPart(1000, 0.25f) is exactly 250,
    // so neither loop runs. When float rounding makes the truncated product 249, the first loop
    // steps up one float at a time, and the second steps back down if a step went past.
    f32 phase = static_cast<f32>(static_cast<f64>(offset) / static_cast<f64>(period));
    while (CMotionCmdBase::PeriodPart(period, phase) < offset)
        phase = std::nextafter(phase, 2.0f);
    // The phase > 0 guard stops the downward walk at 0.
    while (phase > 0.0f && CMotionCmdBase::PeriodPart(period, phase) > offset)
        phase = std::nextafter(phase, -1.0f);
    return phase;
}

// The period of the older chunks, trunc(L / Q): a rate of 0, or a quotient
// that is negative, not finite or beyond the u32 range, gives the default.
u32 PeriodOfRate(u32 length, f32 rate)
{
    // A rate of 0 would make the quotient infinite. A negative rate gives a negative quotient,
    // which also falls back to the default.
    if (rate == 0.0f)
        return CMotionCmdBase::DefaultPeriod;
    const f64 quotient = static_cast<f64>(length) / static_cast<f64>(rate);
    if (!std::isfinite(quotient) || quotient < 0.0 || quotient > 4294967295.0)
        return CMotionCmdBase::DefaultPeriod;
    // Truncates toward zero, so a length of 2000 at rate 3 gives 666. A length of 0 at a nonzero
    // rate gives 0, which SettlePeriod later turns into the default.
    return static_cast<u32>(quotient);
}
} // namespace

// Period and Value have no field: VirtualGet answers them in seconds. Phase is read from its field
// but set through VirtualSet, so that SetPhase applies its rules.
struct CMotionCmdBase::SMwMembers
{
    using C = CMotionCmdBase;
    static inline CMwMemberInfo Period =
        MwMemberValue(EMwType_Real, MemberPeriod, "Period", MW_NO_FIELD, "Period", ByNod);
    static inline CMwMemberInfo Phase =
        MwMemberValue(EMwType_Real, MemberPhase, "Phase", MW_FIELD(C, m_Phase), "Phase", SetByNod);
    static inline CMwMemberInfo Value =
        MwMemberValue(EMwType_Real, MemberValue, "Value", MW_NO_FIELD, "Value", ReadComputed);
    static inline CMwMemberInfoEnum WaveType =
        MwMemberEnum(MemberWaveType, "WaveType", MW_FIELD(C, m_WaveType), "WaveType", Plain,
                     MwToolFlags_Default, "", s_WaveNames);
    static inline CMwMemberInfo IsOnce =
        MwMemberValue(EMwType_Bool, MemberIsOnce, "IsOnce", MW_FIELD(C, m_IsOnce), "IsOnce", Plain);
    static inline CMwMemberInfo NormedValue = MwMemberValue(
        EMwType_Real, MemberNormedValue, "NormedValue", MW_FIELD(C, m_NormedValue), "NormedValue", ReadOnly);
    static inline CMwMemberInfo IsAbsolutePhase =
        MwMemberValue(EMwType_Bool, MemberIsAbsolutePhase, "IsAbsolutePhase", MW_FIELD(C, m_IsAbsolutePhase),
                      "IsAbsolutePhase", Plain);
    static inline CMwMemberInfo LoopCount = MwMemberValue(EMwType_Natural, MemberLoopCount, "LoopCount",
                                                          MW_FIELD(C, m_LoopCount), "LoopCount", ReadOnly);
    static inline CMwMemberInfo* const Table[] = {&Period, &Phase,       &Value,           &WaveType,
                                                  &IsOnce, &NormedValue, &IsAbsolutePhase, &LoopCount};
};
MW_REGISTER_MEMBERS(CMotionCmdBase, CMotionCmdBase::SMwMembers::Table)

f32 CMotionCmdBase::Wave(u32 waveType, f32 t)
{
    // Each shape maps t in [0, 1) to [0, 1]. Sin is 0.5 at t = 0 and peaks at t = 0.25. Triangle
    // gives 0.5 at both 0.25 and 0.75. Square is 0 for the first half and 1 for the second.
    switch (waveType)
    {
    case EWave_Sin:
        return (std::sin(2.0f * Pi * t) + 1.0f) * 0.5f;
    case EWave_Triangle:
        return t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t;
    case EWave_Square:
        return t < 0.5f ? 0.0f : 1.0f;
    case EWave_InverseSawTooth:
        return 1.0f - t;
    default:
        return t;
    }
}

u32 CMotionCmdBase::PeriodPart(u32 period, f32 f)
{
    // Example: period 1000 and f 0.25 give 250. An f of -0.25 gives -250, which wraps to
    // 4294967046, so adding the time in u32 arithmetic still subtracts 250.
    const f64 x = static_cast<f64>(period) * static_cast<f64>(f);
    if (!std::isfinite(x))
        return 0;
    // Beyond the s64 range the low 32 bits mean nothing either: clamp.
    constexpr f64 Limit = 9.0e18;
    // Converting a double outside the s64 range is undefined in C++, so the clamp comes before the
    // cast.
    const s64 whole = x >= Limit    ? static_cast<s64>(Limit)
                      : x <= -Limit ? -static_cast<s64>(Limit)
                                    : static_cast<s64>(x);
    return static_cast<u32>(static_cast<u64>(whole));
}

// Run at the start of Install, Run, SetPhase and SetPeriod, before any of them divides by m_Period
// or takes a remainder of it.
void CMotionCmdBase::SettlePeriod()
{
    if (m_Period == 0)
        m_Period = DefaultPeriod;
}

f32 CMotionCmdBase::GetValue() const
{
    // Example: period 2000 with a normed value of 0.5 gives 1.0 seconds.
    return static_cast<f32>(m_Period) * m_NormedValue * 0.001f;
}

void CMotionCmdBase::Install()
{
    // Installed already: the clock runs on, its place untouched.
    if (IsInstalled())
        return;
    CMwCmd::Install();
    SettlePeriod();
    // Without a time source the phase, loop index and normed value keep their earlier values.
    if (!m_TimeSource)
        return;
    const u32 now = *m_TimeSource;
    // With the absolute phase m_Phase is kept as stored, so the clock jumps to time plus P x phase
    // instead of resuming.
    if (!m_IsAbsolutePhase)
    {
        // The offset that puts the clock at the resume position now, as a
        // whole number of ms in [0, P).
        const u32 offset = now > m_ResumePosition
                               ? (m_Period - (now - m_ResumePosition) % m_Period) % m_Period
                               : (m_ResumePosition - now) % m_Period;
        // Example with P 1000 and resume position 2300. At now 5000, 2700 % 1000 is 700, so the
        // offset is 300, and 5300 % 1000 matches 2300 % 1000. At now 100 the offset is 2200 % 1000
        // = 200, and the position becomes 300. The outer % P turns an exact multiple into 0 rather
        // than P.
        m_Phase = PhaseOfOffset(offset, m_Period);
    }
    const u32 position = PositionAt(now);
    // Taking the loop index from the current position keeps the first Run from counting loops that
    // passed before the install. Example: position 5300 gives index 5 and t 0.3.
    m_LoopIndex = position / m_Period;
    m_LoopCount = 0;
    m_NormedValue = Wave(m_WaveType, static_cast<f32>(position % m_Period) / static_cast<f32>(m_Period));
}

void CMotionCmdBase::Uninstall()
{
    // Not installed: the resume position already holds the place.
    if (!IsInstalled())
        return;
    CMwCmd::Uninstall();
    // A stopped clock reports no finished loop.
    m_LoopCount = 0;
    // Without a time source the resume position keeps its earlier value.
    if (!m_TimeSource)
        return;
    SettlePeriod();
    m_ResumePosition = PositionAt(*m_TimeSource);
}

void CMotionCmdBase::Run()
{
    if (!m_TimeSource)
        return;
    SettlePeriod();
    const u32 position = PositionAt(*m_TimeSource);
    const u32 loop = position / m_Period;
    f32 t = static_cast<f32>(position % m_Period) / static_cast<f32>(m_Period);
    // Counts the period boundaries crossed since the last tick. Example: P 1000, previous index 5
    // and position 7100 give loop 7, a count of 2 and t 0.1. When the u32 position wraps, the loop
    // is smaller than the index, so the count is 0 and the index restarts from the new loop.
    m_LoopCount = loop > m_LoopIndex ? loop - m_LoopIndex : 0;
    m_LoopIndex = loop;
    if (m_IsOnce && m_LoopCount > 0)
    {
        // Forcing t to 1 ends the wave on its final value: sawtooth and square give 1, triangle
        // and inverse sawtooth give 0, and sin gives about 0.5.
        t = 1.0f;
        if (m_OwnerPlayer)
            m_OwnerPlayer->RequestStop();
    }
    m_NormedValue = Wave(m_WaveType, t);
}

void CMotionCmdBase::SetPhase(f32 p)
{
    // NaN becomes 0 before the clamp. Example: 1.7 becomes 1, and -0.2 becomes 0.
    if (std::isnan(p))
        p = 0.0f;
    const f32 clamped = p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f;
    if (m_IsAbsolutePhase)
    {
        m_Phase = clamped;
        return;
    }
    // While installed, a relative clock drops the request: Install will recompute the phase from
    // the resume position in any case.
    if (IsInstalled())
        return;
    SettlePeriod();
    // Keeps the period the resume position is in and moves within it. Example: P 1000, resume 2300
    // and p 0.75 give 2750. A p of 1 gives 3000, the start of the next period.
    m_ResumePosition = (m_ResumePosition / m_Period) * m_Period + PeriodPart(m_Period, clamped);
    m_NormedValue = Wave(m_WaveType, p);
    m_Phase = clamped;
}

void CMotionCmdBase::SetPeriod(u32 ms)
{
    // A zero period would make the divisions below undefined.
    if (ms == 0)
        ms = 1;
    SettlePeriod();
    const u32 now = m_TimeSource ? *m_TimeSource : 0u;
    const f64 period = m_Period;
    // Solves phase + now/P = d + now/ms, so the normalised position at now is the same under both
    // periods. Example: P 1000, phase 0, now 1500 and ms 2000 give d = 0.75. The new position is
    // then 1500 + 1500 = 3000, and 3000 % 2000 / 2000 is 0.5, the same as before.
    const f64 d =
        static_cast<f64>(m_Phase) + static_cast<f64>(now) *
                                        static_cast<f64>(static_cast<s64>(ms) - static_cast<s64>(m_Period)) /
                                        (static_cast<f64>(ms) * period);
    // Keeps only the fractional part, shifted up for negative values. Example: 2.3 gives 0.3, and
    // -0.25 gives -0.25 - trunc(-1.25) = 0.75.
    const f64 phase = d >= 0.0 ? d - std::trunc(d) : d - std::trunc(d - 1.0);
    m_Phase = std::isfinite(phase) ? static_cast<f32>(phase) : 0.0f;
    m_Period = ms;
    // Recomputed under the new period so that the next Run counts no loops because of the change.
    // In the example above, (1500 + 1500) / 2000 gives 1.
    m_LoopIndex = (PeriodPart(ms, m_Phase) + now) / ms;
}

// ---------------------------------------------------------------------------
// Chunks

u32 CMotionCmdBase::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The current chunk, read and written: period, phase, wave, once flag and absolute flag.
    case ClassId + 1:
        ar.ArchiveNat32(&m_Period);
        ar.ArchiveReal(&m_Phase);
        ar.ArchiveNat32(&m_WaveType);
        ar.ArchiveBool(&m_IsOnce);
        ar.ArchiveBool(&m_IsAbsolutePhase);
        return 0;
    // Read only, and without the absolute flag, so m_IsAbsolutePhase keeps its value.
    case ClassId:
        ar.ReadNat32(&m_Period);
        ar.ReadReal(&m_Phase);
        ar.ReadNat32(&m_WaveType);
        ar.ReadBool(&m_IsOnce);
        return 0;
    // Each older chunk adds one field to the one before it. The period comes from length and rate
    // through PeriodOfRate.
    case OlderClassId:
    case OlderClassId + 1:
    case OlderClassId + 2:
    case OlderClassId + 3:
    {
        u32 length = 0;
        f32 rate = 0.0f;
        ar.ReadNat32(&length);
        ar.ReadReal(&rate);
        m_Period = PeriodOfRate(length, rate);
        if (chunkId >= OlderClassId + 1)
            ar.ReadNat32(&m_WaveType);
        if (chunkId >= OlderClassId + 2)
            ar.ReadBool(&m_IsOnce);
        if (chunkId == OlderClassId + 3)
        {
            s32 offset = 0;
            ar.ReadInt32(&offset);
            // Example: offset 250 with length 1000 gives phase 0.25. A negative offset gives a
            // negative phase, which PeriodPart wraps. A length of 0 gives phase 0 rather than a
            // division by zero.
            m_Phase =
                length == 0 ? 0.0f : static_cast<f32>(static_cast<f64>(offset) / static_cast<f64>(length));
        }
        return 0;
    }
    default:
        return CMwCmd::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------------------
// Members

u32 CMotionCmdBase::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberPeriod:
        // Milliseconds to seconds: 1500 is answered as 1.5.
        return MwAnswerValue<f32>(path, out, static_cast<f32>(m_Period) * 0.001f);
    case MemberValue:
        return MwAnswerValue<f32>(path, out, GetValue());
    default:
        return CMwCmd::VirtualGet(path, out);
    }
}

u32 CMotionCmdBase::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != MemberPeriod && id != MemberPhase)
        return CMwCmd::VirtualSet(path, value);
    f32 v = 0.0f;
    // A value that cannot be taken changes nothing.
    if (!MwTakeValue(path, value, v))
        return MwParam_NullOrRange;
    if (id == MemberPeriod)
        SetPeriod(MwClampTimeMs(static_cast<f64>(v) * 1000.0));
    else
        SetPhase(v);
    return MwParam_Ok;
}
