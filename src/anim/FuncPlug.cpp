/*
 * Registers the abstract plug base and its two real members. A member-path set goes through the
 * clamping setters, while the three chunks read (and the newest also writes) the period and phase
 * as raw values. So a value set through reflection always keeps the setter ranges, but one loaded
 * from a chunk may not.
 */
#include "anim/FuncPlug.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberSteps.h"

MW_REGISTER_ABSTRACT(CFuncPlug, CFunc)

namespace
{
// A direct read or write uses the field, but a member-path set is routed to VirtualSet so that the
// setter rules apply.
constexpr u32 SetBySetter = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
} // namespace

struct CFuncPlug::SMwMembers
{
    using C = CFuncPlug;
    static inline CMwMemberInfo Period =
        MwMemberValue(EMwType_Real, MemberPeriod, "Period", MW_FIELD(C, m_Period), "Period(s)", SetBySetter);
    static inline CMwMemberInfo Phase = MwMemberValue(EMwType_Real, MemberPhase, "Phase",
                                                      MW_FIELD(C, m_Phase), "Phase(in[0,1])", SetBySetter);
    static inline CMwMemberInfo* const Table[] = {&Period, &Phase};
};
MW_REGISTER_MEMBERS(CFuncPlug, CFuncPlug::SMwMembers::Table)

CFuncPlug::CFuncPlug() = default;

CFuncPlug::~CFuncPlug() = default;

void CFuncPlug::SetPeriod(f32 seconds)
{
    m_Period = seconds > 0.0f ? seconds : 0.0f;
}

void CFuncPlug::SetPhase(f32 phase)
{
    // For example, 1.5 stores 1, 0.3 stores 0.3, and -0.2 stores 0. NaN fails both comparisons, so
    // it stores 0.
    if (phase >= 1.0f)
        m_Phase = 1.0f;
    else if (phase > 0.0f)
        m_Phase = phase;
    else
        m_Phase = 0.0f;
}

u32 CFuncPlug::VirtualSet(CMwMemberPath* path, const void* value)
{
    f32 v = 0.0f;
    switch (MwCurrentMemberId(path))
    {
    case MemberPeriod:
        // When the value cannot be taken, the period is left unchanged and NullOrRange is
        // answered.
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        SetPeriod(v);
        return MwParam_Ok;
    case MemberPhase:
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        SetPhase(v);
        return MwParam_Ok;
    default:
        return CFunc::VirtualSet(path, value);
    }
}

u32 CFuncPlug::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkPeriod:
        ar.ArchiveReal(&m_Period);
        return 0;
    case ChunkPeriodName:
    {
        ar.ArchiveReal(&m_Period);
        // The older chunk's identifier is read into a local and dropped, which keeps the read
        // aligned on the bytes that follow.
        MwId dropped;
        dropped.Archive(ar);
        return 0;
    }
    case ChunkPeriodPhase:
        ar.ArchiveReal(&m_Period);
        ar.ArchiveReal(&m_Phase);
        return 0;
    default:
        return CFunc::ArchiveChunk(ar, chunkId);
    }
}
