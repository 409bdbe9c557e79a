// The motions' scene access: each operation on a mobil, a camera, a path, a
// light and a node of another kind; the scene searched by id; the engine
// installing it; the motion builder's refusal of a path without id.
#include "scene/SceneMotionAccess.h"
#include "anim/FuncKeysPath.h"
#include "anim/FuncManagerCharacter.h"
#include "anim/MotionPlayer.h"
#include "audio/AudioTestSound.h"
#include "audio/PlugSound.h"
#include "foundation/LogCapture.h"
#include "light/GxLightAmbient.h"
#include "plug/func/MotionBone.h"
#include "plug/func/MotionManagerCharacter.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneEngine.h"
#include "scene/SceneLight.h"
#include "scene/ScenePath.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToySea.h"
#include "scene/toys/SceneToyBroomstick.h"

#include "SceneLinkTestUtil.h"

#include <numbers>
#include <string>

namespace
{
// Builds on CSceneLinkFixture, which provides the placed mobils, cameras, m_Sector, Frame and the
// installed motion scene access.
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
    // The segment belongs to the given sector. EvaluatePath reports that sector back.
    path->AddSegment(segment.Get(), sector);
    return path;
}

// A character's model: a node named as given holding "Head", itself holding
// "EyeL" and "EyeR" (each name after the prefix: the ids of one solid are
// kept unique), every location the identity; owned by whoever takes it (a
// solid or a parent tree).
CPlugTree* CharacterModel(const char* name, const std::string& prefix = "")
{
    auto node = [](const std::string& id)
    {
        auto* tree = new CPlugTree;
        tree->SetId(MwId::CreateFromName(id.c_str()));
        tree->SetIsRooted(true); // found by id
        return tree;
    };
    // Each id comes from the name, so ids repeat unless a prefix sets them apart. Two models
    // placed in one solid need different prefixes for their heads and eyes.
    CPlugTree* root = node(name);
    CPlugTree* head = node(prefix + "Head");
    root->AddChild(head);
    head->AddChild(node(prefix + "EyeL"));
    head->AddChild(node(prefix + "EyeR"));
    return root;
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

    // A mobil and a camera each pass every operation. Each answers with its own sector and
    // location pointer, accepts a new location in its sector, and has a box.
    for (CSceneObject* object : {static_cast<CSceneObject*>(mobil), static_cast<CSceneObject*>(camera.Get())})
    {
        EXPECT_EQ(Access().GetSector(object), m_Sector);
        EXPECT_EQ(Access().GetLocation(object, nullptr), object->GetLocation(nullptr));
        EXPECT_TRUE(Access().SetLocation(object, SceneAt(7, 0, 0), m_Sector));
        EXPECT_EQ(object->GetLocation(nullptr)->m_Trans, (GmVec3{7.f, 0.f, 0.f}));
        GmBox box;
        EXPECT_TRUE(Access().GetBBox(object, box));
        EXPECT_TRUE(Access().SetLocationLookAt(object, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}));
        // A null motion is still accepted for a scene object.
        EXPECT_TRUE(Access().AddMotion(object, nullptr, false));
    }
    // A path, an item that is not a scene object, and null are refused by every operation alike:
    // null answers and false results.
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

    // With a null tree the whole mobil turns. The second angle, pi/2, turns it a quarter about y,
    // so its z column becomes +x.
    EXPECT_TRUE(Access().RotateCorpus(mobil, nullptr, 0.f, std::numbers::pi_v<f32> / 2.f, 0.f, nullptr));
    EXPECT_NEAR(mobil->GetLocation(nullptr)->m_Rot.GetColumn(2).x, 1.f, 1e-5f) << "turned a quarter about y";
    // Passing the mobil's own tree as the part to turn is refused.
    EXPECT_FALSE(Access().RotateCorpus(mobil, tree, 0.f, 1.f, 0.f, nullptr)) << "not a corpus";

    CSceneAudioPort port(true);
    CMwNodRef<CPlugSound> sound = AudioTestSound("motion_access.wav");
    const GmVec3 offset{0.f, 1.f, 0.f};
    // The sound plays at the mobil's position plus the offset: (4, 0, 0) + (0, 1, 0) = (4, 1, 0).
    EXPECT_TRUE(Access().PlaySoundAt(mobil, sound.Get(), &offset));
    EXPECT_TRUE(port->IsSoundPlaying(sound.Get()));
    EXPECT_EQ(sound->GetPosition(), (GmVec3{4.f, 1.f, 0.f}));
    EXPECT_FALSE(Access().PlaySoundAt(mobil, tree, nullptr)) << "not a sound";
    // The sound is taken out of the sector's zone and stopped before it and the audio port go out
    // of scope.
    m_Sector->GetZone()->RemoveSound(sound.Get());
    port->StopSound(sound.Get());

    CMwNodRef<CSceneCamera> camera = NewCamera();
    CMwNodRef<CScenePath> path = StraightPath(m_Sector);
    // A camera, a path and null are not mobils: each getter answers null, and rotating or playing
    // a sound fails.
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
    // Adding the same path a second time does not list it twice.
    m_Scene->AddPath(path.Get());
    m_Scene->AddPath(path.Get());
    EXPECT_EQ(m_Scene->GetPathCount(), 1u) << "listed once";

    EXPECT_TRUE(Access().IsPath(path.Get()));
    EXPECT_FLOAT_EQ(Access().GetPathLength(path.Get()), 4.f);
    GmIso4 at;
    CMwNod* sector = nullptr;
    u32 cursor = 0;
    // At 1.5 along the straight path the location's x is 1.5, and the sector output becomes the
    // segment's sector.
    EXPECT_TRUE(Access().EvaluatePath(path.Get(), 1.5f, at, sector, cursor));
    EXPECT_NEAR(at.m_Trans.x, 1.5f, 1e-5f);
    EXPECT_EQ(sector, m_Sector);

    const MwId route = MwId::CreateFromName("Route"), boat = MwId::CreateFromName("Boat");
    const MwId nothing = MwId::CreateFromName("Nothing");
    // Searches by id in the scene of the node passed in. The camera is in m_Scene, which lists
    // "Route" and holds "Boat".
    EXPECT_EQ(Access().FindScenePath(camera.Get(), route), path.Get());
    EXPECT_EQ(Access().FindScenePath(camera.Get(), nothing), nullptr);
    EXPECT_EQ(Access().FindSceneObject(camera.Get(), boat), mobil);
    EXPECT_EQ(Access().FindSceneObject(mobil, nothing), nullptr);
    EXPECT_EQ(Access().FindSceneObject(mobil, MwId()), nullptr) << "an unassigned id names nothing";

    CMwNodRef<CSceneLight> light(new CSceneLight);
    CMwNodRef<GxLightAmbient> ambient(new GxLightAmbient);
    // The light's description is the Gx light it was given, returned as that same node.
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
    // This path was never added to the scene, and the light is in no sector, so neither one leads
    // to a scene to search.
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
        // While the access is installed, the motion builder refuses a path that has no id, logs
        // why and builds nothing.
        EXPECT_EQ(CMotionPlayer::CreateForObject(owner.Get(), path.Get()), nullptr);
        EXPECT_EQ(log.Text(), "This path has no Id. It cannot be used for the motion.\r\n");
    }

    // Once the access is removed the builder cannot tell that a path is a path.
    CSceneMotionAccess::Uninstall();
    {
        CLogCapture log;
        EXPECT_EQ(CMotionPlayer::CreateForObject(owner.Get(), path.Get()), nullptr);
        EXPECT_EQ(log.Text(), "") << "without access a path is just another node";
    }

    CMwNodRef<CSceneEngine> engine(new CSceneEngine);
    // Init installs the access and Shutdown removes it. The checks depend on calling them in that
    // order.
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
    // A quarter turn about y followed by a shift of 1 along x, applied relative to the mobil.
    turn.RotateY(std::numbers::pi_v<f32> / 2.f);
    turn.SetTranslation(1.f, 0.f, 0.f);
    GmIso4 expected = *mobil->GetLocation(nullptr);
    // The expected result is the mobil's location post-multiplied by the turn. With the mobil at
    // (4, 0, 0) and not rotated, x becomes 4 + 1 = 5.
    expected.PostMultiply(turn);
    EXPECT_TRUE(Access().ApplyRelativeLocation(mobil, turn));
    EXPECT_TRUE(mobil->GetLocation(nullptr)->IsNear(expected)) << "location x transform";
    EXPECT_NEAR(mobil->GetLocation(nullptr)->m_Trans.x, 5.f, 1e-5f);

    EXPECT_FALSE(Access().IsModelInstance(mobil));
    CMwNodRef<CSceneMobil> model(new CSceneMobil);
    // Giving the mobil a model makes it a model instance; setting the model back to null restores
    // the plain mobil for the rest of the test.
    mobil->SetModel(model.Get());
    EXPECT_TRUE(Access().IsModelInstance(mobil));
    mobil->SetModel(nullptr);

    CMwNodRef<CSceneToySea> sea(new CSceneToySea);
    EXPECT_TRUE(Access().IsSea(sea.Get()));
    // Preset to 7 so that the sea's answer of 0 shows the value really was written.
    f32 height = 7.f;
    EXPECT_TRUE(Access().GetSeaHeight(sea.Get(), 3.f, 2.f, height));
    EXPECT_EQ(height, 0.f) << "a sea without swells";
    EXPECT_FALSE(Access().IsModelInstance(sea.Get()));

    CMwNodRef<CScenePath> path = StraightPath(m_Sector);
    for (CMwNod* nod : {static_cast<CMwNod*>(path.Get()), static_cast<CMwNod*>(nullptr)})
    {
        // Reset to 7 on each pass; a refused query must leave it untouched.
        height = 7.f;
        EXPECT_FALSE(Access().ApplyRelativeLocation(nod, turn));
        EXPECT_FALSE(Access().IsModelInstance(nod));
        EXPECT_FALSE(Access().IsSea(nod));
        EXPECT_FALSE(Access().GetSeaHeight(nod, 0.f, 0.f, height));
        EXPECT_EQ(height, 7.f);
    }
    EXPECT_FALSE(Access().IsSea(mobil));
}

// A walking character answers its solid's tree at its own location; a tree
// of a mobil's solid that a crew manager among the mobil's motions moves
// (a boat's motion player too) answers itself at the mobil's location; any
// other node is none.
TEST_F(SceneMotionAccessTest, CharactersAndCrewMembersAnswerTheirModelTrees)
{
    CMwNodRef<CSceneToyCharacter> walker(new CSceneToyCharacter);
    walker->SetTree(CharacterModel("Body"));
    m_Sector->AddMobil(walker.Get(), SceneAt(0, 0, 10));
    CMwNodRef<CSceneToyBroomstick> rider(new CSceneToyBroomstick);

    CSceneMobil* ship = PlacedMobil(SceneAt(4, 0, 0));
    CPlugTree* deck = CharacterModel("Deck", "Deck");
    CPlugTree* bow = CharacterModel("Bow");
    CPlugTree* mast = CharacterModel("Mast", "Mast");
    deck->AddChild(bow);
    deck->AddChild(mast);
    ship->SetTree(deck);
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    CMotionTeamManager* crew = new CMotionTeamManager;
    player->AddTrack(crew);
    // Only the bow is handed to the crew. The mast, also under the deck, is moved by no crew and
    // stays a plain tree.
    crew->AddTeamTree(bow);
    ship->AddMotion(player.Get(), false);

    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    CPlugTree* hull = CharacterModel("Hull", "Hull");
    CPlugTree* helm = CharacterModel("Helm");
    hull->AddChild(helm);
    boat->SetTree(hull);
    CMotionTeamManager* boatCrew = new CMotionTeamManager;
    // The boat's own motion player holds this crew, so it is never added to the boat with
    // AddMotion.
    boat->GetMotionPlayer()->AddTrack(boatCrew);
    boatCrew->AddTeamTree(helm);

    struct SCase
    {
        const char* m_Name;
        CMwNod* m_Nod;
        CMwNod* m_Tree; // null: not a character
        const GmIso4* m_Location;
    };
    CMwNodRef<CSceneCamera> camera = NewCamera();
    CMwNodRef<CHmsItem> other(new CHmsItem);
    for (const SCase& c :
         {SCase{"walker", walker.Get(), walker->GetTree(), walker->GetLocation(nullptr)},
          SCase{"rider without a tree", rider.Get(), nullptr, rider->GetLocation(nullptr)},
          SCase{"crew member", bow, bow, ship->GetLocation(nullptr)},
          SCase{"boat's crew member", helm, helm, boat->GetLocation(nullptr)},
          SCase{"tree no crew moves", mast, nullptr, nullptr},
          SCase{"root of the crew's solid", deck, nullptr, nullptr}, SCase{"mobil", ship, nullptr, nullptr},
          SCase{"camera", camera.Get(), nullptr, nullptr}, SCase{"item", other.Get(), nullptr, nullptr},
          SCase{"null", nullptr, nullptr, nullptr}})
    {
        // A case is a character exactly when a tree is expected or it is the tree-less rider.
        const bool character = c.m_Tree != nullptr || c.m_Nod == rider.Get();
        // Starts as a node that no case expects, so each case proves the call overwrote it, with
        // null for non-characters.
        CMwNod* tree = other.Get();
        EXPECT_EQ(Access().GetCharacterTree(c.m_Nod, tree), character) << c.m_Name;
        EXPECT_EQ(tree, c.m_Tree) << c.m_Name;
        if (character)
        {
            EXPECT_EQ(Access().GetCharacterLocation(c.m_Nod), c.m_Location) << c.m_Name;
        }
    }
    ASSERT_NE(ship->GetLocation(nullptr), nullptr);
    // A crew member takes its mobil's location: the ship stands at (4, 0, 0).
    EXPECT_EQ(Access().GetCharacterLocation(bow)->m_Trans, (GmVec3{4.f, 0.f, 0.f}));
    // A crew member the crew lets go of is a plain tree again.
    crew->RemoveTeamTree(0);
    CMwNod* tree = nullptr;
    EXPECT_FALSE(Access().GetCharacterTree(bow, tree));
}

// A character manager owned by a walking character or by a crew member
// binds its head and eyes in that character's own tree and, with a look-at
// object, turns the head toward it in the character's frame.
TEST_F(SceneMotionAccessTest, CharacterManagersBindTheirBonesAndLookAt)
{
    CMwNodRef<CSceneToyCharacter> walker(new CSceneToyCharacter);
    walker->SetTree(CharacterModel("Body"));
    m_Sector->AddMobil(walker.Get(), SceneAt(0, 0, 10));

    // The ship stands where the walker stands, so the target sits 10 units along +x from both
    // characters.
    CSceneMobil* ship = PlacedMobil(SceneAt(0, 0, 10));
    CPlugTree* deck = CharacterModel("Deck", "Deck");
    CPlugTree* bow = CharacterModel("Bow");
    CPlugTree* stern = CharacterModel("Stern", "Stern");
    deck->AddChild(stern);
    deck->AddChild(bow);
    ship->SetTree(deck);
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    CMotionTeamManager* crew = new CMotionTeamManager;
    player->AddTrack(crew);
    crew->AddTeamTree(stern);
    crew->AddTeamTree(bow);
    ship->AddMotion(player.Get(), false);

    // 10 units along +x of both characters: a quarter turn of the head (at
    // the world's position it would be an eighth).
    CSceneMobil* target = PlacedMobil(SceneAt(10, 0, 10));
    CMwNodRef<CFuncManagerCharacter> func(new CFuncManagerCharacter);
    for (CMwNod* owner : {static_cast<CMwNod*>(walker.Get()), static_cast<CMwNod*>(bow)})
    {
        // A new manager for each owner, made from the same func, so nothing bound for one
        // character carries over to the other.
        CMwNodRef<CMotionManagerCharacter> manager(CMotionManagerCharacter::CreateFor(func.Get()));
        // Bones are bound by id. The bow's head is "Head", while the deck's and stern's use the
        // "Deck" and "Stern" prefixes and do not match.
        manager->GetHead()->SetId(MwId::CreateFromName("Head"));
        manager->GetEyeLeft()->SetId(MwId::CreateFromName("EyeL"));
        manager->GetEyeRight()->SetId(MwId::CreateFromName("EyeR"));
        manager->SetOwner(owner);
        ASSERT_EQ(manager->GetCharacter(), owner);
        CMwNod* model = nullptr;
        ASSERT_TRUE(Access().GetCharacterTree(owner, model));
        // A crew member is its own model tree; the walker's model is its solid's tree.
        ASSERT_EQ(model, owner == bow ? static_cast<CMwNod*>(bow) : static_cast<CMwNod*>(walker->GetTree()));
        // The head of the character's own tree, its eyes below it.
        CPlugTree* head = manager->GetHead()->GetNode();
        ASSERT_NE(head, nullptr) << (owner == bow ? "crew member" : "walker");
        EXPECT_EQ(head->GetParent(), model);
        EXPECT_EQ(head->GetId(), MwId::CreateFromName("Head"));
        ASSERT_NE(manager->GetEyeLeft()->GetNode(), nullptr);
        EXPECT_EQ(manager->GetEyeLeft()->GetNode()->GetParent(), head);
        ASSERT_NE(manager->GetEyeRight()->GetNode(), nullptr);
        EXPECT_EQ(manager->GetEyeRight()->GetNode()->GetParent(), head);

        // Install, then set the look-at object, then one 16-unit frame turns the head.
        manager->Install();
        manager->SetLookAtObject(target);
        Frame(16);
        // The head's z column now points along +x (x near 1, z near 0): a quarter turn in the
        // character's frame.
        const GmVec3 z = head->GetLocation().m_Rot.GetColumn(2);
        EXPECT_NEAR(z.x, 1.0f, 1e-4f);
        EXPECT_NEAR(z.z, 0.0f, 1e-4f);
        // Uninstalled before the next owner's manager is made and installed.
        manager->Uninstall();
    }
    // The other crew member's head stays as it was.
    ASSERT_EQ(stern->GetChildCount(), 1u);
    CPlugTree* sternHead = stern->GetChild(0);
    EXPECT_NEAR(sternHead->GetLocation().m_Rot.GetColumn(2).z, 1.0f, 1e-6f);
}
