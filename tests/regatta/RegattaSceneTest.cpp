// The regatta bound to a scene: sea, wind and current found and handed to
// the scene's mobils, course mobils placed, a site scene merged in, and the
// start and finish line quads riding the sea.
#include "anim/MotionPlayer.h"
#include "anim/Motions.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/func/MotionTrackMobilPitchin.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/SceneLight.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSoundSource.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"

#include "../foundation/LogCapture.h"
#include "RegattaCourseTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Adds the sea, wind and current the scene tests need and lookups into the line mobil that
// BuildLineMobil makes.
class RegattaSceneTest : public CRegattaFixture
{
protected:
    // A sea, a wind and a current in the fixture's sector.
    void AddSeaAndFields()
    {
        // Height 2 + 0.1 x, so a line vertex at x 10 rides at 3 and one at x -1 at 1.9.
        m_Sea = MakePlaneSea(2.f, 0.1f);
        m_Sector->AddMobil(m_Sea.Get(), GmIso4Identity);
        // Marked as a current; the wind below keeps the default type, which SetScene takes as the
        // wind.
        m_Current = new CSceneToyMeteo;
        m_Current->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
        m_Sector->AddMobil(m_Current.Get(), GmIso4Identity);
        m_Wind = new CSceneToyMeteo;
        m_Sector->AddMobil(m_Wind.Get(), GmIso4Identity);
    }

    // Finds the tree named "Start" or "End" in the line mobil's solid and reads its visual as
    // quads; null when no such tree exists, and the line mobil must already be built.
    CPlugVisualQuads* LineQuads(const char* name) const
    {
        CSceneMobil* line = m_Regatta->GetLineMobil();
        CPlugTree* tree = line->GetItem()->GetSolid()->FindTreeById(MwId::CreateFromName(name));
        return tree ? static_cast<CPlugVisualQuads*>(tree->GetVisual()) : nullptr;
    }
    CPlugTree* LineTree(const char* name) const
    {
        return m_Regatta->GetLineMobil()->GetItem()->GetSolid()->FindTreeById(MwId::CreateFromName(name));
    }

    CMwNodRef<CSceneToySea> m_Sea;
    CMwNodRef<CSceneToyMeteo> m_Wind;
    CMwNodRef<CSceneToyMeteo> m_Current;
};

// Height of vertex i, the value UpdateLineQuads sets from the sea.
f32 Y(const CPlugVisualQuads* quads, u32 i)
{
    return quads->GetVertices()[i].m_Position.y;
}
} // namespace

TEST_F(RegattaSceneTest, SetSceneBindsTheScenesMobilsAndPlacesTheCourse)
{
    AddSeaAndFields();
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    m_Sector->AddMobil(boat.Get(), GmIso4Identity);
    // A floating prop whose motion list holds a player with a pitching track.
    CMwNodRef<CSceneMobil> prop(new CSceneMobil);
    CMwNodRef<CMotions> motions(new CMotions);
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    auto* track = new CMotionTrackMobilPitchin;
    player->AddTrack(track);
    motions->AddMotion(player.Get());
    // The motion list is added rather than the player itself, so SetScene has to look through it
    // to reach the pitching track.
    prop->AddMotion(motions.Get(), false);
    m_Sector->AddMobil(prop.Get(), GmIso4Identity);
    // A track that has its sea keeps it.
    CMwNodRef<CSceneMobil> anchored(new CSceneMobil);
    CMwNodRef<CMotionPlayer> anchoredPlayer(new CMotionPlayer);
    auto* anchoredTrack = new CMotionTrackMobilPitchin;
    CMwNodRef<CSceneToySea> otherSea(new CSceneToySea);
    anchoredTrack->SetSea(otherSea.Get());
    anchoredPlayer->AddTrack(anchoredTrack);
    anchored->AddMotion(anchoredPlayer.Get(), false);
    m_Sector->AddMobil(anchored.Get(), GmIso4Identity);

    const auto course = BuildCourse("SL SR I", true, {{-20.f, 0.f}, {20.f, 0.f}, {0.f, 100.f}});
    CMwNodRef<CSceneMobil> indicator(new CSceneMobil);
    m_Regatta->SetLeftPassingIndicator(indicator.Get());

    // Finds the sea, wind and current in the sector, gives the sea its wind, and hands all three
    // to the boat and the sea to the track that has none.
    m_Regatta->SetScene(m_Scene.Get());
    EXPECT_EQ(m_Regatta->GetSea(), m_Sea.Get());
    EXPECT_EQ(m_Regatta->GetWind(), m_Wind.Get());
    EXPECT_EQ(m_Regatta->GetCurrentField(), m_Current.Get());
    EXPECT_EQ(m_Sea->GetMeteo(), m_Wind.Get());
    EXPECT_EQ(boat->GetSea(), m_Sea.Get());
    EXPECT_EQ(boat->GetVent(), m_Wind.Get());
    EXPECT_EQ(boat->GetCourant(), m_Current.Get());
    EXPECT_EQ(track->GetSea(), m_Sea.Get());
    EXPECT_EQ(anchoredTrack->GetSea(), otherSea.Get());
    // The fixture's reference plus the regatta's; binding the same scene again keeps 2, and
    // unbinding brings it back to 1.
    EXPECT_EQ(m_Scene->GetRefCount(), 2u);

    // Course mobils are in the sector at their saved places, and bound.
    CSceneMobil* mark = course[2]->GetGameMobil()->GetMobil();
    EXPECT_EQ(mark->GetSector(), m_Sector);
    EXPECT_EQ(mark->GetLocation()->m_Trans, (GmVec3{0.f, 0.f, 100.f}));
    EXPECT_EQ(indicator->GetSector(), m_Sector);

    // The same scene again changes nothing; none unbinds.
    m_Regatta->SetScene(m_Scene.Get());
    EXPECT_EQ(m_Scene->GetRefCount(), 2u);
    m_Regatta->SetScene(nullptr);
    EXPECT_EQ(m_Regatta->GetSea(), nullptr);
    EXPECT_EQ(m_Regatta->GetWind(), nullptr);
    // Unbinding takes the course mobils and the indicator out of the scene as well as forgetting
    // the fields.
    EXPECT_EQ(mark->GetSector(), nullptr);
    EXPECT_FALSE(m_Scene->HasMobil(mark));
    EXPECT_FALSE(m_Scene->HasMobil(indicator.Get()));
    EXPECT_EQ(m_Scene->GetRefCount(), 1u);
}

TEST_F(RegattaSceneTest, WithoutAFieldOrSeaTheBoatsGetNone)
{
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    m_Sector->AddMobil(boat.Get(), GmIso4Identity);
    CMwNodRef<CSceneToyMeteo> current(new CSceneToyMeteo);
    current->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
    m_Sector->AddMobil(current.Get(), GmIso4Identity);
    // With only a current in the sector, the boat gets that current while its sea and wind stay
    // null.
    m_Regatta->SetScene(m_Scene.Get());
    EXPECT_EQ(boat->GetSea(), nullptr);
    EXPECT_EQ(boat->GetVent(), nullptr);
    EXPECT_EQ(boat->GetCourant(), current.Get());
}

TEST_F(RegattaSceneTest, GetSceneMakesOneWithOneSector)
{
    // The regatta has no scene yet, so GetScene makes one; a count of 1 means the regatta alone
    // holds it, and the second call answers the same scene.
    CScene3d* scene = m_Regatta->GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetSectorCount(), 1u);
    EXPECT_EQ(m_Regatta->GetScene(), scene);
    EXPECT_EQ(scene->GetRefCount(), 1u);
}

TEST_F(RegattaSceneTest, SceneWithoutASectorPlacesNothing)
{
    // Course mobils at the default places (0, 0), (10, 0) and (20, 0); the empty scene has no
    // sector, so none is placed, no line mobil is made and "no sector" is logged.
    BuildCourse("SL SR I", true);
    CMwNodRef<CSceneMobil> indicator(new CSceneMobil);
    m_Regatta->SetRightPassingIndicator(indicator.Get());
    CMwNodRef<CScene3d> empty(new CScene3d);
    CLogCapture log;
    m_Regatta->SetScene(empty.Get());
    EXPECT_EQ(m_Regatta->GetCourseMobil(0)->GetMobil()->GetSector(), nullptr);
    EXPECT_EQ(indicator->GetSector(), nullptr);
    m_Regatta->BuildLineMobil(empty.Get());
    EXPECT_EQ(m_Regatta->GetLineMobil(), nullptr);
    EXPECT_NE(log.Text().find("no sector"), std::string::npos);
}

TEST_F(RegattaSceneTest, MergeMovesTheSitesMobilsLightsSoundsAndFog)
{
    // Bound first so the merge has a sector of the regatta's scene to move into.
    m_Regatta->SetScene(m_Scene.Get());
    CMwNodRef<CScene3d> site(new CScene3d);
    CSceneSector* siteSector = site->AddNewSector(); // with an ambient light
    siteSector->GetZone()->m_FogRGB = {0.2f, 0.3f, 0.4f};
    siteSector->GetZone()->m_FogLinearEnd = 900.f;
    site->m_CameraClearColor = {0.5f, 0.6f, 0.7f};

    CMwNodRef<CSceneMobil> island(new CSceneMobil);
    // Placed at (5, 0, 7); the merge keeps this location in the regatta's sector.
    siteSector->AddMobil(island.Get(), SceneAt(5.f, 0.f, 7.f));
    CMwNodRef<CSceneMobil> flag(new CSceneMobil); // carried by the island
    // Carried by the island rather than added to the sector, yet it ends up in the regatta's scene
    // too.
    island->AttachObject(flag.Get());
    CMwNodRef<CSceneLight> sun(new CSceneLight);
    sun->CreateDirectional({1.f, 1.f, 1.f});
    siteSector->AddObject(sun.Get(), SceneAt(0.f, 50.f, 0.f));
    CMwNodRef<CSceneLight> spot(new CSceneLight);
    spot->CreatePoint({1.f, 0.f, 0.f});
    siteSector->AddObject(spot.Get(), SceneAt(1.f, 2.f, 3.f));
    CMwNodRef<CSceneSoundSource> surf(new CSceneSoundSource);
    siteSector->AddObject(surf.Get(), SceneAt(9.f, 0.f, 9.f));
    // The ambient light made by AddNewSector, first in the site's lights.
    CSceneLight* siteAmbient = static_cast<CSceneLight*>(site->GetLights()[0]);

    m_Regatta->MergeSiteScene(site.Get());
    EXPECT_EQ(island->GetSector(), m_Sector);
    EXPECT_EQ(island->GetLocation()->m_Trans, (GmVec3{5.f, 0.f, 7.f}));
    EXPECT_EQ(flag->GetScene(), m_Scene.Get());
    EXPECT_FALSE(site->HasMobil(island.Get()));
    EXPECT_EQ(sun->GetScene(), m_Scene.Get());
    EXPECT_EQ(spot->GetScene(), site.Get()); // other kinds stay
    EXPECT_EQ(surf->GetScene(), m_Scene.Get());
    // The regatta's scene has no ambient light: the site's stays.
    EXPECT_EQ(siteAmbient->GetScene(), site.Get());
    // The site's fog and camera clear colour replace the regatta's.
    EXPECT_EQ(m_Sector->GetZone()->m_FogRGB, (GmVec3{0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(m_Sector->GetZone()->m_FogLinearEnd, 900.f);
    EXPECT_EQ(m_Scene->m_CameraClearColor, (GmVec3{0.5f, 0.6f, 0.7f}));
}

TEST_F(RegattaSceneTest, MergeReplacesTheFirstAmbientLightAndNeedsOneSectorEach)
{
    CMwNodRef<CScene3d> own(new CScene3d);
    own->AddNewSector();
    CSceneLight* ownAmbient = static_cast<CSceneLight*>(own->GetLights()[0]);
    // Keeps the own ambient alive after the merge takes it out, so its scene can still be read.
    CMwNodRef<CSceneLight> keepOwn(ownAmbient);
    m_Regatta->SetScene(own.Get());

    CMwNodRef<CScene3d> twoSectors(new CScene3d);
    twoSectors->AddNewSector();
    twoSectors->AddNewSector();
    CMwNodRef<CSceneMobil> rock(new CSceneMobil);
    twoSectors->GetSector(0)->AddMobil(rock.Get(), GmIso4Identity);
    // The site has two sectors, so nothing moves and the rock stays where it was.
    m_Regatta->MergeSiteScene(twoSectors.Get());
    EXPECT_EQ(rock->GetScene(), twoSectors.Get());

    CMwNodRef<CScene3d> site(new CScene3d);
    site->AddNewSector();
    CSceneLight* siteAmbient = static_cast<CSceneLight*>(site->GetLights()[0]);
    // Both scenes have one sector: the site's ambient takes the place of the own ambient, and the
    // count of lights stays 1.
    m_Regatta->MergeSiteScene(site.Get());
    EXPECT_EQ(siteAmbient->GetScene(), own.Get());
    EXPECT_EQ(ownAmbient->GetScene(), nullptr);
    EXPECT_EQ(own->GetLights().GetCount(), 1u);
}

TEST_F(RegattaSceneTest, LineQuadsSpanTheLinesAndRideTheSea)
{
    AddSeaAndFields();
    // Start ends at x 0 and 10 on z 0, the mark at (5, 50), and finish ends on x 0 at z 100 and
    // 110.
    BuildCourse("SL SR I EL ER", true, {{0.f, 0.f}, {10.f, 0.f}, {5.f, 50.f}, {0.f, 100.f}, {0.f, 110.f}});
    m_Regatta->SetScene(m_Scene.Get());
    m_Regatta->BuildLineMobil(m_Scene.Get());
    ASSERT_NE(m_Regatta->GetLineMobil(), nullptr);
    CSceneMobil* line = m_Regatta->GetLineMobil();
    EXPECT_EQ(line->GetSector(), m_Sector);
    EXPECT_TRUE(line->IsVisible());
    m_Regatta->BuildLineMobil(m_Scene.Get()); // once only
    EXPECT_EQ(m_Regatta->GetLineMobil(), line);

    // Start: A = (0, 0, 0), B = (10, 0, 0): normal (0, 0, -1).
    CPlugVisualQuads* start = LineQuads("Start");
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->GetVertexCount(), 4u);
    // Vertex order A - n, B - n, A + n, B + n with a unit normal n; the expected values fit n =
    // (dz, 0, -dx) / |AB|, so A to B along (10, 0, 0) gives n = (0, 0, -1).
    const GmVec3 expected[4] = {{0.f, 0.f, 1.f}, {10.f, 0.f, 1.f}, {0.f, 0.f, -1.f}, {10.f, 0.f, -1.f}};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(start->GetVertices()[i].m_Position, expected[i]) << i;
    // End: A = (0, 0, 100), B = (0, 0, 110): normal (1, 0, 0).
    CPlugVisualQuads* end = LineQuads("End");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetVertices()[0].m_Position, (GmVec3{-1.f, 0.f, 100.f}));
    EXPECT_EQ(end->GetVertices()[3].m_Position, (GmVec3{1.f, 0.f, 110.f}));

    // Each update puts every vertex on the sea: height 2 + 0.1 x.
    m_Regatta->UpdateLineQuads();
    EXPECT_FLOAT_EQ(Y(start, 0), 2.f);
    EXPECT_FLOAT_EQ(Y(start, 3), 3.f);
    EXPECT_FLOAT_EQ(Y(end, 0), 1.9f);
    EXPECT_FLOAT_EQ(Y(end, 3), 2.1f);

    // A shader set after the first frame shows at once.
    CPlugShader* first = LineTree("Start")->GetShader();
    ASSERT_NE(first, nullptr);
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    m_Regatta->SetStartLineShader(shader.Get());
    EXPECT_EQ(LineTree("Start")->GetShader(), shader.Get());
    EXPECT_NE(LineTree("End")->GetShader(), shader.Get());

    // Unbinding forgets the line mobil.
    m_Regatta->SetScene(nullptr);
    EXPECT_EQ(m_Regatta->GetLineMobil(), nullptr);
}

TEST_F(RegattaSceneTest, LineQuadsNeedTwoStartEndsAndTheirMobils)
{
    struct SCase
    {
        const char* m_Course;
        bool m_Mobils;
        const char* m_Log; // expected line, or none
    };
    // A missing right start end is not logged; start ends without mobils give exactly one line,
    // and in both cases the line mobil is still made with start vertex 3 at the origin.
    const SCase cases[] = {
        {"SL I EL ER", true, nullptr},
        {"SL SR I EL ER", false, "Not all the start components have a mobil\r\n"},
    };
    for (const SCase& c : cases)
    {
        m_Regatta = new COrqRegatta;
        BuildCourse(c.m_Course, c.m_Mobils);
        CLogCapture log;
        m_Regatta->BuildLineMobil(m_Scene.Get());
        ASSERT_NE(m_Regatta->GetLineMobil(), nullptr) << c.m_Course;
        EXPECT_EQ(LineQuads("Start")->GetVertices()[3].m_Position, (GmVec3{0.f, 0.f, 0.f})) << c.m_Course;
        if (c.m_Log)
            EXPECT_EQ(log.Text(), c.m_Log) << c.m_Course;
        else
            EXPECT_EQ(log.Text(), "") << c.m_Course;
        // Destroyed before the next case replaces the regatta, so each case builds its own line
        // mobil.
        m_Regatta->DestroyLineMobil();
    }

    // An end without a mobil: no quads at all, one log line.
    m_Regatta = new COrqRegatta;
    // Course mobils at x 0, 10, 20 and 30; course[3] is the right finish end.
    const auto course = BuildCourse("SL SR EL ER", true);
    course[3]->SetGameMobil(nullptr);
    CLogCapture log;
    m_Regatta->BuildLineMobil(m_Scene.Get());
    EXPECT_EQ(log.Text(), "Not all the end components have a mobil\r\n");
    // Start vertex 3 stays at the origin although both start ends have mobils: a finish end
    // without one stops all the quads from being placed.
    EXPECT_EQ(LineQuads("Start")->GetVertices()[3].m_Position, (GmVec3{0.f, 0.f, 0.f}));
    m_Regatta->DestroyLineMobil();
}

// The bow-spray toys linked to a boat get the sea (once the toy's class is
// part of the engine).
#if __has_include("scene/boat/SceneToyStem.h")
#include "scene/boat/SceneToyStem.h"

TEST_F(RegattaSceneTest, BowSpraysLinkedToAMobilGetTheSea)
{
    CMwNodRef<CSceneToySea> sea = MakePlaneSea(0.f, 0.f);
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    m_Sector->AddMobil(boat.Get(), GmIso4Identity);
    CMwNodRef<CSceneToyStem> stem(new CSceneToyStem);
    boat->AttachObject(stem.Get());
    // Called on the class, with no regatta scene; the wind and current are passed as null, yet the
    // stem attached to the boat gets the sea as well as the boat.
    COrqRegatta::BindMobil(boat.Get(), sea.Get(), nullptr, nullptr);
    EXPECT_EQ(stem->GetSea(), sea.Get());
    EXPECT_EQ(boat->GetSea(), sea.Get());
}
#endif
