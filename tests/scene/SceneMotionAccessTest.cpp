// The motions' scene access: each operation on a mobil, a camera, a path, a
// light and a node of another kind; the scene searched by id; the engine
// installing it; the motion builder's refusal of a path without id.
#include "scene/SceneMotionAccess.h"
#include "anim/FuncKeysPath.h"
#include "anim/MotionPlayer.h"
#include "audio/AudioTestSound.h"
#include "audio/PlugSound.h"
#include "foundation/LogCapture.h"
#include "light/GxLightAmbient.h"
#include "scene/SceneEngine.h"
#include "scene/SceneLight.h"
#include "scene/ScenePath.h"
#include "scene/boat/SceneToySea.h"

#include "SceneLinkTestUtil.h"

#include <numbers>

namespace
{
class SceneMotionAccessTest : public CSceneLinkFixture
{
protected:
    CMotionSceneAccess& Access() { return *GetMotionSceneAccess(); }
};

// A path of one straight segment of span 4 along +x, in the sector.
CMwNodRef<CScenePath> StraightPath(CSceneSector* sector)
{
    CMwNodRef<CFuncKeysPath> segment(new CFuncKeysPath);
    segment->SetDrawMode(CFuncKeysPath::Line);
    const GmQuat identity = {1.f, 0.f, 0.f, 0.f};
    segment->InsertKey(0.f, {0.f, 0.f, 0.f}, identity, {0.f, 0.f, 0.f});
    segment->InsertKey(4.f, {4.f, 0.f, 0.f}, identity, {0.f, 0.f, 0.f});
    CMwNodRef<CScenePath> path(new CScenePath);
    path->AddSegment(segment.Get(), sector);
    return path;
}
} // namespace

TEST_F(SceneMotionAccessTest, SceneObjectOperations)
{
    ASSERT_NE(GetMotionSceneAccess(), nullptr) << "the fixture installs it";
    CSceneMobil* mobil = PlacedMobil(SceneAt(1, 2, 3));
    CMwNodRef<CSceneCamera> camera = NewCamera();
    m_Sector->AddObject(camera.Get(), SceneAt(0, 0, 5));
    CMwNodRef<CScenePath> path = StraightPath(m_Sector);
    CMwNodRef<CHmsItem> other(new CHmsItem);

    for (CSceneObject* object : {static_cast<CSceneObject*>(mobil), static_cast<CSceneObject*>(camera.Get())})
    {
        EXPECT_EQ(Access().GetSector(object), m_Sector);
        EXPECT_EQ(Access().GetLocation(object, nullptr), object->GetLocation(nullptr));
        EXPECT_TRUE(Access().SetLocation(object, SceneAt(7, 0, 0), m_Sector));
        EXPECT_EQ(object->GetLocation(nullptr)->m_Trans, (GmVec3{7.f, 0.f, 0.f}));
        GmBox box;
        EXPECT_TRUE(Access().GetBBox(object, box));
        EXPECT_TRUE(Access().SetLocationLookAt(object, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}));
        EXPECT_TRUE(Access().AddMotion(object, nullptr, false));
    }
    for (CMwNod* nod :
         {static_cast<CMwNod*>(path.Get()), static_cast<CMwNod*>(other.Get()), static_cast<CMwNod*>(nullptr)})
    {
        GmBox box;
        EXPECT_EQ(Access().GetSector(nod), nullptr);
        EXPECT_EQ(Access().GetLocation(nod, nullptr), nullptr);
        EXPECT_FALSE(Access().SetLocation(nod, SceneAt(1, 0, 0), nullptr));
        EXPECT_FALSE(Access().SetLocationLookAt(nod, {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}));
        EXPECT_FALSE(Access().GetBBox(nod, box));
        EXPECT_FALSE(Access().AddMotion(nod, nullptr, false));
    }
}

TEST_F(SceneMotionAccessTest, MobilOperations)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(4, 0, 0));
    auto* tree = new CPlugTree; // the mobil's solid owns it
    mobil->SetTree(tree);
    EXPECT_TRUE(Access().IsMobil(mobil));
    EXPECT_EQ(Access().GetMobilTime(mobil), &mobil->GetTime());
    EXPECT_EQ(Access().GetMobilItem(mobil), mobil->GetItem());
    EXPECT_EQ(Access().GetMobilSolid(mobil), mobil->GetItem()->GetSolid());
    EXPECT_EQ(Access().GetMobilTree(mobil), tree);

    EXPECT_TRUE(Access().RotateCorpus(mobil, nullptr, 0.f, std::numbers::pi_v<f32> / 2.f, 0.f, nullptr));
    EXPECT_NEAR(mobil->GetLocation(nullptr)->m_Rot.GetColumn(2).x, 1.f, 1e-5f) << "turned a quarter about y";
    EXPECT_FALSE(Access().RotateCorpus(mobil, tree, 0.f, 1.f, 0.f, nullptr)) << "not a corpus";

    CSceneAudioPort port(true);
    CMwNodRef<CPlugSound> sound = AudioTestSound("motion_access.wav");
    const GmVec3 offset{0.f, 1.f, 0.f};
    EXPECT_TRUE(Access().PlaySoundAt(mobil, sound.Get(), &offset));
    EXPECT_TRUE(port->IsSoundPlaying(sound.Get()));
    EXPECT_EQ(sound->GetPosition(), (GmVec3{4.f, 1.f, 0.f}));
    EXPECT_FALSE(Access().PlaySoundAt(mobil, tree, nullptr)) << "not a sound";
    m_Sector->GetZone()->RemoveSound(sound.Get());
    port->StopSound(sound.Get());

    CMwNodRef<CSceneCamera> camera = NewCamera();
    CMwNodRef<CScenePath> path = StraightPath(m_Sector);
    for (CMwNod* nod : {static_cast<CMwNod*>(camera.Get()), static_cast<CMwNod*>(path.Get()),
                        static_cast<CMwNod*>(nullptr)})
    {
        EXPECT_FALSE(Access().IsMobil(nod));
        EXPECT_EQ(Access().GetMobilTime(nod), nullptr);
        EXPECT_EQ(Access().GetMobilItem(nod), nullptr);
        EXPECT_EQ(Access().GetMobilSolid(nod), nullptr);
        EXPECT_EQ(Access().GetMobilTree(nod), nullptr);
        EXPECT_FALSE(Access().RotateCorpus(nod, nullptr, 0.f, 1.f, 0.f, nullptr));
        EXPECT_FALSE(Access().PlaySoundAt(nod, sound.Get(), nullptr));
    }
}

TEST_F(SceneMotionAccessTest, PathsLightsAndTheSceneById)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, 0));
    mobil->SetIdName("Boat");
    CMwNodRef<CSceneCamera> camera = NewCamera();
    m_Sector->AddObject(camera.Get(), SceneAt(0, 0, 0));
    CMwNodRef<CScenePath> path = StraightPath(m_Sector);
    path->SetIdName("Route");
    m_Scene->AddPath(path.Get());
    m_Scene->AddPath(path.Get());
    EXPECT_EQ(m_Scene->GetPathCount(), 1u) << "listed once";

    EXPECT_TRUE(Access().IsPath(path.Get()));
    EXPECT_FLOAT_EQ(Access().GetPathLength(path.Get()), 4.f);
    GmIso4 at;
    CMwNod* sector = nullptr;
    u32 cursor = 0;
    EXPECT_TRUE(Access().EvaluatePath(path.Get(), 1.5f, at, sector, cursor));
    EXPECT_NEAR(at.m_Trans.x, 1.5f, 1e-5f);
    EXPECT_EQ(sector, m_Sector);

    const MwId route = MwId::CreateFromName("Route"), boat = MwId::CreateFromName("Boat");
    const MwId nothing = MwId::CreateFromName("Nothing");
    EXPECT_EQ(Access().FindScenePath(camera.Get(), route), path.Get());
    EXPECT_EQ(Access().FindScenePath(camera.Get(), nothing), nullptr);
    EXPECT_EQ(Access().FindSceneObject(camera.Get(), boat), mobil);
    EXPECT_EQ(Access().FindSceneObject(mobil, nothing), nullptr);
    EXPECT_EQ(Access().FindSceneObject(mobil, MwId()), nullptr) << "an unassigned id names nothing";

    CMwNodRef<CSceneLight> light(new CSceneLight);
    CMwNodRef<GxLightAmbient> ambient(new GxLightAmbient);
    light->SetGxLight(ambient.Get());
    EXPECT_EQ(Access().GetLightDescription(light.Get()), ambient.Get());

    CMwNodRef<CScenePath> loose = StraightPath(m_Sector);
    for (CMwNod* nod :
         {static_cast<CMwNod*>(mobil), static_cast<CMwNod*>(camera.Get()), static_cast<CMwNod*>(nullptr)})
    {
        sector = m_Sector;
        EXPECT_FALSE(Access().IsPath(nod));
        EXPECT_EQ(Access().GetPathLength(nod), 0.f);
        EXPECT_FALSE(Access().EvaluatePath(nod, 1.f, at, sector, cursor));
        EXPECT_EQ(sector, nullptr);
        EXPECT_EQ(Access().GetLightDescription(nod), nullptr);
    }
    for (CMwNod* nod : {static_cast<CMwNod*>(loose.Get()), static_cast<CMwNod*>(light.Get()),
                        static_cast<CMwNod*>(nullptr)})
    {
        EXPECT_EQ(Access().FindScenePath(nod, route), nullptr) << "in no scene, or not an object";
        EXPECT_EQ(Access().FindSceneObject(nod, boat), nullptr);
    }
}

TEST_F(SceneMotionAccessTest, TheEngineInstallsItAndTheBuilderRefusesAPathWithoutId)
{
    CMwNodRef<CScenePath> path(new CScenePath);
    CMwNodRef<CSceneMobil> owner(new CSceneMobil);
    {
        CLogCapture log;
        EXPECT_EQ(CMotionPlayer::CreateForObject(owner.Get(), path.Get()), nullptr);
        EXPECT_EQ(log.Text(), "This path has no Id. It cannot be used for the motion.\r\n");
    }

    CSceneMotionAccess::Uninstall();
    {
        CLogCapture log;
        EXPECT_EQ(CMotionPlayer::CreateForObject(owner.Get(), path.Get()), nullptr);
        EXPECT_EQ(log.Text(), "") << "without access a path is just another node";
    }

    CMwNodRef<CSceneEngine> engine(new CSceneEngine);
    engine->Init();
    EXPECT_NE(GetMotionSceneAccess(), nullptr);
    engine->Shutdown();
    EXPECT_EQ(GetMotionSceneAccess(), nullptr);
}

TEST_F(SceneMotionAccessTest, RelativeLocationModelInstancesAndSeas)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(4, 0, 0));
    GmIso4 turn;
    turn.SetIdentity();
    turn.RotateY(std::numbers::pi_v<f32> / 2.f);
    turn.SetTranslation(1.f, 0.f, 0.f);
    GmIso4 expected = *mobil->GetLocation(nullptr);
    expected.PostMultiply(turn);
    EXPECT_TRUE(Access().ApplyRelativeLocation(mobil, turn));
    EXPECT_TRUE(mobil->GetLocation(nullptr)->IsNear(expected)) << "location x transform";
    EXPECT_NEAR(mobil->GetLocation(nullptr)->m_Trans.x, 5.f, 1e-5f);

    EXPECT_FALSE(Access().IsModelInstance(mobil));
    CMwNodRef<CSceneMobil> model(new CSceneMobil);
    mobil->SetModel(model.Get());
    EXPECT_TRUE(Access().IsModelInstance(mobil));
    mobil->SetModel(nullptr);

    CMwNodRef<CSceneToySea> sea(new CSceneToySea);
    EXPECT_TRUE(Access().IsSea(sea.Get()));
    f32 height = 7.f;
    EXPECT_TRUE(Access().GetSeaHeight(sea.Get(), 3.f, 2.f, height));
    EXPECT_EQ(height, 0.f) << "a sea without swells";
    EXPECT_FALSE(Access().IsModelInstance(sea.Get()));

    CMwNodRef<CScenePath> path = StraightPath(m_Sector);
    for (CMwNod* nod : {static_cast<CMwNod*>(path.Get()), static_cast<CMwNod*>(nullptr)})
    {
        height = 7.f;
        EXPECT_FALSE(Access().ApplyRelativeLocation(nod, turn));
        EXPECT_FALSE(Access().IsModelInstance(nod));
        EXPECT_FALSE(Access().IsSea(nod));
        EXPECT_FALSE(Access().GetSeaHeight(nod, 0.f, 0.f, height));
        EXPECT_EQ(height, 7.f);
    }
    EXPECT_FALSE(Access().IsSea(mobil));
}

// No walking character class exists yet: a mobil, a camera and a node of no
// scene kind are all answered "not a character", with no model tree.
TEST_F(SceneMotionAccessTest, NoNodeIsACharacterYet)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(1, 2, 3));
    CMwNodRef<CSceneCamera> camera = NewCamera();
    CMwNodRef<CHmsItem> other(new CHmsItem);
    for (CMwNod* nod : {static_cast<CMwNod*>(mobil), static_cast<CMwNod*>(camera.Get()),
                        static_cast<CMwNod*>(other.Get()), static_cast<CMwNod*>(nullptr)})
    {
        CMwNod* tree = other.Get();
        EXPECT_FALSE(Access().GetCharacterTree(nod, tree));
        EXPECT_EQ(tree, nullptr);
    }
}
