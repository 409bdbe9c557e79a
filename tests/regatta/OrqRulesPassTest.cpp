// The rules pass of COrqISAFRuleEngine: what it remembers between BeginPass
// and EndPass must answer exactly as the measures taken afresh, for every
// ordered pair, and a new pass must not answer from the last one.
#include "regatta/OrqISAFRuleEngine.h"

#include "geometry/GmMath.h"
#include "regatta/OrqFixtureBoatSource.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRuleTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using E = COrqISAFRuleEngine;

namespace
{
// The measures of one ordered pair, taken afresh outside a pass.
struct SFresh
{
    f32 m_Distance;
    bool m_ClearAstern;
    bool m_Overlapped;
};

SFresh Fresh(const COrqCompetitor* a, const COrqCompetitor* b)
{
    return {E::HullDistance(a, b), E::MeasureClearAstern(a, b), E::MeasureOverlapped(a, b)};
}
} // namespace

class OrqRulesPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Referee = new COrqReferee;
        m_Referee->m_HullLength = 10.0f;
        m_Referee->m_HullBeam = 3.0f;
        m_Engine = new COrqISAFRuleEngine(m_Referee.Get());
        // Abreast and overlapped, one clear astern, one crossing on the
        // other tack, a catamaran, one touching, one far away.
        const f32 h = 0.3f;
        Add({RuleFramePoint(h, 0.0f, 0.0f), h, 5.0f});
        Add({RuleFramePoint(h, 6.0f, 2.0f), h, 5.2f});
        Add({RuleFramePoint(h, 1.0f, -14.0f), h, 6.0f});
        Add({RuleFramePoint(h, -12.0f, 18.0f), h - 1.2f, 4.0f});
        SRuleBoat cat{RuleFramePoint(h, 14.0f, -3.0f), h - 0.2f, 7.0f};
        cat.m_Type = COrqBoatSource::BoatType_Catamaran;
        Add(cat);
        Add({RuleFramePoint(h, 3.0f, 0.5f), h, 5.0f});
        Add({GmVec2{400.0f, -250.0f}, 2.5f, 3.0f});
    }
    void TearDown() override { E::EndPass(); }

    void Add(const SRuleBoat& row)
    {
        m_Boats.push_back(MakeRuleBoat(row));
        m_Referee->AddCompetitorRecord(m_Boats.back().Get());
    }
    void Begin() { E::BeginPass(m_Boats.data(), static_cast<u32>(m_Boats.size())); }
    std::vector<std::vector<SFresh>> FreshTable() const
    {
        std::vector<std::vector<SFresh>> table(m_Boats.size());
        for (size_t i = 0; i < m_Boats.size(); ++i)
            for (size_t j = 0; j < m_Boats.size(); ++j)
                table[i].push_back(i == j ? SFresh{} : Fresh(m_Boats[i].Get(), m_Boats[j].Get()));
        return table;
    }
    // Every pass answer equals the fresh one, asked twice (the second from
    // what the pass remembers) and in both orders.
    void ExpectPassMatches(const std::vector<std::vector<SFresh>>& fresh, const std::vector<bool>& port,
                           const std::vector<bool>& upwind) const
    {
        const f32 limits[] = {0.5f, 10.0f, 20.0f, 50.0f};
        for (int round = 0; round < 2; ++round)
        {
            for (size_t i = 0; i < m_Boats.size(); ++i)
            {
                const COrqCompetitor* a = m_Boats[i].Get();
                EXPECT_EQ(E::IsPortTack(a), port[i]) << i;
                EXPECT_EQ(E::IsSailingUpwind(a), upwind[i]) << i;
                EXPECT_EQ(E::IsMultihull(a), i == 4) << i;
                for (size_t j = 0; j < m_Boats.size(); ++j)
                {
                    if (i == j)
                        continue;
                    const COrqCompetitor* b = m_Boats[j].Get();
                    const SFresh& f = fresh[i][j];
                    EXPECT_EQ(E::HullDistance(a, b), f.m_Distance) << i << "," << j;
                    EXPECT_EQ(E::IsClearAstern(a, b), f.m_ClearAstern) << i << "," << j;
                    EXPECT_EQ(E::AreOverlapped(a, b), f.m_Overlapped) << i << "," << j;
                    for (f32 limit : limits)
                        EXPECT_EQ(E::IsHullDistanceBelow(a, b, limit), f.m_Distance < limit)
                            << i << "," << j << " below " << limit;
                }
            }
        }
    }

    CMwNodRef<COrqReferee> m_Referee;
    CMwNodRef<COrqISAFRuleEngine> m_Engine;
    std::vector<CMwNodRef<COrqCompetitor>> m_Boats;
};

TEST_F(OrqRulesPassTest, PassAnswersAsFreshMeasuresAndNextPassSeesTheBoatsMove)
{
    std::vector<bool> port, upwind;
    for (const auto& boat : m_Boats)
    {
        port.push_back(E::IsPortTack(boat.Get()));
        upwind.push_back(E::IsSailingUpwind(boat.Get()));
    }
    const auto before = FreshTable();
    // The fixture spans the cases: hulls touching, near, far, clear astern.
    EXPECT_LT(before[0][5].m_Distance, 0.5f);
    EXPECT_GT(before[0][6].m_Distance, 50.0f);
    EXPECT_TRUE(before[2][0].m_ClearAstern);
    Begin();
    ExpectPassMatches(before, port, upwind);
    E::EndPass();

    // Between passes the first boat turns onto the other tack and moves
    // alongside the far boat; the far boat's wind veers.
    PlaceRuleBoat(*m_Boats[0], GmVec2{395.0f, -250.0f}, -1.0f);
    static_cast<COrqFixtureBoatSource*>(m_Boats[6]->GetBoatSource())->m_WindDirection = 2.5f;
    port.clear();
    upwind.clear();
    for (const auto& boat : m_Boats)
    {
        port.push_back(E::IsPortTack(boat.Get()));
        upwind.push_back(E::IsSailingUpwind(boat.Get()));
    }
    const auto after = FreshTable();
    ASSERT_NE(after[0][6].m_Distance, before[0][6].m_Distance);
    Begin();
    ExpectPassMatches(after, port, upwind);
}

TEST_F(OrqRulesPassTest, BoatOutsideThePassIsMeasuredAfresh)
{
    Begin();
    const COrqCompetitor* a = m_Boats[0].Get();
    const f32 remembered = E::HullDistance(a, m_Boats[1].Get());
    // A boat not in the pass, even one given a stale slot number.
    CMwNodRef<COrqCompetitor> outsider = MakeRuleBoat({GmVec2{0.0f, 30.0f}, 0.0f, 5.0f});
    outsider->m_PassSlot = 1;
    const f32 expected = E::HullDistance(a, outsider.Get());
    E::EndPass();
    EXPECT_EQ(E::HullDistance(a, outsider.Get()), expected);
    EXPECT_NE(expected, remembered);
}

TEST_F(OrqRulesPassTest, ObligationLookupsFindListedAndAddedObligations)
{
    COrqCompetitor* a = m_Boats[0].Get();
    COrqCompetitor* b = m_Boats[1].Get();
    COrqCompetitor* c = m_Boats[2].Get();
    // Put on the list directly, before the pass opens.
    a->m_KeepClear.Add(CMwNodRef<COrqInfringement>(new COrqInfringement(OrqRule_10, b, 0.0f)));
    // Naming a boat that is not in the pass.
    CMwNodRef<COrqCompetitor> outsider = MakeRuleBoat({GmVec2{0.0f, 30.0f}, 0.0f, 5.0f});
    a->m_Restrictions.Add(
        CMwNodRef<COrqInfringement>(new COrqInfringement(OrqRule_15, outsider.Get(), 0.0f)));
    Begin();
    EXPECT_NE(a->FindPairRecord(b), nullptr);
    EXPECT_EQ(a->FindPairRecord(c), nullptr);
    EXPECT_NE(a->FindRestriction(outsider.Get()), nullptr);
    EXPECT_EQ(a->FindRestriction(b), nullptr);
    // Added during the pass.
    a->AddRestriction(c, OrqRule_16_1);
    a->AddKeepClear(c, OrqRule_11);
    ASSERT_NE(a->FindRestriction(c), nullptr);
    EXPECT_EQ(a->FindRestriction(c)->GetRule(), OrqRule_16_1);
    EXPECT_EQ(a->FindPairRecord(c)->GetRule(), OrqRule_11);
    CFastBuffer<COrqInfringement*> found;
    EXPECT_TRUE(a->CollectKeepClear(found, 0, c));
    EXPECT_EQ(found.GetCount(), 1u);
    found.Clear();
    EXPECT_FALSE(b->CollectRestrictions(found, 0, a));
}

TEST_F(OrqRulesPassTest, RelationRecordsFoundThroughHintsAcrossPasses)
{
    COrqCompetitor* a = m_Boats[0].Get();
    // Records for three boats, the middle one found first in the pass.
    for (size_t j : {3u, 1u, 2u})
        COrqCompetitor::NewRecord(a->m_Relations)->m_Other = m_Boats[j].Get();
    for (int pass = 0; pass < 2; ++pass)
    {
        Begin();
        for (size_t j = 1; j < m_Boats.size(); ++j)
            EXPECT_EQ(E::FindRelation(a, m_Boats[j].Get()),
                      COrqCompetitor::FindRecord(m_Boats[j].Get(), a->m_Relations))
                << pass << "," << j;
        // Made in the pass: found at once and in the next pass.
        COrqPairRecord* made = E::FindOrMakeRelation(a, m_Boats[5].Get());
        EXPECT_EQ(E::FindRelation(a, m_Boats[5].Get()), made);
        E::EndPass();
    }
    EXPECT_EQ(a->m_Relations.GetCount(), 4u) << "one record a boat";
}
