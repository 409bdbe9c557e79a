// The course queries and the course editing of the regatta.
#include "../foundation/LogCapture.h"
#include "RegattaCourseTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Adds nothing to CRegattaFixture; each test works on the fixture's m_Regatta and builds its
// course with BuildCourse.
class RegattaCourseTest : public CRegattaFixture
{
};
} // namespace

TEST_F(RegattaCourseTest, QueriesScanTheCourseInOrder)
{
    // Indices into the course; -1 for none.
    struct SCase
    {
        // The course in BuildCourse's text form, one word per component; it is also streamed into
        // every failed expectation to tell the cases apart.
        const char* m_Course;
        // Expected component indices, -1 for none; in "SL SL SR I EL ER" the second SL (index 1)
        // replaces the first before SR at 2 ends the scan, and the first mark is the In at 3.
        s32 m_StartLeft, m_StartRight, m_FinishLeft, m_FinishRight, m_FirstMark;
        // True only in the first two cases, each with both line ends and a single In; "SL SR I I I
        // EL ER" also has all four ends yet expects false.
        bool m_Match;
    };
    const SCase cases[] = {
        // A later Left replaces an earlier one until Right is found.
        {"SL SL SR I EL ER", 1, 2, 4, 5, 3, true},
        // Once both are found the scan stops.
        {"SR SL SL I EL ER", 1, 0, 4, 5, 3, true},
        {"SL SR I I ER", 0, 1, -1, 4, 2, false},
        {"SL SR I I I EL ER", 0, 1, 5, 6, 2, false},
        {"SL I EL", 0, -1, 2, -1, 1, false},
        {"", -1, -1, -1, -1, -1, false},
    };
    for (const SCase& c : cases)
    {
        // A fresh regatta per case, because BuildCourse appends to m_Regatta and the components of
        // earlier cases would shift every index.
        m_Regatta = new COrqRegatta;
        BuildCourse(c.m_Course);
        COrqCourseComponent* left = nullptr;
        COrqCourseComponent* right = nullptr;
        // The start ends are queried first; left and right are reused for the finish below.
        m_Regatta->GetStartLineEnds(left, right);
        EXPECT_EQ(m_Regatta->GetComponentIndex(left), c.m_StartLeft) << c.m_Course;
        EXPECT_EQ(m_Regatta->GetComponentIndex(right), c.m_StartRight) << c.m_Course;
        // Both outputs must be overwritten: in "SL SR I I ER" left still holds the start end at
        // index 0, yet the finish left is expected to be -1.
        m_Regatta->GetFinishLineEnds(left, right);
        EXPECT_EQ(m_Regatta->GetComponentIndex(left), c.m_FinishLeft) << c.m_Course;
        EXPECT_EQ(m_Regatta->GetComponentIndex(right), c.m_FinishRight) << c.m_Course;
        EXPECT_EQ(m_Regatta->GetComponentIndex(m_Regatta->GetFirstMark()), c.m_FirstMark) << c.m_Course;
        EXPECT_EQ(m_Regatta->IsMatchRace(), c.m_Match) << c.m_Course;
    }
}

TEST_F(RegattaCourseTest, NextMarkOnlyWhenAMarkFollows)
{
    // Indices 0 to 6; the colon in I:L and I:R is ignored by BuildCourse, which only looks at the
    // first letter and for an R.
    const auto course = BuildCourse("SL SR I:L I:R EL ER I");
    EXPECT_EQ(m_Regatta->GetNextMark(course[2]), course[3]);
    EXPECT_EQ(m_Regatta->GetNextMark(course[3]), nullptr); // an End follows
    EXPECT_EQ(m_Regatta->GetNextMark(course[6]), nullptr); // the last one
    // Asked from a Start end, the following In is still returned: only the component after the one
    // asked about decides.
    EXPECT_EQ(m_Regatta->GetNextMark(course[1]), course[2]);
    EXPECT_EQ(m_Regatta->GetNextMark(nullptr), nullptr);
    // Never added to the regatta, so both queries treat it as absent instead of failing.
    COrqCourseComponent stranger;
    EXPECT_EQ(m_Regatta->GetNextMark(&stranger), nullptr);
    EXPECT_EQ(m_Regatta->GetComponentIndex(&stranger), -1);
}

TEST_F(RegattaCourseTest, CourseMobilsAreFoundAddedAttachedAndRemoved)
{
    CMwNodRef<CSceneMobil> buoy(new CSceneMobil);
    CMwNodRef<CSceneMobil> boat(new CSceneMobil);
    // The first call adds an entry yet answers null; the second call below answers that entry and
    // the count stays 1, so a mobil is never entered twice.
    EXPECT_EQ(m_Regatta->FindOrAddCourseMobil(buoy.Get()), nullptr); // added: null answered
    CGameMobil* entry = m_Regatta->FindCourseMobil(buoy.Get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetMobil(), buoy.Get());
    EXPECT_EQ(m_Regatta->FindOrAddCourseMobil(buoy.Get()), entry);
    EXPECT_EQ(m_Regatta->GetCourseMobilCount(), 1u);
    EXPECT_EQ(m_Regatta->FindCourseMobil(boat.Get()), nullptr);

    const auto course = BuildCourse("I I I");
    // Attaching the same buoy to two components shares one entry; the boat has no entry yet, so
    // its attach answers 0 and course[1] stays empty.
    EXPECT_EQ(m_Regatta->AttachCourseMobil(buoy.Get(), course[0]), 1u);
    EXPECT_EQ(m_Regatta->AttachCourseMobil(buoy.Get(), course[2]), 1u);
    EXPECT_EQ(m_Regatta->AttachCourseMobil(boat.Get(), course[1]), 0u);
    EXPECT_EQ(course[0]->GetGameMobil(), entry);
    EXPECT_EQ(course[1]->GetGameMobil(), nullptr);

    // Removing the entry clears it from every component holding it.
    m_Regatta->FindOrAddCourseMobil(boat.Get());
    CMwNodRef<CGameMobil> held(entry);
    // Index 0 is the buoy, added first, so the boat's entry moves down to index 0.
    m_Regatta->RemoveCourseMobil(0);
    EXPECT_EQ(course[0]->GetGameMobil(), nullptr);
    EXPECT_EQ(course[2]->GetGameMobil(), nullptr);
    EXPECT_EQ(held->GetRefCount(), 1u);
    ASSERT_EQ(m_Regatta->GetCourseMobilCount(), 1u);
    EXPECT_EQ(m_Regatta->GetCourseMobil(0)->GetMobil(), boat.Get());
    m_Regatta->RemoveCourseMobil(5); // beyond the buffer: nothing
    EXPECT_EQ(m_Regatta->GetCourseMobilCount(), 1u);
}

TEST_F(RegattaCourseTest, ComponentsAndStartLocationsKeepTheirOrderWhenOneGoes)
{
    const auto course = BuildCourse("SL SR I EL ER");
    // The extra reference lets the count be read after removal, as with the course mobil above.
    CMwNodRef<COrqCourseComponent> removed(course[1]);
    m_Regatta->RemoveCourseComponent(1);
    EXPECT_EQ(removed->GetRefCount(), 1u);
    ASSERT_EQ(m_Regatta->GetCourseComponentCount(), 4u);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m_Regatta->GetCourseComponent(i), course[i < 1 ? i : i + 1]) << i;

    CGameMobil* first = m_Regatta->AddStartLocation();
    CGameMobil* second = m_Regatta->AddStartLocation();
    CGameMobil* third = m_Regatta->AddStartLocation();
    m_Regatta->RemoveStartLocation(1);
    EXPECT_EQ(m_Regatta->GetStartLocation(0), first);
    EXPECT_EQ(m_Regatta->GetStartLocation(1), third);
    // Only two locations remain, so index 2 is past the end and answers null.
    EXPECT_EQ(m_Regatta->GetStartLocation(2), nullptr);
    (void)second;
}

TEST_F(RegattaCourseTest, PositionOfAComponentWithoutAMobilIsTheOriginLoggedOnce)
{
    // The mobils are saved at SceneAt(x, 0, z), so (3, -4) comes back as a 2D position whose y is
    // the scene z, -4.
    const auto course = BuildCourse("SL SR", true, {{3.f, -4.f}, {5.f, 6.f}});
    const GmVec2 at = course[0]->GetPosition2D();
    EXPECT_EQ(at.x, 3.f);
    EXPECT_EQ(at.y, -4.f);

    // Never attached to a mobil, so GetPosition2D has nothing to read.
    COrqCourseComponent bare;
    // Opened after the course above so that only the bare component's lines are captured.
    CLogCapture log;
    for (u32 i = 0; i < 3; ++i)
    {
        const GmVec2 none = bare.GetPosition2D();
        EXPECT_EQ(none.x, 0.f);
        EXPECT_EQ(none.y, 0.f);
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("without a mobil"), std::string::npos);
    // The first and last occurrences coincide, so three calls log the message exactly once.
    EXPECT_EQ(text.find("without a mobil"), text.rfind("without a mobil"));
}
