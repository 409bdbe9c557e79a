#include "regatta/OrqISAFRuleEngine.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "geometry/GmBoxOriented.h"
#include "geometry/GmMath.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRuleGeometry.h"
#include "regatta/OrqRuleTestUtil.h"

#include "foundation/MwMemberTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace OrqRuleGeometry;
using E = COrqISAFRuleEngine;

namespace
{
constexpr f32 Quarter = 0.5f * GmPi;

// With SALVORIN_WRITE_FUZZ_SEEDS naming a folder, the bytes are kept there
// as a seed of the incident_read fuzz target behind the choice byte 2 (the
// rules engine).
void WriteEngineSeed(const char* name, const CClassicBufferMemory& stream)
{
    const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS");
    if (folder == nullptr)
        return;
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.put(2);
    out.write(reinterpret_cast<const char*>(stream.GetData()),
              static_cast<std::streamsize>(stream.GetSize()));
}

CMwNodRef<COrqISAFRuleEngine> FactoryEngine()
{
    CMwNod* nod = NewNodFromClassId(COrqISAFRuleEngine::ClassId);
    EXPECT_NE(nod, nullptr);
    EXPECT_TRUE(nod != nullptr && nod->IsKindOf(COrqISAFRuleEngine::ClassId));
    return CMwNodRef<COrqISAFRuleEngine>(static_cast<COrqISAFRuleEngine*>(nod));
}

// A boat of length 10 and beam 3 at lateral / along in the frame of heading
// h, sailing on heading h + turn.
SRuleBoat InFrame(f32 h, f32 lateral, f32 along, f32 turn = 0.0f, f32 speed = 0.0f)
{
    SRuleBoat row;
    row.m_Position = RuleFramePoint(h, lateral, along);
    row.m_Heading = h + turn;
    row.m_Speed = speed;
    return row;
}
} // namespace

class OrqISAFRuleEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Referee = new COrqReferee;
        m_Referee->m_HullLength = 10.0f;
        m_Referee->m_HullBeam = 3.0f;
        m_Referee->m_MatchRace = 0;
        m_Engine = new COrqISAFRuleEngine(m_Referee.Get());
    }

    // A boat of the row, registered with the referee.
    COrqCompetitor* Add(const SRuleBoat& row)
    {
        CMwNodRef<COrqCompetitor> boat = MakeRuleBoat(row);
        m_Referee->AddCompetitorRecord(boat.Get());
        return boat.Get();
    }

    // A new frame for the boat: heading (previous kept) and the checked
    // flags cleared as the relation step does.
    static void Steer(COrqCompetitor* boat, f32 heading)
    {
        PlaceRuleBoat(*boat, boat->GetPosition(), heading);
        boat->m_TackChecked = false;
        boat->m_GybeChecked = false;
    }

    CMwNodRef<COrqReferee> m_Referee;
    CMwNodRef<COrqISAFRuleEngine> m_Engine;
};

// ---- Class, members, chunk ----

TEST_F(OrqISAFRuleEngineTest, FactoryEngineIsAllZeroAndFullOneHasTheDefaults)
{
    CMwNodRef<COrqISAFRuleEngine> blank = FactoryEngine();
    ASSERT_TRUE(blank.Get() != nullptr);
    EXPECT_EQ(blank->GetReferee(), nullptr);
    const f32 zeroFields[] = {blank->m_PreStartPeriod,
                              blank->m_PenaltyTimeLimit,
                              blank->m_FarLengths,
                              blank->m_Now,
                              blank->m_TimeCollisionMAEPenalite,
                              blank->m_TimeCollisionMAEAlerte,
                              blank->m_AnglePourTestCollisionMAE,
                              blank->m_AnglePourTestCollisionMAER11,
                              blank->m_TimePourMAERegle16,
                              blank->m_TimePourDebutEmpannage,
                              blank->m_TimePourFinEmpannage,
                              blank->m_DiffSpeedDegat,
                              blank->m_Dist184Penalite,
                              blank->m_Dist184Alerte};
    for (f32 value : zeroFields)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(blank->m_PavillonI, 0u);
    EXPECT_EQ(blank->m_Results.GetCount(), 0u);
    EXPECT_EQ(blank->m_MarkQueue.GetCount(), 0u);

    const COrqISAFRuleEngine& e = *m_Engine;
    EXPECT_EQ(COrqReferee::GetCurrent(), m_Referee.Get());
    EXPECT_EQ(e.GetReferee(), m_Referee.Get());
    EXPECT_EQ(e.m_PreStartPeriod, 240.0f);
    EXPECT_EQ(e.m_PenaltyTimeLimit, 120.0f);
    EXPECT_EQ(e.m_FarLengths, 10.0f);
    EXPECT_EQ(e.m_Now, 0.0f);
    EXPECT_EQ(e.m_TimeCollisionMAEPenalite, 2.0f);
    EXPECT_EQ(e.m_TimeCollisionMAEAlerte, 5.0f);
    EXPECT_FLOAT_EQ(e.m_AnglePourTestCollisionMAE, GmPi / 16.0f);
    EXPECT_FLOAT_EQ(e.m_AnglePourTestCollisionMAER11, GmPi / 110.0f);
    EXPECT_EQ(e.m_TimePourMAERegle16, 5.0f);
    EXPECT_EQ(e.m_TimePourDebutEmpannage, 5000.0f);
    EXPECT_EQ(e.m_TimePourFinEmpannage, 12000.0f);
    EXPECT_EQ(e.m_DiffSpeedDegat, 3.0f);
    EXPECT_EQ(e.m_Dist184Penalite, 1.0f);
    EXPECT_EQ(e.m_Dist184Alerte, 3.0f);
    // Flag I in a fleet race only; the newest engine's referee is current.
    EXPECT_EQ(e.m_PavillonI, 1u);
    CMwNodRef<COrqReferee> match = new COrqReferee;
    match->m_MatchRace = 1;
    CMwNodRef<COrqISAFRuleEngine> matchEngine = new COrqISAFRuleEngine(match.Get());
    EXPECT_EQ(matchEngine->m_PavillonI, 0u);
    EXPECT_EQ(COrqReferee::GetCurrent(), match.Get());
}

TEST_F(OrqISAFRuleEngineTest, MembersReachTheirFields)
{
    struct SCase
    {
        u32 m_Id;
        const char* m_Name;
        const char* m_FieldName;
        const char* m_Label;
        f32 COrqISAFRuleEngine::*m_Field;
    };
    const SCase cases[] = {
        {0x21023000, "TimeMAEPenalite", "m_TimeCollisionMAEPenalite", "Temps Coll MAE Penalite",
         &E::m_TimeCollisionMAEPenalite},
        {0x21023001, "TimeMAEAlerte", "m_TimeCollisionMAEAlerte", "Temps Coll MAE Alerte",
         &E::m_TimeCollisionMAEAlerte},
        {0x21023002, "AnglePourTestCollisionMAE", "m_AnglePourTestCollisionMAE",
         "Angle Pour Test Collision MAE", &E::m_AnglePourTestCollisionMAE},
        {0x21023003, "AnglePourTestCollisionMAER11", "m_AnglePourTestCollisionMAER11",
         "Angle Pour Test Collision MAE R11", &E::m_AnglePourTestCollisionMAER11},
        {0x21023004, "TimePourMAERegle16", "m_TimePourMAERegle16", "Time Pour MAE Regle16",
         &E::m_TimePourMAERegle16},
        {0x21023005, "TimePourDebutEmpannage", "m_TimePourDebutEmpannage", "Temps Pour Debut Empannage R17.1",
         &E::m_TimePourDebutEmpannage},
        {0x21023006, "TimePourFinEmpannage", "m_TimePourFinEmpannage", "Temps Pour Fin Empannage R17.1",
         &E::m_TimePourFinEmpannage},
        {0x21023007, "DiffSpeedDegat", "m_DiffSpeedDegat", "Diff Speed Degat", &E::m_DiffSpeedDegat},
        {0x21023008, "Dist184Penalite", "m_Dist184Penalite", "Dist Max R18.4 Penalite",
         &E::m_Dist184Penalite},
        {0x21023009, "Dist184Alerte", "m_Dist184Alerte", "Dist Max R18.4 Alerte", &E::m_Dist184Alerte},
    };
    const CMwClassInfo& info = COrqISAFRuleEngine::s_MwClassInfo;
    ASSERT_EQ(info.GetMemberCount(), 11u);
    for (u32 i = 0; i < 10; ++i)
    {
        const SCase& c = cases[i];
        const CMwMemberInfo* member = info.GetMemberTable()[i];
        EXPECT_EQ(member->m_MemberId, c.m_Id);
        EXPECT_EQ(member->m_TypeCode, 36u) << c.m_Name;
        EXPECT_STREQ(member->m_Name, c.m_Name);
        EXPECT_STREQ(member->m_FieldName, c.m_FieldName);
        EXPECT_STREQ(member->m_Label, c.m_Label);
        const f32 value = 1.5f + static_cast<f32>(i);
        EXPECT_EQ(MemberSet(*m_Engine, c.m_Id, &value), MwParam_Ok) << c.m_Name;
        EXPECT_EQ((*m_Engine).*c.m_Field, value) << c.m_Name;
        // Reading answers the field, the first member included.
        EXPECT_EQ(MemberGet<f32>(*m_Engine, c.m_Id), value) << c.m_Name;
    }
    const CMwMemberInfo* flag = info.GetMemberTable()[10];
    EXPECT_EQ(flag->m_MemberId, 0x2102300Au);
    EXPECT_EQ(flag->m_TypeCode, 1u);
    EXPECT_STREQ(flag->m_Name, "PavillonI");
    EXPECT_STREQ(flag->m_FieldName, "m_PavillonI");
    EXPECT_STREQ(flag->m_Label, "PavillonI");
    for (u32 value : {0u, 7u, 1u})
    {
        EXPECT_EQ(MemberSet(*m_Engine, COrqISAFRuleEngine::MemberPavillonI, &value), MwParam_Ok);
        EXPECT_EQ(m_Engine->m_PavillonI, value != 0 ? 1u : 0u);
        EXPECT_EQ(MemberGet<u32>(*m_Engine, COrqISAFRuleEngine::MemberPavillonI), m_Engine->m_PavillonI);
    }
}

// The chunk holds seven reals then PavillonI; the other fields are not
// stored. A short or foreign chunk raises the stream's exception.
TEST_F(OrqISAFRuleEngineTest, ChunkRoundTrip)
{
    m_Engine->m_TimeCollisionMAEPenalite = 2.5f;
    m_Engine->m_DiffSpeedDegat = 4.25f;
    CClassicBufferMemory stream;
    {
        CClassicArchive ar;
        ar.OpenWrite(&stream);
        EXPECT_EQ(m_Engine->Archive(ar), 0u);
        ar.CloseWrite();
    }
    WriteEngineSeed("engine.bin", stream);
    // Chunk id, seven reals, the bool, the end mark.
    ASSERT_EQ(stream.GetSize(), 40u);
    u32 words[10];
    std::memcpy(words, stream.GetData(), sizeof(words));
    EXPECT_EQ(words[0], COrqISAFRuleEngine::ChunkParameters);
    f32 reals[7];
    std::memcpy(reals, &words[1], sizeof(reals));
    const f32 expected[7] = {2.5f, 5.0f, GmPi / 16.0f, 5.0f, 5000.0f, 12000.0f, 4.25f};
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(reals[i], expected[i]) << i;
    EXPECT_EQ(words[8], 1u);
    EXPECT_EQ(words[9], MwChunk_End);

    CMwNodRef<COrqISAFRuleEngine> read = FactoryEngine();
    stream.Rewind();
    {
        CClassicArchive ar;
        ar.OpenRead(&stream);
        EXPECT_EQ(read->Archive(ar), 0u);
        ar.CloseRead();
    }
    EXPECT_EQ(read->m_TimeCollisionMAEPenalite, 2.5f);
    EXPECT_EQ(read->m_TimeCollisionMAEAlerte, 5.0f);
    EXPECT_EQ(read->m_AnglePourTestCollisionMAE, GmPi / 16.0f);
    EXPECT_EQ(read->m_TimePourMAERegle16, 5.0f);
    EXPECT_EQ(read->m_TimePourDebutEmpannage, 5000.0f);
    EXPECT_EQ(read->m_TimePourFinEmpannage, 12000.0f);
    EXPECT_EQ(read->m_DiffSpeedDegat, 4.25f);
    EXPECT_EQ(read->m_PavillonI, 1u);
    EXPECT_EQ(read->m_AnglePourTestCollisionMAER11, 0.0f);
    EXPECT_EQ(read->m_Dist184Penalite, 0.0f);
    EXPECT_EQ(read->m_PreStartPeriod, 0.0f);

    // Cut inside the reals, and a chunk no class of the chain reads.
    struct SBad
    {
        const char* m_Name;
        std::vector<u8> m_Bytes;
    };
    std::vector<u8> cut(stream.GetData(), stream.GetData() + 18);
    std::vector<u8> foreign(stream.GetData(), stream.GetData() + 40);
    foreign[0] = 0x07;
    const SBad bad[] = {{"engine_cut.bin", cut}, {"engine_foreign_chunk.bin", foreign}};
    for (const SBad& b : bad)
    {
        CClassicBufferMemory input;
        input.Write(b.m_Bytes.data(), static_cast<u32>(b.m_Bytes.size()));
        WriteEngineSeed(b.m_Name, input);
        input.Rewind();
        CMwNodRef<COrqISAFRuleEngine> target = FactoryEngine();
        CClassicArchive ar;
        ar.OpenRead(&input);
        EXPECT_THROW(target->Archive(ar), CClassicBufferException) << b.m_Name;
        ar.CloseRead();
    }
}

// ---- Tacks, sides, windward ----

// A boat exactly head to wind is on starboard tack and upwind; the
// relative angle wraps through the wind direction.
TEST_F(OrqISAFRuleEngineTest, TackAndPointOfSail)
{
    struct SCase
    {
        f32 m_Heading;
        f32 m_Wind;
        bool m_Port;
        bool m_Upwind;
    };
    const SCase cases[] = {
        {0.5f, 0.0f, true, true},     {-0.5f, 0.0f, false, true},  {0.0f, 0.0f, false, true},
        {2.5f, 0.0f, true, false},    {-2.5f, 0.0f, false, false}, {GmPi, 0.0f, true, false},
        {3.0f, 2.8f, true, true},     {-3.0f, 3.0f, true, true},   {3.0f, -3.0f, false, true},
        {Quarter, 0.0f, true, false},
    };
    for (const SCase& c : cases)
    {
        SRuleBoat row;
        row.m_Heading = c.m_Heading;
        row.m_Wind = c.m_Wind;
        CMwNodRef<COrqCompetitor> boat = MakeRuleBoat(row);
        EXPECT_EQ(E::IsPortTack(boat.Get()), c.m_Port) << c.m_Heading << " " << c.m_Wind;
        EXPECT_EQ(E::IsStarboardTack(boat.Get()), !c.m_Port) << c.m_Heading;
        EXPECT_EQ(E::IsSailingUpwind(boat.Get()), c.m_Upwind) << c.m_Heading << " " << c.m_Wind;
        EXPECT_EQ(E::IsSailingDownwind(boat.Get()), !c.m_Upwind) << c.m_Heading;
    }
    SRuleBoat port;
    port.m_Heading = 0.5f;
    SRuleBoat starboard;
    starboard.m_Heading = -0.5f;
    SRuleBoat running;
    running.m_Heading = 2.8f;
    CMwNodRef<COrqCompetitor> p = MakeRuleBoat(port);
    CMwNodRef<COrqCompetitor> s = MakeRuleBoat(starboard);
    CMwNodRef<COrqCompetitor> r = MakeRuleBoat(running);
    EXPECT_TRUE(E::AreOnOppositeTacks(p.Get(), s.Get()));
    EXPECT_FALSE(E::AreOnSameTack(p.Get(), s.Get()));
    EXPECT_TRUE(E::AreOnSameTack(p.Get(), r.Get()));
    EXPECT_TRUE(E::SailSameWay(p.Get(), s.Get()));
    EXPECT_FALSE(E::SailSameWay(p.Get(), r.Get()));
}

// Two boats side by side on parallel courses: the one on the other's port
// side is windward on port tack, leeward on starboard tack; a point on the
// centre line counts as starboard.
TEST_F(OrqISAFRuleEngineTest, SidesAndWindward)
{
    const f32 h = 0.3f;
    for (const bool portTack : {true, false})
    {
        SRuleBoat left = InFrame(h, 5.0f, 0.0f);
        SRuleBoat right = InFrame(h, 0.0f, 0.0f);
        left.m_Wind = right.m_Wind = portTack ? h - 0.7f : h + 0.7f;
        CMwNodRef<COrqCompetitor> a = MakeRuleBoat(left);
        CMwNodRef<COrqCompetitor> b = MakeRuleBoat(right);
        EXPECT_TRUE(E::IsOnPortSideOf(a.Get(), b.Get()));
        EXPECT_FALSE(E::IsOnPortSideOf(b.Get(), a.Get()));
        EXPECT_EQ(E::IsPortTack(b.Get()), portTack);
        EXPECT_EQ(E::IsWindwardOf(a.Get(), b.Get()), portTack);
        EXPECT_EQ(E::IsLeewardOf(a.Get(), b.Get()), !portTack);
        EXPECT_EQ(E::IsWindwardOf(b.Get(), a.Get()), !portTack);
    }
    CMwNodRef<COrqCompetitor> ahead = MakeRuleBoat(InFrame(h, 0.0f, 20.0f));
    CMwNodRef<COrqCompetitor> behind = MakeRuleBoat(InFrame(h, 0.0f, 0.0f));
    PlaceRuleBoat(*ahead, behind->GetStern() + behind->GetHullFrame().m_Axis * 3.0f, h);
    EXPECT_FALSE(E::IsOnPortSideOf(ahead.Get(), behind.Get()));
}

// ---- Clear astern, ahead, overlapped ----

TEST_F(OrqISAFRuleEngineTest, ClearAsternMonohullAndAskewCatamaran)
{
    // b at the origin heading +z: its abeam line through the stern is z = -5.
    struct SCase
    {
        const char* m_Name;
        GmVec2 m_Position;
        f32 m_Heading;
        u32 m_Type;
        bool m_ClearAstern;
    };
    const f32 askew = 0.3f;
    // Bow centre 0.2 behind the line; one bow corner 0.24 past it.
    const GmVec2 askewPosition = GmVec2{0.0f, -5.2f} - Forward(askew) * 5.0f + GmVec2{4.0f, 0.0f};
    const SCase cases[] = {
        {"mono well astern", {4.0f, -16.0f}, 0.0f, COrqBoatSource::BoatType_MonoCoque, true},
        {"mono bow 2 behind", {4.0f, -12.0f}, 0.0f, COrqBoatSource::BoatType_MonoCoque, true},
        {"mono overlapping", {4.0f, -9.0f}, 0.0f, COrqBoatSource::BoatType_MonoCoque, false},
        {"mono askew", askewPosition, askew, COrqBoatSource::BoatType_MonoCoque, true},
        {"catamaran askew", askewPosition, askew, COrqBoatSource::BoatType_Catamaran, false},
        {"trimaran askew", askewPosition, askew, COrqBoatSource::BoatType_Trimaran, false},
        {"catamaran straight", {4.0f, -10.5f}, 0.0f, COrqBoatSource::BoatType_Catamaran, true},
    };
    CMwNodRef<COrqCompetitor> b = MakeRuleBoat(SRuleBoat{});
    for (const SCase& c : cases)
    {
        SRuleBoat row;
        row.m_Position = c.m_Position;
        row.m_Heading = c.m_Heading;
        row.m_Type = c.m_Type;
        CMwNodRef<COrqCompetitor> a = MakeRuleBoat(row);
        EXPECT_EQ(E::IsClearAstern(a.Get(), b.Get()), c.m_ClearAstern) << c.m_Name;
        EXPECT_EQ(E::IsClearAhead(b.Get(), a.Get()), c.m_ClearAstern) << c.m_Name;
        EXPECT_FALSE(E::IsClearAhead(a.Get(), b.Get())) << c.m_Name;
        EXPECT_EQ(E::AreOverlappedDirect(a.Get(), b.Get()), !c.m_ClearAstern) << c.m_Name;
    }
}

// Two boats clear of each other are overlapped when a third between them is
// overlapped with both.
TEST_F(OrqISAFRuleEngineTest, OverlapThroughAThirdBoat)
{
    COrqCompetitor* b = Add(InFrame(0.0f, 0.0f, 0.0f));
    COrqCompetitor* a = Add(InFrame(0.0f, 0.0f, -14.0f));
    EXPECT_TRUE(E::IsClearAstern(a, b));
    EXPECT_FALSE(E::AreOverlapped(a, b));
    // Alongside both, but not between them.
    COrqCompetitor* outside = Add(InFrame(0.0f, 6.0f, -7.0f));
    PlaceRuleBoat(*outside, {6.0f, -40.0f}, 0.0f);
    EXPECT_FALSE(E::AreOverlapped(a, b));
    // Between them and overlapped with both.
    PlaceRuleBoat(*outside, {6.0f, -7.0f}, 0.0f);
    EXPECT_TRUE(E::AreOverlappedDirect(outside, a));
    EXPECT_TRUE(E::AreOverlappedDirect(outside, b));
    EXPECT_TRUE(E::AreOverlapped(a, b));
    EXPECT_TRUE(E::AreOverlapped(b, a));
}

TEST_F(OrqISAFRuleEngineTest, ShallowOverlap)
{
    const f32 h = 0.1f;
    struct SCase
    {
        const char* m_Name;
        f32 m_Lateral;
        f32 m_Along;
        bool m_Shallow;
    };
    const SCase cases[] = {
        {"bow 1 past the stern line", 3.0f, -9.0f, true},  // |b.Stern - X| = 3 >= 1
        {"bow 7 past the stern line", 3.0f, -3.0f, false}, // 3 < 7
        {"starboard side, shallow", -3.0f, -9.0f, true},   // the other abeam segment
        {"starboard side, deep", -3.0f, -2.0f, false},     //
        {"ahead, no crossing", 3.0f, 12.0f, true},         //
        {"beyond three lengths", 35.0f, -3.0f, true},      //
    };
    CMwNodRef<COrqCompetitor> b = MakeRuleBoat(InFrame(h, 0.0f, 0.0f));
    for (const SCase& c : cases)
    {
        CMwNodRef<COrqCompetitor> a = MakeRuleBoat(InFrame(h, c.m_Lateral, c.m_Along));
        EXPECT_EQ(E::IsShallowOverlap(a.Get(), b.Get()), c.m_Shallow) << c.m_Name;
    }
}

// ---- Distances and convergence ----

TEST_F(OrqISAFRuleEngineTest, HullDistanceAndItsBound)
{
    CMwNodRef<COrqCompetitor> b = MakeRuleBoat(InFrame(0.2f, 0.0f, 0.0f));
    CMwNodRef<COrqCompetitor> a = MakeRuleBoat(InFrame(0.2f, 5.0f, 0.0f));
    EXPECT_NEAR(E::HullDistance(a.Get(), b.Get()), 2.0f, 1e-4f); // beams 3: 5 - 1.5 - 1.5
    PlaceRuleBoat(*a, RuleFramePoint(0.2f, 0.0f, -14.0f), 0.2f);
    EXPECT_NEAR(E::HullDistance(a.Get(), b.Get()), 4.0f, 1e-4f); // bow to stern
    // The enclosing-circle shortcut answers as the exact distance does, at
    // and around the limit and far away.
    std::srand(7);
    for (u32 i = 0; i < 400; ++i)
    {
        const auto r = [](f32 span) { return span * (static_cast<f32>(std::rand()) / RAND_MAX - 0.5f); };
        PlaceRuleBoat(*a, {r(80.0f), r(80.0f)}, r(7.0f));
        PlaceRuleBoat(*b, {r(80.0f), r(80.0f)}, r(7.0f));
        const f32 d = E::HullDistance(a.Get(), b.Get());
        for (f32 limit : {d, d * 1.0001f, 5.0f, 20.0f, 50.0f})
            EXPECT_EQ(E::IsHullDistanceBelow(a.Get(), b.Get(), limit), d < limit) << i << " " << limit;
    }
}

TEST_F(OrqISAFRuleEngineTest, ConvergenceScenarios)
{
    const f32 h = 0.3f;
    struct SCase
    {
        const char* m_Name;
        SRuleBoat m_A;
        SRuleBoat m_B;
        f32 m_Time;
        bool m_Converge;
        u32 m_Who;
    };
    // Head-on, 30 m apart bow to bow, closing at 10 m/s; b slightly off a's
    // centre line so that its edges cross a's transverse segment.
    const SRuleBoat headA = InFrame(h, 0.0f, 0.0f, 0.0f, 5.0f);
    const SRuleBoat headB = InFrame(h, 0.5f, 40.0f, GmPi, 5.0f);
    // Crossing at right angles, both 20 m from the crossing point.
    const SRuleBoat crossA = InFrame(h, 0.0f, 0.0f, 0.0f, 5.0f);
    const SRuleBoat crossB = InFrame(h, 20.0f, 20.0f, Quarter, 5.0f);
    // Overtaking on the same course, 10 m behind, 0.5 to one side.
    const SRuleBoat fastA = InFrame(h, 0.5f, -20.0f, 0.0f, 8.0f);
    const SRuleBoat slowB = InFrame(h, 0.0f, 0.0f, 0.0f, 4.0f);
    // Side by side on parallel courses at equal speeds.
    const SRuleBoat parallelA = InFrame(h, 4.0f, 0.0f, 0.0f, 6.0f);
    const SRuleBoat parallelB = InFrame(h, 0.0f, 0.0f, 0.0f, 6.0f);
    // Running into a boat lying ahead exactly along z: the swept edges
    // share x and never cross its transverse segment.
    const SRuleBoat zA = InFrame(0.0f, 0.0f, 0.0f, 0.0f, 5.0f);
    const SRuleBoat zB = InFrame(0.0f, 0.5f, 20.0f, 0.0f, 0.0f);
    const SCase cases[] = {
        {"head-on within 5 s", headA, headB, 5.0f, true, 1},
        {"head-on beyond 2 s", headA, headB, 2.0f, false, 0},
        {"crossing within 5 s", crossA, crossB, 5.0f, true, 0},
        {"crossing beyond 1 s", crossA, crossB, 1.0f, false, 0},
        {"overtaking within 4 s", fastA, slowB, 4.0f, true, 0},
        {"overtaken within 4 s", slowB, fastA, 4.0f, true, 1},
        {"overtaking beyond 2 s", fastA, slowB, 2.0f, false, 0},
        {"parallel, close", parallelA, parallelB, 1000.0f, false, 0},
        {"along z", zA, zB, 5.0f, false, 0},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<COrqCompetitor> a = MakeRuleBoat(c.m_A);
        CMwNodRef<COrqCompetitor> b = MakeRuleBoat(c.m_B);
        u32 who = 9;
        EXPECT_EQ(E::WillConverge(a.Get(), b.Get(), c.m_Time, who), c.m_Converge) << c.m_Name;
        if (c.m_Converge && std::strncmp(c.m_Name, "crossing", 8) != 0)
        {
            EXPECT_EQ(who, c.m_Who) << c.m_Name;
        }
    }
    // Equal velocities never converge, however close.
    CMwNodRef<COrqCompetitor> a = MakeRuleBoat(InFrame(h, 3.2f, 1.0f, 0.0f, 6.0f));
    CMwNodRef<COrqCompetitor> b = MakeRuleBoat(parallelB);
    EXPECT_FALSE(E::WillConverge(a.Get(), b.Get(), 1e4f));
}

TEST_F(OrqISAFRuleEngineTest, ClosingFastNeedsWhoZeroAndHalfAgainTheSpeed)
{
    const f32 h = 0.3f;
    struct SCase
    {
        const char* m_Name;
        f32 m_SpeedA;
        f32 m_SpeedB;
        f32 m_Gap;
        bool m_Closing;
    };
    const SCase cases[] = {
        {"twice as fast, 10 behind", 8.0f, 4.0f, 10.0f, true},
        {"not half again as fast", 5.5f, 4.0f, 4.0f, false},
        {"too far for 4 s", 8.0f, 4.0f, 30.0f, false},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<COrqCompetitor> a = MakeRuleBoat(InFrame(h, 0.5f, -10.0f - c.m_Gap, 0.0f, c.m_SpeedA));
        CMwNodRef<COrqCompetitor> b = MakeRuleBoat(InFrame(h, 0.0f, 0.0f, 0.0f, c.m_SpeedB));
        EXPECT_EQ(E::IsClosingFast(a.Get(), b.Get()), c.m_Closing) << c.m_Name;
        // The boat ahead is run into: never closing fast on the one behind.
        EXPECT_FALSE(E::IsClosingFast(b.Get(), a.Get())) << c.m_Name;
    }
}

// ---- Turning and keeping clear ----

TEST_F(OrqISAFRuleEngineTest, TurnThatWouldTouch)
{
    const f32 h = 0.3f;
    // b alongside to starboard, 4 m off the centre line.
    CMwNodRef<COrqCompetitor> a = MakeRuleBoat(InFrame(h, 0.0f, 0.0f, 0.0f, 5.0f));
    CMwNodRef<COrqCompetitor> b = MakeRuleBoat(InFrame(h, -4.0f, 0.0f, 0.0f, 10.0f));
    struct SCase
    {
        f32 m_Angle;
        bool m_Touch;
    };
    // Starboard is heading + a quarter turn: positive angles turn toward b.
    const SCase cases[] = {{0.6f, true}, {-0.6f, false}, {0.05f, false}, {0.0f, false}};
    for (const SCase& c : cases)
        EXPECT_EQ(E::WouldCollideTurning(a.Get(), b.Get(), c.m_Angle, 2.0f), c.m_Touch) << c.m_Angle;
    // The bow point comes from the hull box ("coque"): a box reaching 6 m
    // further ahead touches with a turn too small for the plain hull.
    auto* source = static_cast<COrqFixtureBoatSource*>(a->GetBoatSource());
    source->m_HasHullBox = true;
    source->m_HullBox.m_CentreZ = 6.0f;
    source->m_HullBox.m_HalfLength = 5.0f;
    EXPECT_TRUE(E::WouldCollideTurning(a.Get(), b.Get(), 0.06f, 2.0f));
    source->m_HasHullBox = false;
    EXPECT_FALSE(E::WouldCollideTurning(a.Get(), b.Get(), 0.06f, 2.0f));
    // Turning toward b reduces the distance of the bow's next point to b.
    EXPECT_TRUE(E::IsTurningTowards(a.Get(), b.Get(), 0.2f));
    EXPECT_FALSE(E::IsTurningTowards(a.Get(), b.Get(), -0.2f));
}

TEST_F(OrqISAFRuleEngineTest, KeepingClear)
{
    const f32 h = 0.3f;
    const f32 t = m_Engine->m_TimeCollisionMAEAlerte;
    const f32 angle = m_Engine->m_AnglePourTestCollisionMAE;
    // Opposite tacks on a collision course (a on port tack, b head to wind
    // so on starboard), then with b moved well off a's course.
    SRuleBoat port = InFrame(h, 0.0f, 0.0f, 0.0f, 5.0f);
    port.m_Wind = h - 0.1f;
    SRuleBoat starboard = InFrame(h, 0.5f, 40.0f, GmPi, 5.0f);
    starboard.m_Wind = h + GmPi;
    CMwNodRef<COrqCompetitor> a = MakeRuleBoat(port);
    CMwNodRef<COrqCompetitor> b = MakeRuleBoat(starboard);
    ASSERT_TRUE(E::AreOnOppositeTacks(a.Get(), b.Get()));
    EXPECT_FALSE(E::CanKeepClear(a.Get(), b.Get(), t, angle));
    PlaceRuleBoat(*b, RuleFramePoint(h, 30.0f, 40.0f), h + GmPi);
    EXPECT_TRUE(E::CanKeepClear(a.Get(), b.Get(), t, angle));

    // Same tack and overlapped: the danger is the other boat's turn either
    // way within the angle.
    CMwNodRef<COrqCompetitor> leeward = MakeRuleBoat(InFrame(h, 0.0f, 0.0f, 0.0f, 5.0f));
    CMwNodRef<COrqCompetitor> close = MakeRuleBoat(InFrame(h, 3.5f, 2.0f, 0.0f, 5.0f));
    ASSERT_TRUE(E::AreOnSameTack(leeward.Get(), close.Get()));
    ASSERT_TRUE(E::AreOverlapped(leeward.Get(), close.Get()));
    EXPECT_FALSE(E::CanKeepClear(leeward.Get(), close.Get(), t, angle));
    PlaceRuleBoat(*close, RuleFramePoint(h, 25.0f, 2.0f), h);
    ASSERT_TRUE(E::AreOverlapped(leeward.Get(), close.Get()));
    EXPECT_TRUE(E::CanKeepClear(leeward.Get(), close.Get(), t, angle));
}

// ---- Tacks, gybes and course changes ----

// Across the wind and back: the first tack is complete, the second aborted.
TEST_F(OrqISAFRuleEngineTest, TackDetection)
{
    SRuleBoat row;
    row.m_Heading = 0.8f; // port tack, just past the best upwind angle
    COrqCompetitor* a = Add(row);
    a->m_MarkRoom.Add(CMwNodRef<COrqPairRecord>(new COrqPairRecord));
    struct SStep
    {
        f32 m_Heading;
        bool m_Tacking;
        bool m_Ready;
        u32 m_Done;
        u32 m_TackedInZone;
    };
    const SStep steps[] = {
        {0.7f, false, false, 0, 0}, // not ready, still beyond neither limit
        {0.8f, false, true, 0, 0},  // at the best angle: ready (no tack begun)
        {0.3f, false, true, 0, 0},  // luffing
        {-0.2f, true, true, 0, 0},  // the bow crosses the wind
        {-0.4f, true, true, 0, 0},  // turning on
        {-0.8f, false, true, 1, 1}, // on the new tack: complete
        {-0.3f, false, true, 1, 1}, //
        {0.2f, true, true, 1, 1},   // back across the wind
        {0.79f, false, true, 1, 1}, // on the new tack again: complete
        {0.2f, false, true, 1, 1},  //
        {-0.2f, true, true, 1, 1},  // across once more
        {0.3f, true, true, 1, 1},   // back without reaching the other side
        {0.8f, false, true, 1, 0},  // aborted: not complete
    };
    Steer(a, 0.8f);
    for (u32 i = 0; i < std::size(steps); ++i)
    {
        const SStep& s = steps[i];
        Steer(a, s.m_Heading);
        EXPECT_EQ(m_Engine->DetectTack(a), s.m_Tacking) << i;
        EXPECT_EQ(a->m_ManoeuvreStateReady, s.m_Ready) << i;
        EXPECT_EQ(a->m_PenaltyTurn.m_Done, s.m_Done) << i;
        EXPECT_EQ(a->m_MarkRoom[0]->m_TackedInZone, s.m_TackedInZone) << i;
        // Checked once a frame: a second call only answers.
        PlaceRuleBoat(*a, a->GetPosition(), -s.m_Heading);
        EXPECT_EQ(m_Engine->DetectTack(a), s.m_Tacking) << i;
        PlaceRuleBoat(*a, a->GetPosition(), s.m_Heading);
    }
}

TEST_F(OrqISAFRuleEngineTest, GybeDetection)
{
    SRuleBoat row;
    row.m_Heading = 3.0f;
    COrqCompetitor* a = Add(row);
    a->m_WindAngles.Add(CMwNodRef<COrqPairRecord>(new COrqPairRecord));
    // Not ready: the first check only makes the boat ready.
    Steer(a, 3.0f);
    EXPECT_FALSE(m_Engine->DetectGybe(a));
    EXPECT_TRUE(a->m_ManoeuvreStateReady);
    EXPECT_EQ(a->m_PenaltyTurn.m_Done, 1u);
    a->m_PenaltyTurn.m_Done = 0;
    // Running by the lee, then the stern crosses the wind.
    m_Engine->m_Now = 4200.0f;
    Steer(a, 3.1f);
    EXPECT_FALSE(m_Engine->DetectGybe(a));
    Steer(a, -3.1f);
    EXPECT_TRUE(m_Engine->DetectGybe(a));
    EXPECT_EQ(a->m_WindAngles[0]->m_GybeTime, 4200.0f);
    // Checked once a frame.
    EXPECT_TRUE(m_Engine->DetectGybe(a));
    // The next frame ends the gybe.
    Steer(a, -3.0f);
    EXPECT_FALSE(m_Engine->DetectGybe(a));
    EXPECT_EQ(a->m_PenaltyTurn.m_Done, 1u);
    // A tack is not a gybe.
    Steer(a, 0.2f);
    EXPECT_FALSE(m_Engine->DetectGybe(a));
    Steer(a, -0.2f);
    EXPECT_FALSE(m_Engine->DetectGybe(a));
}

// Two swings within 2 s end the course change 2 s after the first return.
TEST_F(OrqISAFRuleEngineTest, CourseChangeTail)
{
    COrqCompetitor* a = Add(SRuleBoat{});
    auto* source = static_cast<COrqFixtureBoatSource*>(a->GetBoatSource());
    source->m_RateOfTurn = GmPi / 36.0f; // exactly 5 degrees a second: not turning
    EXPECT_FALSE(E::IsTurning(a));
    source->m_RateOfTurn = -0.1f;
    EXPECT_TRUE(E::IsTurning(a));
    struct SStep
    {
        f32 m_Now;
        f32 m_Rate;
        bool m_Answer;
        u32 m_Active;
        f32 m_SecondTime;
    };
    const SStep steps[] = {
        {500.0f, 0.0f, false, 0, 0.0f},     {1000.0f, 0.2f, true, 1, 0.0f},     // starts
        {1100.0f, 0.0f, true, 1, 1100.0f},                                      // first return
        {1500.0f, -0.2f, true, 1, 1100.0f},                                     // a new swing keeps it
        {1600.0f, 0.0f, false, 1, 1100.0f}, {3100.0f, 0.0f, false, 1, 1100.0f}, // exactly 2 s: not yet
        {3101.0f, 0.0f, false, 0, 1100.0f}, // over, 2 s after the first return
        {3200.0f, 0.0f, false, 0, 1100.0f}, {3300.0f, 0.3f, true, 1, 0.0f}, // a new change
    };
    for (const SStep& s : steps)
    {
        m_Engine->m_Now = s.m_Now;
        source->m_RateOfTurn = s.m_Rate;
        EXPECT_EQ(m_Engine->UpdateCourseChange(a), s.m_Answer) << s.m_Now;
        EXPECT_EQ(a->m_CourseChange.m_Active, s.m_Active) << s.m_Now;
        EXPECT_EQ(a->m_CourseChange.m_SecondTime, s.m_SecondTime) << s.m_Now;
    }
    EXPECT_EQ(a->m_CourseChange.m_Time, 3300.0f);
    EXPECT_EQ(a->m_CourseChange.m_TurnRate, 0.3f);
}

// ---- Boxes and marks ----

TEST_F(OrqISAFRuleEngineTest, HullBoxTests)
{
    const f32 h = 0.3f;
    CMwNodRef<COrqCompetitor> a = MakeRuleBoat(InFrame(h, 0.0f, 0.0f, 0.0f, 5.0f));
    // A 2 m box 20 m ahead, and one to starboard where the hull's box
    // turned 0.8 to starboard over 1 s lies (centred between the stern and
    // the turned bow point, along the present heading).
    const auto boxAt = [](const GmVec2& p)
    {
        GmBoxOriented box;
        box.m_Location.SetIdentity();
        box.m_Location.m_Trans.Set(p.x, 0.0f, p.y);
        box.m_Extents.Set(1.0f, 1.0f, 1.0f);
        return box;
    };
    const GmBoxOriented ahead = boxAt(RuleFramePoint(h, 0.0f, 20.0f));
    EXPECT_FALSE(E::SweptHullOverlapsBox(a.Get(), ahead, 0.0f));
    EXPECT_FALSE(E::SweptHullOverlapsBox(a.Get(), ahead, 2.0f));
    EXPECT_TRUE(E::SweptHullOverlapsBox(a.Get(), ahead, 3.0f));
    const GmBoxOriented starboard = boxAt(RuleFramePoint(h, -3.6f, 1.0f));
    EXPECT_FALSE(E::SweptHullOverlapsBox(a.Get(), starboard, 3.0f));
    EXPECT_TRUE(E::TurnedHullOverlapsBox(a.Get(), 0.8f, 1.0f, starboard));
    EXPECT_FALSE(E::TurnedHullOverlapsBox(a.Get(), -0.8f, 1.0f, starboard));
}

TEST_F(OrqISAFRuleEngineTest, DistanceSquaredToMark)
{
    COrqCompetitor* a = Add(InFrame(0.0f, 3.0f, 20.0f));
    EXPECT_EQ(E::DistanceSquaredToMark(a), FarDistance);
    // A mark without a mobil stands at the origin: the stern is nearer.
    CMwNodRef<COrqCourseComponent> mark = new COrqCourseComponent;
    a->SetMark(mark.Get());
    EXPECT_NEAR(E::DistanceSquaredToMark(a), 9.0f + 225.0f, 1e-3f);
    a->SetMark(nullptr);
}
