// The rules engine on its own referee: its penalty news reaches the sink the
// referee holds (no game object needed), and a second referee, even the
// current one, never crosses the first one's race.
#include "OrqRuleTestUtil.h"

#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPenaltySink.h"
#include "regatta/OrqReferee.h"
#include "regatta/Salvorin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Writes each piece of news as one line: "<what> <boat> <incident id or time>".
class CRecordingSink : public IOrqPenaltySink
{
public:
    void OnPenaltyAdded(const COrqIncident* incident, const COrqCompetitor* competitor) override
    {
        m_Lines.push_back("added " + Name(competitor) + " " + std::to_string(incident->GetId()));
    }
    void OnPenaltyRemoved(const COrqIncident* incident, const COrqCompetitor* competitor) override
    {
        m_Lines.push_back("removed " + Name(competitor) + " " + std::to_string(incident->GetId()));
    }
    void OnFinished(const COrqPairRecord* result, const COrqCompetitor* competitor) override
    {
        m_Lines.push_back("finished " + Name(competitor) + " " +
                          std::to_string(static_cast<int>(result->m_Time)));
    }
    std::string Name(const COrqCompetitor* competitor) const
    {
        const auto found = m_Names.find(competitor);
        return found != m_Names.end() ? found->second : "?";
    }

    std::map<const COrqCompetitor*, std::string> m_Names;
    std::vector<std::string> m_Lines;
};

// A referee of hull length L with its own sink and rules engine.
struct SRace
{
    explicit SRace(f32 length)
    {
        m_Referee = new COrqReferee;
        m_Referee->m_HullLength = length;
        m_Referee->m_HullBeam = 3.0f;
        m_Referee->SetPenaltySink(&m_Sink);
        m_Engine = new COrqISAFRuleEngine(m_Referee.Get());
    }
    // A boat 10 by 3 at (x, z) heading 0 (along +z), registered with the referee.
    COrqCompetitor* Add(const char* name, f32 x, f32 z)
    {
        SRuleBoat row;
        row.m_Position = GmVec2{x, z};
        CMwNodRef<COrqCompetitor> boat = MakeRuleBoat(row);
        m_Referee->AddCompetitorRecord(boat.Get());
        m_Sink.m_Names[boat.Get()] = name;
        return boat.Get();
    }

    CRecordingSink m_Sink;
    CMwNodRef<COrqReferee> m_Referee;
    CMwNodRef<COrqISAFRuleEngine> m_Engine;
};

class OrqRefereeIsolationTest : public ::testing::Test
{
protected:
    OrqRefereeIsolationTest()
    {
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
    }
    ~OrqRefereeIsolationTest() override
    {
        COrqReferee::SetCurrent(nullptr);
        COrqLanguages::Get().BuildBuiltInTables();
    }
};
} // namespace

// Penalties given, cancelled in pairs (match race) and a finish, with no game
// object: each reaches the referee's sink, in order.
TEST_F(OrqRefereeIsolationTest, PenaltyNewsReachesTheRefereesSinkWithoutAGame)
{
    ASSERT_EQ(CSalvorin::Get(), nullptr);
    SRace race(10.0f);
    COrqCompetitor* a = race.Add("a", 0.0f, 0.0f);
    COrqCompetitor* b = race.Add("b", 20.0f, 0.0f);
    race.m_Engine->GivePenalty(a, OrqIncident_Penalty, 0, 1000.0f, b, OrqRule_10);
    race.m_Engine->GivePenalty(a, OrqIncident_Penalty, 0, 2000.0f, b, OrqRule_11);
    race.m_Engine->GivePenalty(b, OrqIncident_Penalty, 0, 3000.0f, a, OrqRule_10);
    race.m_Engine->CancelMatchRacePenalties();
    race.m_Engine->FinishBoat(a, 123.0f);
    const std::vector<std::string> expected = {"added a 0",   "added a 1",   "added b 0",
                                               "removed a 0", "removed b 0", "finished a 123"};
    EXPECT_EQ(race.m_Sink.m_Lines, expected);
    ASSERT_EQ(a->m_Incidents.GetCount(), 1u);
    EXPECT_EQ(a->m_Incidents[0]->GetId(), 1);
    EXPECT_EQ(b->m_Incidents.GetCount(), 0u);
}

// The second referee is the current one (its engine was made last): the
// first referee's engine and the measures of its boats still see the first
// race alone (its hull length, its boats, its sink).
TEST_F(OrqRefereeIsolationTest, TwoRefereesDoNotCross)
{
    SRace first(10.0f);
    COrqCompetitor* ahead = first.Add("ahead", 0.0f, 0.0f);
    COrqCompetitor* behind = first.Add("behind", 0.0f, -14.0f);
    SRace second(30.0f);
    // Overlapped with both boats of the first race: in the first race it
    // would overlap them through itself.
    COrqCompetitor* outside = second.Add("outside", 6.0f, -7.0f);
    ASSERT_EQ(COrqReferee::GetCurrent(), second.m_Referee.Get());
    ASSERT_TRUE(COrqISAFRuleEngine::AreOverlappedDirect(outside, ahead));
    ASSERT_TRUE(COrqISAFRuleEngine::AreOverlappedDirect(outside, behind));

    EXPECT_FALSE(COrqISAFRuleEngine::AreOverlapped(behind, ahead));
    EXPECT_EQ(first.m_Engine->GetHullLengthL(), 10.0f);
    EXPECT_EQ(COrqISAFRuleEngine::GetHullLengthL(ahead), 10.0f);
    EXPECT_EQ(COrqISAFRuleEngine::GetHullLengthL(outside), 30.0f);
    EXPECT_EQ(ahead->GetReferee(), first.m_Referee.Get());

    ahead->SetStatus(COrqReferee::Status_Racing);
    behind->SetStatus(COrqReferee::Status_Racing);
    ahead->AddLap();
    COrqISAFRuleEngine::UpdatePositions(first.m_Referee.Get());
    EXPECT_EQ(ahead->m_RacePosition, 1u);
    EXPECT_EQ(behind->m_RacePosition, 2u);
    EXPECT_EQ(outside->m_RacePosition, 0u);

    first.m_Engine->GivePenalty(behind, OrqIncident_Penalty, 0, 1000.0f, ahead, OrqRule_11);
    second.m_Engine->GivePenalty(outside, OrqIncident_Penalty, 0, 1000.0f, outside, OrqRule_11);
    EXPECT_EQ(first.m_Sink.m_Lines, std::vector<std::string>{"added behind 0"});
    EXPECT_EQ(second.m_Sink.m_Lines, std::vector<std::string>{"added outside 0"});
}

// A competitor let go by its referee no longer reaches it; a referee that
// goes lets its boats go.
TEST_F(OrqRefereeIsolationTest, ACompetitorForgetsTheRefereeThatLetItGo)
{
    CMwNodRef<COrqCompetitor> kept;
    {
        SRace race(10.0f);
        kept = race.Add("kept", 0.0f, 0.0f);
        EXPECT_EQ(kept->GetReferee(), race.m_Referee.Get());
    }
    EXPECT_EQ(COrqReferee::GetCurrent(), nullptr);
    EXPECT_EQ(kept->GetReferee(), nullptr);
    EXPECT_EQ(COrqISAFRuleEngine::GetHullLengthL(kept.Get()), 0.0f);
}
