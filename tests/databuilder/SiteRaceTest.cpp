// A race at each of the four sites beside Cowes starts from the built data:
// the game's own start loads that site's regatta and gives its sea that
// site's swell table, and the boats sail from there.
#include "BuiltRace.h"
#include "SiteTable.h"

#include "foundation/LogCapture.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The path of the file a loaded node came from ("" without one).
std::string SiteRaceFilePath(const CMwNod* nod)
{
    if (nod == nullptr || nod->GetFid() == nullptr)
        return "";
    const CFastString path = CSystemNodArchive::GetFullName(nod->GetFid());
    return path.GetText() ? path.GetText() : "";
}
} // namespace

class SiteRaceTest : public CBuiltRaceFixture, public testing::WithParamInterface<u32>
{
};

TEST_P(SiteRaceTest, RaceStartsOnTheSitesCourseAndSwells)
{
    const u32 site = GetParam();
    CLogCapture log;
    ASSERT_TRUE(StartRace(3, site)) << log.Text();
    const COrqRegatta* regatta = m_Game->GetRaceRegatta();
    ASSERT_NE(regatta, nullptr);
    EXPECT_NE(SiteRaceFilePath(regatta).find(CSalvorin::GetSiteRegattaFolder(site)), std::string::npos)
        << SiteRaceFilePath(regatta);
    ASSERT_NE(regatta->GetSea(), nullptr);
    const CSceneToySeaHouleTable* swells = regatta->GetSea()->GetHouleTable();
    EXPECT_NE(SiteRaceFilePath(swells).find(CSalvorin::GetSiteSwellFolder(site)), std::string::npos)
        << SiteRaceFilePath(swells);

    // The boats sail on it: the local boat, sailed by a helmsman, moves off
    // its start place within half a minute.
    SailLocalBoat();
    const GmVec3 start = LocalBoat()->GetLocation()->m_Trans;
    f32 farthest = 0.f;
    for (u32 i = 0; i < 600; ++i)
    {
        RaceFrame();
        const GmVec3 now = LocalBoat()->GetLocation()->m_Trans;
        farthest = std::max(farthest, std::hypot(now.x - start.x, now.z - start.z));
    }
    EXPECT_GT(farthest, 5.f);
    EXPECT_EQ(log.Text().find("Race not started"), std::string::npos) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Sites, SiteRaceTest, testing::Range(1u, SiteCount),
                         [](const testing::TestParamInfo<u32>& info)
                         { return std::string(s_SiteNames[info.param]); });
