// The computer helmsman's decisions and sail choice, on the referee's race of
// fixture boats (each sailing a scene boat whose values the test sets): wind
// from +z (blowing toward -z), heading 0 faces +z, port is +x, the starting
// line along z = 0 from Right (-50, 0) to Left (50, 0), mark 2 at (0, 400).
#include "foundation/base/MwRandom.h"
#include "geometry/GmTestAngles.h"
#include "plug/text/PlugFileText.h"
#include "regatta/HelmsmanTestUtil.h"
#include "regatta/OrqControlPlayerIA.h"
#include "regatta/OrqIAFR.h"
#include "scene/boat/Voile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
using namespace OrqRuleGeometry;

// Polars of sets 1 to 4: set 1 best upwind, set 2 (the spinnaker) best
// downwind.
const char* const SailPolars = "VPP_FILE2 "
                               "1 10 4 0 0 0.785398 10 2.617994 4 3.141593 3 0 0 "
                               "1 10 4 0 0 0.785398 2 2.617994 14 3.141593 12 0 0 "
                               "1 10 4 0 0 0.785398 10 2.617994 4 3.141593 3 0 0 "
                               "1 10 4 0 0 0.785398 30 2.617994 30 3.141593 30 0 0";
} // namespace

class OrqControlPlayerIADecideTest : public CHelmsmanFixture
{
protected:
    OrqControlPlayerIADecideTest() { GetMwRandom().Seed(1); }

    // Sets 1, 2 and 3 carried with their polars, set flown.
    void GiveSails(SBoat& boat, u32 flown)
    {
        CMwNodRef<CPlugFileText> file(new CPlugFileText);
        file->SetText(SailPolars);
        CSceneToyBoat* node = boat.Boat();
        node->SetVppFile(file.Get());
        std::vector<CMwNodRef<CVoile>> held;
        std::vector<CVoile*> raw;
        for (u32 kind : {1u, 2u, 3u})
        {
            held.emplace_back(new CVoile);
            held.back()->m_eSailType = kind;
            raw.push_back(held.back().Get());
        }
        node->SetSails(raw.data(), static_cast<u32>(raw.size()));
        node->m_eVoile = node->m_eVoileWanted = flown;
    }

    // The heading the helmsman has ordered.
    static f32 OrderedHeading(const COrqControlPlayerIA& ia)
    {
        return NormalizeAngle(ia.m_TurnStartHeading + ia.m_TurnAngle, true);
    }
};

// Before the start a round-an-end recall (kind 3) is answered first, then a
// recall (kind 2), then a penalty; with none of them the boat circles. Each
// row adds one incident kind to those of the row before.
TEST_F(OrqControlPlayerIADecideTest, RecallsAreAnsweredBeforeAPenaltyKindThreeFirst)
{
    SetUpRace(false);
    // Pre-start, well clear of every component and of the starting line so
    // that a penalty turn may start.
    SBoat& a = AddSailingBoat("A", 20.f, 200.f, Pi, 4.f);
    a.m_Competitor->SetStatus(COrqReferee::Status_BeforeStart);
    m_Referee->m_RaceClock = 30.f;
    m_Referee->m_MatchRace = 0; // the rules apply before the start of a fleet race
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);

    enum EAnswer
    {
        PreStart,
        Penalty,
        Recall,
        RoundEnd
    };
    const struct
    {
        u32 m_NewKind; // ~0u: none
        EAnswer m_Answer;
    } rows[] = {{~0u, PreStart}, {0u, Penalty}, {2u, Recall}, {3u, RoundEnd}};

    for (const auto& row : rows)
    {
        if (row.m_NewKind != ~0u)
            a.m_Competitor->AddPenalty(row.m_NewKind, 0, 0.f, nullptr, 0);
        SenseAt(*ia, a, 2);
        SetBestHeadings(*ia);
        ia->m_Phase = COrqControlPlayerIA::Phase_PreStart;
        ia->m_PenaltyTurn = false;
        ia->m_PreStartOffset = GmVec2{0.f, 0.f};
        ia->Decide();
        const f32 decided = OrderedHeading(*ia);
        const bool penaltyTurn = ia->m_PenaltyTurn;
        const bool offsetDrawn = ia->m_PreStartOffset.GetSquaredLength() > 0.f;

        // The answers the boat would give to each, from the same state.
        ia->RoundEndReturn();
        const f32 roundEnd = OrderedHeading(*ia);
        ia->RecallReturn();
        const f32 recall = OrderedHeading(*ia);
        ASSERT_GT(std::fabs(NormalizeAngle(roundEnd - recall, true)), 0.1f) << "the two returns differ";

        EXPECT_EQ(penaltyTurn, row.m_Answer == Penalty) << row.m_Answer;
        EXPECT_EQ(offsetDrawn, row.m_Answer == PreStart) << row.m_Answer;
        if (row.m_Answer == RoundEnd)
        {
            EXPECT_NEAR(decided, roundEnd, 1e-4f);
        }
        else if (row.m_Answer == Recall)
        {
            EXPECT_NEAR(decided, recall, 1e-4f);
        }
    }
}

// The pre-start aim lies (4 + 1.5 j) x (beam + length) downwind of an end of
// the line, j from 0 to 6 drawn anew each time the boat changes tack: the
// Right end on port tack, the Left end on starboard.
TEST_F(OrqControlPlayerIADecideTest, PreStartDepthIsDrawnPerTackBetweenFourAndThirteenBoatSizes)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -60.f, 0.785f, 4.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    SenseAt(*ia, a, 2);
    SetBestHeadings(*ia);
    ASSERT_TRUE(ia->m_PortTack);
    const f32 size = ia->m_Beam + ia->m_HullLength;

    std::set<s32> steps;
    for (u32 i = 0; i < 400; ++i)
    {
        ia->m_PortTack = i % 2 == 0;
        ia->PreStartStep();
        EXPECT_EQ(ia->m_PreStartLeft, !ia->m_PortTack);
        const GmVec2 offset = ia->m_PreStartOffset;
        EXPECT_NEAR(Cross(offset, ia->m_Downwind), 0.f, 1e-3f) << "straight downwind";
        const f32 depth = offset.x * ia->m_Downwind.x + offset.y * ia->m_Downwind.y;
        const f32 j = (depth / size - 4.f) / 1.5f;
        EXPECT_NEAR(j, std::round(j), 1e-3f);
        steps.insert(static_cast<s32>(std::lround(j)));

        // The same tack again keeps the depth.
        ia->PreStartStep();
        EXPECT_EQ(ia->m_PreStartOffset, offset);
    }
    EXPECT_EQ(steps, (std::set<s32>{0, 1, 2, 3, 4, 5, 6})) << "from 4 to 13 boat sizes";
}

// A finished boat waits 2 (number + 1) hull lengths downwind of the Right end
// of the starting line when its number is even, of the Left end when odd.
TEST_F(OrqControlPlayerIADecideTest, AfterTheFinishEvenNumbersWaitBeyondTheRightEndOddBeyondTheLeft)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, 60.f, Pi, 4.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    for (u32 number : {1u, 2u, 3u, 4u})
    {
        SenseAt(*ia, a, 2);
        // Both tacks on one heading: no layline corner, the boat heads
        // straight for its waiting point.
        ia->m_BestUpwind[0] = ia->m_BestUpwind[1] = 0.f;
        ia->m_BestDownwind[0] = ia->m_BestDownwind[1] = Pi;
        ia->m_UpwindLeg = false;
        ia->m_Phase = COrqControlPlayerIA::Phase_Finished;
        ia->m_Number = number;
        ia->Decide();
        const f32 depth = 2.f * static_cast<f32>(number + 1) * ia->m_HullLength;
        const GmVec2 end = number % 2 == 0 ? GmVec2{-50.f, 0.f} : GmVec2{50.f, 0.f};
        const GmVec2 aim = end + GmVec2{0.f, -depth};
        EXPECT_NEAR(OrderedHeading(*ia), VectorAngle(aim - ia->m_Position), 1e-4f) << number;
    }
}

// On the first frame of racing the boat tacks (gybes off an upwind leg) at
// once when it is on starboard tack nearer the Left end or on port tack
// nearer the Right end.
TEST_F(OrqControlPlayerIADecideTest, FirstRacingFrameTurnsAwayFromTheNearerEnd)
{
    const struct
    {
        f32 m_X;
        bool m_Port;
        bool m_Upwind;
        bool m_Turns;
    } rows[] = {
        {40.f, false, true, true},   {40.f, true, true, false},  {-40.f, true, true, true},
        {-40.f, false, true, false}, {40.f, false, false, true}, {-40.f, false, false, false},
    };
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, 5.f, 0.f, 4.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    for (const auto& row : rows)
    {
        const f32 heading = row.m_Upwind ? (row.m_Port ? 0.785f : -0.785f) : (row.m_Port ? 2.618f : -2.618f);
        Place(a, row.m_X, 5.f, heading);
        SenseAt(*ia, a, 2);
        ASSERT_EQ(ia->m_PortTack, row.m_Port) << row.m_X;
        SetBestHeadings(*ia);
        ia->m_PreviousMarkPosition = GmVec2{0.f, 0.f}; // the leg from the middle of the line
        ia->m_UpwindLeg = row.m_Upwind;
        ia->m_MarkChanged = true;
        ia->m_ManoeuvreRequested = false;
        ia->m_Turning = false;
        ia->m_PreviousPhase = COrqControlPlayerIA::Phase_StartRun;
        ia->m_Phase = COrqControlPlayerIA::Phase_Legs;
        ia->Decide();

        const f32* best = row.m_Upwind ? ia->m_BestUpwind : ia->m_BestDownwind;
        const bool turnedOver = std::fabs(NormalizeAngle(OrderedHeading(*ia) - best[1], true)) < 1e-4f;
        EXPECT_EQ(ia->m_Turning && turnedOver, row.m_Turns)
            << row.m_X << (row.m_Port ? " port" : " starboard");
        EXPECT_FALSE(ia->m_ManoeuvreRequested);
        EXPECT_FALSE(ia->m_MarkChanged);
    }
}

// At a new mark the boat tacks or gybes one time in two, but a multihull
// never takes that random tack on an upwind leg.
TEST_F(OrqControlPlayerIADecideTest, NoRandomTackForAMultihullUpwind)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 2.f, 150.f, 0.785f, 4.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    const struct
    {
        bool m_Multihull;
        bool m_Upwind;
        bool m_Random;
    } rows[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    for (const auto& row : rows)
    {
        u32 manoeuvres = 0;
        const u32 draws = 200;
        for (u32 i = 0; i < draws; ++i)
        {
            SenseAt(*ia, a, 2);
            SetBestHeadings(*ia);
            ia->m_PreviousMarkPosition = GmVec2{0.f, 0.f};
            ia->m_IsMultihull = row.m_Multihull;
            ia->m_UpwindLeg = row.m_Upwind;
            // Too slow to tack: a wanted tack stays wanted.
            ia->m_Speed = 0.1f * ia->m_TargetSpeed;
            ia->m_MarkChanged = true;
            ia->m_ManoeuvreRequested = false;
            ia->m_Turning = false;
            ia->m_PreviousPhase = COrqControlPlayerIA::Phase_Legs;
            ia->m_Phase = COrqControlPlayerIA::Phase_Legs;
            ia->Decide();
            if (ia->m_ManoeuvreRequested || ia->m_Turning)
                ++manoeuvres;
        }
        if (row.m_Random)
        {
            EXPECT_GT(manoeuvres, draws / 4) << row.m_Multihull << row.m_Upwind;
            EXPECT_LT(manoeuvres, 3 * draws / 4) << row.m_Multihull << row.m_Upwind;
        }
        else
        {
            EXPECT_EQ(manoeuvres, 0u);
        }
    }
}

// Off the wind the spinnaker comes down once the mark is less than eleven
// seconds of sailing away, except on the final leg; it goes up again on a
// downwind leg far from the mark, not while a penalty is owed.
TEST_F(OrqControlPlayerIADecideTest, SpinnakerDownNearTheMarkExceptOnTheFinalLeg)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, 300.f, Pi, 4.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    const struct
    {
        const char* m_What;
        u32 m_Flown;
        u32 m_Phase;
        f32 m_Seconds; // to the mark
        bool m_Penalty;
        u32 m_Wanted;
    } rows[] = {
        {"mark 8 s away", CSceneToyBoat::Sail_Spi, COrqControlPlayerIA::Phase_Legs, 8.f, false,
         CSceneToyBoat::Sail_VoileAvant},
        {"mark 14 s away", CSceneToyBoat::Sail_Spi, COrqControlPlayerIA::Phase_Legs, 14.f, false,
         CSceneToyBoat::Sail_Spi},
        {"final leg, 8 s away", CSceneToyBoat::Sail_Spi, COrqControlPlayerIA::Phase_FinalLeg, 8.f, false,
         CSceneToyBoat::Sail_Spi},
        {"hoisted far from the mark", CSceneToyBoat::Sail_VoileAvant, COrqControlPlayerIA::Phase_Legs, 30.f,
         false, CSceneToyBoat::Sail_Spi},
        {"not with a penalty", CSceneToyBoat::Sail_VoileAvant, COrqControlPlayerIA::Phase_Legs, 30.f, true,
         CSceneToyBoat::Sail_VoileAvant},
    };
    for (const auto& row : rows)
    {
        GiveSails(a, row.m_Flown);
        a.Boat()->m_bManoeuvre = 0;
        SenseAt(*ia, a, 2);
        ia->m_Phase = row.m_Phase;
        ia->m_UpwindLeg = false;
        ia->m_MarkSide = 0;
        ia->m_PreviousMarkSide = 0;
        ia->m_HasPenalty = row.m_Penalty;
        ia->m_Speed = 4.f;
        ia->m_Heading = ia->m_WindTo; // dead downwind
        ia->m_MarkPosition = ia->m_Position + ia->m_Downwind * (row.m_Seconds * ia->m_Speed);
        ASSERT_EQ(ia->m_DownwindSailSet, row.m_Flown == CSceneToyBoat::Sail_Spi) << row.m_What;
        EXPECT_FALSE(ia->ChooseSails());
        EXPECT_EQ(a.Boat()->m_eVoileWanted, row.m_Wanted) << row.m_What;
    }
}

// A penalty turn starts only four hull lengths (40 m) clear of every course
// component and of the starting line, and with no boat within two hull
// lengths: then a fleet racer turns 10 degrees away from it and a match racer
// goes on with its normal decision. A turn under way goes on anywhere, 60
// degrees further each update.
TEST_F(OrqControlPlayerIADecideTest, PenaltyTurnStartsOnlyInOpenWater)
{
    const struct
    {
        const char* m_What;
        bool m_Match;
        f32 m_X, m_Z;
        bool m_Neighbour; // a boat 15 m abeam
        bool m_UnderWay;
        bool m_Answer;
        bool m_PenaltyTurn;
        f32 m_Turn; // |ordered turn|
    } rows[] = {
        {"open water", false, 20.f, 200.f, false, false, true, true, 0.f},
        {"near a finishing mark", false, 50.f, 125.f, false, false, false, false, 0.f},
        {"near the starting line", false, 20.f, 25.f, false, false, false, false, 0.f},
        {"fleet, a boat close by", false, 20.f, 200.f, true, false, true, false, COrqControlPlayerIA::Deg10},
        {"match, a boat close by", true, 20.f, 200.f, true, false, false, false, 0.f},
        {"under way near a mark", false, 50.f, 125.f, false, true, true, true, 1.047f},
    };
    for (const auto& row : rows)
    {
        m_Boats.clear();
        m_Referee->RemoveAllCompetitors();
        while (m_Regatta->GetCourseComponentCount() != 0)
            m_Regatta->RemoveCourseComponent(0);
        SetUpRace(row.m_Match);
        SBoat& a = AddSailingBoat("A", row.m_X, row.m_Z, 0.f, 4.f);
        if (row.m_Neighbour)
            AddSailingBoat("B", row.m_X + 15.f, row.m_Z, 0.f, 4.f);
        CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
        SenseAt(*ia, a, 2);
        SetBestHeadings(*ia);
        ia->m_PenaltyTurn = row.m_UnderWay;
        ia->m_TurnAngle = 0.f;
        EXPECT_EQ(ia->SteerPenaltyTurn(), row.m_Answer) << row.m_What;
        EXPECT_EQ(ia->m_PenaltyTurn, row.m_PenaltyTurn) << row.m_What;
        EXPECT_NEAR(std::fabs(ia->m_TurnAngle), row.m_Turn, 1e-4f) << row.m_What;
    }
}
