/*
 * Registers the rule engine's class and its eleven tunable members, and gives a referee's engine
 * its default parameters. The member table exposes all eleven values by name. VirtualSet
 * intercepts only PavillonI and stores it as 0 or 1. The parameter chunk stores eight of the
 * values in a fixed order. The hull-length accessors read L from a referee and give 0 when there
 * is none.
 */
#include "regatta/OrqISAFRuleEngine.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmMath.h"
#include "regatta/OrqReferee.h"

MW_REGISTER_CLASS(COrqISAFRuleEngine, CMwNod)

namespace
{
// PavillonI adds MwAccess_VirtualSet to these flags, matching the VirtualSet override below that
// handles its writes.
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
} // namespace

struct COrqISAFRuleEngine::SMwMembers
{
    using C = COrqISAFRuleEngine;
    // Each entry ties a member id from the header to an engine field, with a script name and a
    // display label. Every entry is a real except PavillonI.
    static inline CMwMemberInfo TimeMAEPenalite =
        MwMemberValue(EMwType_Real, MemberTimeMAEPenalite, "TimeMAEPenalite",
                      MW_FIELD(C, m_TimeCollisionMAEPenalite), "Temps Coll MAE Penalite", ReadWrite);
    static inline CMwMemberInfo TimeMAEAlerte =
        MwMemberValue(EMwType_Real, MemberTimeMAEAlerte, "TimeMAEAlerte",
                      MW_FIELD(C, m_TimeCollisionMAEAlerte), "Temps Coll MAE Alerte", ReadWrite);
    static inline CMwMemberInfo AnglePourTestCollisionMAE =
        MwMemberValue(EMwType_Real, MemberAnglePourTestCollisionMAE, "AnglePourTestCollisionMAE",
                      MW_FIELD(C, m_AnglePourTestCollisionMAE), "Angle Pour Test Collision MAE", ReadWrite);
    static inline CMwMemberInfo AnglePourTestCollisionMAER11 = MwMemberValue(
        EMwType_Real, MemberAnglePourTestCollisionMAER11, "AnglePourTestCollisionMAER11",
        MW_FIELD(C, m_AnglePourTestCollisionMAER11), "Angle Pour Test Collision MAE R11", ReadWrite);
    static inline CMwMemberInfo TimePourMAERegle16 =
        MwMemberValue(EMwType_Real, MemberTimePourMAERegle16, "TimePourMAERegle16",
                      MW_FIELD(C, m_TimePourMAERegle16), "Time Pour MAE Regle16", ReadWrite);
    static inline CMwMemberInfo TimePourDebutEmpannage =
        MwMemberValue(EMwType_Real, MemberTimePourDebutEmpannage, "TimePourDebutEmpannage",
                      MW_FIELD(C, m_TimePourDebutEmpannage), "Temps Pour Debut Empannage R17.1", ReadWrite);
    static inline CMwMemberInfo TimePourFinEmpannage =
        MwMemberValue(EMwType_Real, MemberTimePourFinEmpannage, "TimePourFinEmpannage",
                      MW_FIELD(C, m_TimePourFinEmpannage), "Temps Pour Fin Empannage R17.1", ReadWrite);
    static inline CMwMemberInfo DiffSpeedDegat =
        MwMemberValue(EMwType_Real, MemberDiffSpeedDegat, "DiffSpeedDegat", MW_FIELD(C, m_DiffSpeedDegat),
                      "Diff Speed Degat", ReadWrite);
    static inline CMwMemberInfo Dist184Penalite =
        MwMemberValue(EMwType_Real, MemberDist184Penalite, "Dist184Penalite", MW_FIELD(C, m_Dist184Penalite),
                      "Dist Max R18.4 Penalite", ReadWrite);
    static inline CMwMemberInfo Dist184Alerte =
        MwMemberValue(EMwType_Real, MemberDist184Alerte, "Dist184Alerte", MW_FIELD(C, m_Dist184Alerte),
                      "Dist Max R18.4 Alerte", ReadWrite);
    static inline CMwMemberInfo PavillonI =
        MwMemberValue(EMwType_Bool, MemberPavillonI, "PavillonI", MW_FIELD(C, m_PavillonI), "PavillonI",
                      ReadWrite | MwAccess_VirtualSet);
    // The table order follows the ids, ClassId to ClassId + 10.
    static inline CMwMemberInfo* const Table[] = {&TimeMAEPenalite,
                                                  &TimeMAEAlerte,
                                                  &AnglePourTestCollisionMAE,
                                                  &AnglePourTestCollisionMAER11,
                                                  &TimePourMAERegle16,
                                                  &TimePourDebutEmpannage,
                                                  &TimePourFinEmpannage,
                                                  &DiffSpeedDegat,
                                                  &Dist184Penalite,
                                                  &Dist184Alerte,
                                                  &PavillonI};
};
MW_REGISTER_MEMBERS(COrqISAFRuleEngine, COrqISAFRuleEngine::SMwMembers::Table)

COrqISAFRuleEngine::COrqISAFRuleEngine() = default;

// A fleet-race referee (m_MatchRace 0) gives PavillonI 1, and a match-race referee or none gives
// 0. The angles come to about 11.25 and 1.64 degrees.
COrqISAFRuleEngine::COrqISAFRuleEngine(COrqReferee* referee)
    : m_Referee(referee), m_PavillonI(referee != nullptr && referee->m_MatchRace == 0 ? 1u : 0u),
      m_PreStartPeriod(240.0f), m_PenaltyTimeLimit(120.0f), m_FarLengths(10.0f),
      m_TimeCollisionMAEPenalite(2.0f), m_TimeCollisionMAEAlerte(5.0f),
      m_AnglePourTestCollisionMAE(GmPi / 16.0f), m_AnglePourTestCollisionMAER11(GmPi / 110.0f),
      m_TimePourMAERegle16(5.0f), m_TimePourDebutEmpannage(5000.0f), m_TimePourFinEmpannage(12000.0f),
      m_DiffSpeedDegat(3.0f), m_Dist184Penalite(1.0f), m_Dist184Alerte(3.0f)
{
    // This call is made for a null referee too.
    COrqReferee::SetCurrent(referee);
}

COrqISAFRuleEngine::~COrqISAFRuleEngine() = default;

u32 COrqISAFRuleEngine::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path != nullptr ? path->GetCurrentMember() : nullptr;
    // Every member other than PavillonI, and a path with no current member, goes to the base
    // class.
    if (member == nullptr || member->m_MemberId != MemberPavillonI)
        return CMwNod::VirtualSet(path, value);
    // A null value is refused before Pop, so a refused write leaves the path as it was.
    if (value == nullptr)
        return MwParam_NullOrRange;
    path->Pop(nullptr);
    // The value is read as a u32, and any nonzero value is stored as 1: writing 7 gives 1, writing
    // 0 gives 0.
    m_PavillonI = *static_cast<const u32*>(value) != 0 ? 1u : 0u;
    return MwParam_Ok;
}

u32 COrqISAFRuleEngine::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunks go to the base class.
    if (chunkId != ChunkParameters)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // One sequence serves both reading and writing, so this order is the stored layout.
    ar.ArchiveReal(&m_TimeCollisionMAEPenalite);
    ar.ArchiveReal(&m_TimeCollisionMAEAlerte);
    ar.ArchiveReal(&m_AnglePourTestCollisionMAE);
    // AnglePourTestCollisionMAER11, Dist184Penalite and Dist184Alerte are not archived, so reading
    // keeps whatever values they had before.
    ar.ArchiveReal(&m_TimePourMAERegle16);
    ar.ArchiveReal(&m_TimePourDebutEmpannage);
    ar.ArchiveReal(&m_TimePourFinEmpannage);
    ar.ArchiveReal(&m_DiffSpeedDegat);
    ar.ArchiveBool(&m_PavillonI);
    return 0;
}

IOrqPenaltySink* COrqISAFRuleEngine::GetPenaltySink() const
{
    return m_Referee != nullptr ? m_Referee->GetPenaltySink() : nullptr;
}

f32 COrqISAFRuleEngine::GetHullLengthL() const
{
    // A default-constructed engine has no referee and reads 0.
    return m_Referee != nullptr ? m_Referee->m_HullLength : 0.0f;
}

f32 COrqISAFRuleEngine::GetHullLengthL(const COrqCompetitor* a)
{
    // a must not be null, since it is used before any check. L comes from a's own referee, not
    // from this engine's.
    const COrqReferee* referee = a->GetReferee();
    return referee != nullptr ? referee->m_HullLength : 0.0f;
}
