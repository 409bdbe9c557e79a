// The bird flock: its parameters and references, spawning and stopping, the
// neighbour test, the randomised waits, landing and the frame animation.
#include "scene/toys/SceneExtraFlocking.h"
#include "foundation/base/MwRandom.h"
#include "plug/PlugFuzzSeed.h"
#include "scene/toys/SceneMobilFlockAttractor.h"

#include "../hms/HmsCollisionWorld.h"
#include "SceneTestUtil.h"

#include <cmath>

namespace
{
class SceneExtraFlockingTest : public CSceneFixture
{
protected:
    // The process generator is seeded to 1234 for each test, so every draw taken from it repeats
    // from run to run (Wait is one such draw, as WaitDrawsFromTheProcessGenerator shows).
    SceneExtraFlockingTest() : m_Flock(new CSceneExtraFlocking) { GetMwRandom().Seed(1234); }
    ~SceneExtraFlockingTest() override
    {
        // Stop runs first. It takes the birds out of the scene, drops the step command and shows
        // the home attractors again, and only then are the attractors placed by this fixture taken
        // out of the sector.
        m_Flock->Stop();
        for (CSceneMobilFlockAttractor* a : m_Placed)
            m_Sector->RemoveMobil(a);
    }

    // An attractor placed in the sector and added to the flock.
    CSceneMobilFlockAttractor* Attractor(f32 x, f32 y, f32 z, u32 spawn)
    {
        // The local reference ends at return. The flock keeps its own reference (AddAttractor
        // raises the count, as ReferencesOfTheirClassOnly shows), so the raw pointer returned and
        // kept in m_Placed stays usable until the destructor.
        CMwNodRef<CSceneMobilFlockAttractor> a(new CSceneMobilFlockAttractor);
        // The number of birds spawned at this attractor. 0 makes it a pure attractor that spawns
        // none and pulls every bird.
        a->m_SpawnCount = spawn;
        m_Sector->AddMobil(a.Get(), SceneAt(x, y, z));
        m_Flock->AddAttractor(a.Get());
        m_Placed.push_back(a.Get());
        return a.Get();
    }
    // A model whose tree has the number of children.
    void Model(u32 children)
    {
        // The child count sets the frames the birds show. With two children, child 0 shows while
        // flying and child 1 while standing. With more, all but the last cycle while flapping and
        // the last shows when standing. Model(0) gives a tree with no frames.
        CPlugTree* root = new CPlugTree;
        for (u32 i = 0; i < children; ++i)
            root->AddChild(new CPlugTree);
        CMwNodRef<CPlugSolid> solid(NewSolid(root));
        // An ASSERT inside a void helper only returns from the helper. The failure is still
        // recorded and the test goes on.
        ASSERT_TRUE(m_Flock->SetBirdModel(solid.Get()));
    }
    // One flag per child of the bird's tree, in child order, telling which frame UpdateBirdFrames
    // left shown.
    std::vector<bool> Visible(u32 bird) const
    {
        std::vector<bool> out;
        CPlugTree* tree = m_Flock->GetBird(bird)->GetTree();
        for (u32 i = 0; i < tree->GetChildCount(); ++i)
            out.push_back(tree->GetChild(i)->IsVisible());
        return out;
    }

    CMwNodRef<CSceneExtraFlocking> m_Flock;
    // Raw pointers: the flock holds the references to these attractors.
    std::vector<CSceneMobilFlockAttractor*> m_Placed;
};
} // namespace

TEST_F(SceneExtraFlockingTest, CountsAndDefaultsWithoutASolid)
{
    // Counts and ids of the parameter table and the chunk list, with ids given as offsets from
    // ClassId.
    EXPECT_EQ(m_Flock->GetMemberCount(), 41u);
    EXPECT_EQ(m_Flock->GetMemberId(18), CSceneExtraFlocking::ClassId);
    EXPECT_EQ(m_Flock->GetMemberId(40), CSceneExtraFlocking::ClassId + 0x16);
    EXPECT_EQ(m_Flock->GetChunkCount(), 15u);
    // A new flock's item has no solid until ResetDefaults gives it one.
    EXPECT_EQ(m_Flock->GetItem()->GetSolid(), nullptr);
    EXPECT_FLOAT_EQ(m_Flock->m_Range, 100.f);
    // The cosine is negative, so the view cone reaches past the sideways direction.
    // NeighbourAheadIsNotCounted relies on this value.
    EXPECT_FLOAT_EQ(m_Flock->m_CosViewAngle, -0.25f);
    EXPECT_EQ(m_Flock->m_UpdateFrequency, 100u);
    EXPECT_FLOAT_EQ(m_Flock->m_Volatility, 0.65f);
    EXPECT_FLOAT_EQ(m_Flock->m_kAvoidance, -8.f);
    EXPECT_EQ(m_Flock->m_StandingDuration, 2000u);
    EXPECT_EQ(m_Flock->m_AnimPeriod, 50u);
    // ResetDefaults brings m_Range back from 3 to 100.
    m_Flock->m_Range = 3.f;
    m_Flock->ResetDefaults();
    EXPECT_FLOAT_EQ(m_Flock->m_Range, 100.f);
    EXPECT_NE(m_Flock->GetItem()->GetSolid(), nullptr);
}

TEST_F(SceneExtraFlockingTest, ReferencesOfTheirClassOnly)
{
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    CMwNodRef<CPlugTree> tree(new CPlugTree);
    // SetBirdModel takes a solid or a mobil and returns false for any other class, keeping the
    // model it had: after the refused tree the model is still the mobil.
    EXPECT_TRUE(m_Flock->SetBirdModel(solid.Get()));
    EXPECT_TRUE(m_Flock->SetBirdModel(mobil.Get()));
    EXPECT_FALSE(m_Flock->SetBirdModel(tree.Get()));
    EXPECT_EQ(m_Flock->GetBirdModel(), mobil.Get());
    // nullptr is accepted and clears the model, releasing the flock's reference, so the mobil is
    // back to the one count held here.
    EXPECT_TRUE(m_Flock->SetBirdModel(nullptr));
    EXPECT_EQ(mobil->GetRefCount(), 1u);

    CMwNodRef<CSceneMobilFlockAttractor> a(new CSceneMobilFlockAttractor);
    // Adding the same attractor again, a null, or a mobil that is no attractor changes nothing
    // after the first add. The list has one entry, and the count of 2 is this reference plus the
    // flock's.
    m_Flock->AddAttractor(a.Get());
    m_Flock->AddAttractor(a.Get());
    m_Flock->AddAttractor(nullptr);
    m_Flock->AddAttractor(mobil.Get());
    EXPECT_EQ(m_Flock->GetAttractorCount(), 1u);
    EXPECT_EQ(a->GetRefCount(), 2u);
    // Index 1 is past the end, so the call is ignored and the entry stays.
    m_Flock->RemoveAttractor(1);
    EXPECT_EQ(m_Flock->GetAttractorCount(), 1u);
    // Removing the entry drops the flock's reference.
    m_Flock->RemoveAttractor(0);
    EXPECT_EQ(m_Flock->GetAttractorCount(), 0u);
    EXPECT_EQ(a->GetRefCount(), 1u);
}

TEST_F(SceneExtraFlockingTest, StartSpawnsOneUnitApartAndStopTakesThemAway)
{
    Model(2);
    // Bird k of an attractor is placed k units along x from it. Home at (5, 20, 0) gives birds at
    // x 5, 6 and 7, all at y 20, each with home as HomeAttractor.
    CSceneMobilFlockAttractor* home = Attractor(5.f, 20.f, 0.f, 3);
    Attractor(0.f, 0.f, 0.f, 0);
    m_Flock->Start();
    ASSERT_EQ(m_Flock->GetBirdCount(), 3u) << "SpawnCount 0 spawns nothing";
    for (u32 k = 0; k < 3; ++k)
    {
        const GmIso4* at = m_Flock->GetBird(k)->GetLocation(m_Sector);
        ASSERT_NE(at, nullptr);
        EXPECT_FLOAT_EQ(at->m_Trans.x, 5.f + static_cast<f32>(k));
        EXPECT_FLOAT_EQ(at->m_Trans.y, 20.f);
        EXPECT_EQ(m_Flock->GetBirdState(k).HomeAttractor, home);
    }
    EXPECT_TRUE(m_Flock->IsRunning());
    // While the flock runs, an attractor that spawned birds is hidden; Stop shows it again.
    EXPECT_FALSE(home->IsVisible());
    // Start installs a step command, and Stop removes it (GetStepCmd is null afterwards).
    ASSERT_NE(m_Flock->GetStepCmd(), nullptr);
    EXPECT_TRUE(m_Flock->GetStepCmd()->IsInstalled());
    m_Flock->Start();
    EXPECT_EQ(m_Flock->GetBirdCount(), 3u) << "no second flock while birds exist";

    // A reference is kept on bird 0 so that it is still alive after Stop and its scene can be
    // read.
    CMwNodRef<CSceneMobil> bird(m_Flock->GetBird(0));
    m_Flock->Stop();
    EXPECT_EQ(m_Flock->GetBirdCount(), 0u);
    // Stop takes each bird out of the scene as well as out of the list.
    EXPECT_EQ(bird->GetScene(), nullptr);
    EXPECT_FALSE(m_Flock->IsRunning());
    EXPECT_TRUE(home->IsVisible());
    EXPECT_EQ(m_Flock->GetStepCmd(), nullptr);
}

// With no bird made the step restarts the flock at every run; the command
// that runs stays alive until it returns (no use after free).
TEST_F(SceneExtraFlockingTest, StepWithoutBirdsRestartsTheFlock)
{
    // No attractor is added, so Start makes no bird and each step finds the flock empty.
    Model(2);
    m_Flock->Start();
    // The pointer is kept only to compare against after the frames; the flock owns the command.
    CMwCmdFastCall* first = m_Flock->GetStepCmd();
    ASSERT_NE(first, nullptr);
    // Three frames of 10 ms each give the step command three runs.
    for (int i = 0; i < 3; ++i)
        Frame(10);
    EXPECT_TRUE(m_Flock->IsRunning());
    EXPECT_EQ(m_Flock->GetStepCmd(), first) << "the running command is kept";
    EXPECT_TRUE(m_Flock->GetStepCmd()->IsInstalled());
}

TEST_F(SceneExtraFlockingTest, WaitDrawsFromTheProcessGenerator)
{
    // A second generator with the same seed replays the draws the process generator hands Wait,
    // one Next per call, in the loop's order.
    CMwRandom expected;
    expected.Seed(77);
    GetMwRandom().Seed(77);
    m_Flock->m_Variance = 0.15f;
    for (u32 period : {100u, 2000u, 0u, 7u})
    {
        // The expected range mirrors Wait in double precision from the float variance. 0.15f is
        // slightly above 0.15, so for 100 the bounds are trunc(84.9999994) = 84 and
        // trunc(115.0000006) = 115, which is 32 values. For 7 the bounds are 5 and 8, and for 0
        // both are 0.
        const double lo = std::trunc(period * (1.0 - static_cast<double>(0.15f)));
        const double hi = std::trunc(period * (1.0 + static_cast<double>(0.15f)));
        // Next() / 32768 scales the draw over the hi - lo + 1 values, and the cast truncates the
        // sum.
        const u32 want = static_cast<u32>(lo + expected.Next() / 32768.0 * (hi - lo + 1.0));
        EXPECT_EQ(m_Flock->Wait(period), want) << period;
    }
    m_Flock->m_Variance = 0.f;
    EXPECT_EQ(m_Flock->Wait(100), 100u) << "no variance: the period itself";
}

// D = own position minus the other's: a bird straight ahead is not seen,
// one behind or beside is.
TEST_F(SceneExtraFlockingTest, NeighbourAheadIsNotCounted)
{
    Model(2);
    Attractor(0.f, 10.f, 0.f, 1);
    Attractor(0.f, 10.f, 5.f, 1);   // ahead (+z)
    Attractor(0.f, 10.f, -5.f, 1);  // behind
    Attractor(3.f, 10.f, 0.f, 1);   // beside
    Attractor(0.f, 10.f, 500.f, 1); // out of range
    // Each attractor spawns one bird at its own position, so birds 0 to 4 stand where attractors 0
    // to 4 were added.
    m_Flock->Start();
    ASSERT_EQ(m_Flock->GetBirdCount(), 5u);
    // Bird 0 is at (0, 10, 0), heading +z. D for the bird ahead is (0, 0, -5), with cosine -1 to
    // the heading. For the bird behind it is (0, 0, 5), cosine 1, and for the bird beside it is
    // (-3, 0, 0), cosine 0. Only -1 is below the default m_CosViewAngle of -0.25, and the bird at
    // z 500 is past m_Range 100.
    m_Flock->FindNeighbours(0, {0.f, 10.f, 0.f}, {0.f, 0.f, 1.f});
    ASSERT_EQ(m_Flock->GetNeighbourCount(), 2u);
    // Neighbours come in bird order: bird 2 (behind), then bird 3 (beside).
    EXPECT_EQ(m_Flock->GetNeighbour(0), m_Flock->GetBird(2));
    EXPECT_EQ(m_Flock->GetNeighbour(1), m_Flock->GetBird(3));
}

// At or below the ground a bird lands (placed on the ground, standing)
// unless StandingDuration is 0.
TEST_F(SceneExtraFlockingTest, LandingNeedsAStandingDuration)
{
    Model(2);
    // The attractor, and so the spawned bird, is 1 unit below the ground at y 0.
    Attractor(0.f, -1.f, 0.f, 1);
    m_Flock->Start();
    ASSERT_EQ(m_Flock->GetBirdCount(), 1u);
    // The neighbour buffers are empty, so SteerBird sees no other bird and only the ground and the
    // attractors act.
    CFastBuffer<CSceneMobil*> none;
    CFastBuffer<SFlockBird*> noStates;

    // With StandingDuration 0, the bird below the ground is steered but does not land.
    m_Flock->m_StandingDuration = 0;
    m_Flock->SteerBird(GameTime(), m_Flock->GetBird(0), m_Flock->GetBirdState(0), none, noStates);
    EXPECT_NE(m_Flock->GetBirdState(0).State, static_cast<u32>(EFlockBirdState_Stand));

    m_Flock->m_StandingDuration = 2000;
    m_Flock->SteerBird(GameTime(), m_Flock->GetBird(0), m_Flock->GetBirdState(0), none, noStates);
    EXPECT_EQ(m_Flock->GetBirdState(0).State, static_cast<u32>(EFlockBirdState_Stand));
    // Landing moves the bird up onto the ground, at y 0.
    EXPECT_FLOAT_EQ(m_Flock->GetBird(0)->GetLocation(m_Sector)->m_Trans.y, 0.f);
    EXPECT_GE(m_Flock->GetBirdState(0).NextUpdateTime, GameTime() + 1700);

    // Take-off: placed half a unit above the ground, flying again.
    m_Flock->SteerBird(GameTime(), m_Flock->GetBird(0), m_Flock->GetBirdState(0), none, noStates);
    EXPECT_NE(m_Flock->GetBirdState(0).State, static_cast<u32>(EFlockBirdState_Stand));
    EXPECT_FLOAT_EQ(m_Flock->GetBird(0)->GetLocation(m_Sector)->m_Trans.y, 0.5f);
}

TEST_F(SceneExtraFlockingTest, TwoChildFramesSwitchOnStanding)
{
    Model(2);
    Attractor(0.f, 10.f, 0.f, 1);
    m_Flock->Start();
    // First update of a two-child tree while flying: child 0 is shown and child 1 hidden.
    m_Flock->UpdateBirdFrames();
    EXPECT_EQ(Visible(0), (std::vector<bool>{true, false}));
    // State is written through the reference that GetBirdState returns.
    m_Flock->GetBirdState(0).State = EFlockBirdState_Stand;
    m_Flock->UpdateBirdFrames();
    EXPECT_EQ(Visible(0), (std::vector<bool>{false, true}));
}

// Flapping cycles through every child but the last at AnimPeriod ms a frame;
// an AnimPeriod of 0 counts as 1.
TEST_F(SceneExtraFlockingTest, ThreeChildFramesCycleWhileFlapping)
{
    Model(3);
    Attractor(0.f, 10.f, 0.f, 1);
    m_Flock->Start();
    SFlockBird& state = m_Flock->GetBirdState(0);
    // The first update records the state change at the current game time.
    m_Flock->UpdateBirdFrames();
    EXPECT_EQ(state.StateChangeTime, GameTime());
    EXPECT_EQ(Visible(0), (std::vector<bool>{true, false, false}));

    // State and StateChangeTime are both set before each call, so each case stands on its own. 50
    // ms elapsed at 50 ms a frame gives frame 1 of the two flapping frames (children 0 and 1).
    state.State = EFlockBirdState_Flap;
    state.StateChangeTime = GameTime() - 50;
    m_Flock->m_AnimPeriod = 50;
    m_Flock->UpdateBirdFrames();
    EXPECT_EQ(Visible(0), (std::vector<bool>{false, true, false}));
    state.State = EFlockBirdState_Flap;
    // 100 ms elapsed is two frames on, and with two flapping frames the cycle wraps back to child
    // 0.
    state.StateChangeTime = GameTime() - 100;
    m_Flock->UpdateBirdFrames();
    EXPECT_EQ(Visible(0), (std::vector<bool>{true, false, false}));

    // Standing shows the last child. With AnimPeriod 0 the update still runs, since the period is
    // taken as 1.
    state.State = EFlockBirdState_Stand;
    m_Flock->m_AnimPeriod = 0;
    m_Flock->UpdateBirdFrames();
    EXPECT_EQ(Visible(0), (std::vector<bool>{false, false, true}));
}

TEST_F(SceneExtraFlockingTest, ChunksKeepParametersModelAndAttractors)
{
    Model(2);
    CMwNodRef<CSceneMobilFlockAttractor> a(new CSceneMobilFlockAttractor);
    m_Flock->AddAttractor(a.Get());
    // These values are off their defaults, so their return after loading shows they were saved.
    // m_kAvoidance stays at its default of -8.
    m_Flock->m_vGrouping = 4.f;
    m_Flock->m_AnimPeriod = 70;
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*m_Flock, "scene_extra_flocking.knv");
    // The IsKindOf check here is what makes the static_cast below sound.
    ASSERT_TRUE(back && back->IsKindOf(CSceneExtraFlocking::ClassId));
    auto* loaded = static_cast<CSceneExtraFlocking*>(back.Get());
    EXPECT_FLOAT_EQ(loaded->m_vGrouping, 4.f);
    EXPECT_EQ(loaded->m_AnimPeriod, 70u);
    EXPECT_FLOAT_EQ(loaded->m_kAvoidance, -8.f);
    ASSERT_NE(loaded->GetBirdModel(), nullptr);
    // The model is saved with the flock and comes back as a solid.
    EXPECT_TRUE(loaded->GetBirdModel()->IsKindOf(CPlugSolid::ClassId));
    EXPECT_EQ(loaded->GetAttractorCount(), 1u);
    // The loaded flock is not running.
    EXPECT_FALSE(loaded->IsRunning());
}

// An attractor of SpawnCount 0 pulls every bird; one that spawns pulls only
// its own birds. Each bird is steered once with no neighbours: pulled ahead
// its target speed is MaxSpeed (0.65 x 30), held back it would be MinSpeed.
TEST_F(SceneExtraFlockingTest, PureAttractorPullsEveryBird)
{
    Model(2);
    Attractor(0.f, 10.f, 0.f, 1);    // bird 0
    Attractor(0.f, 10.f, -100.f, 1); // bird 1, far behind bird 0
    Attractor(0.f, 10.f, 50.f, 0);   // ahead of both, spawns nothing
    m_Flock->Start();
    ASSERT_EQ(m_Flock->GetBirdCount(), 2u);
    CFastBuffer<CSceneMobil*> none;
    CFastBuffer<SFlockBird*> noStates;
    for (u32 i = 0; i < 2; ++i)
    {
        // Each bird is steered once, at the same game time, with empty neighbour buffers.
        m_Flock->SteerBird(GameTime(), m_Flock->GetBird(i), m_Flock->GetBirdState(i), none, noStates);
        GmVec3 v{0.f, 0.f, 0.f};
        // v starts at zero, so a call that writes nothing shows 0 in z rather than garbage.
        m_Flock->GetBird(i)->GetItem()->GetLinearVelocity(v);
        // Both birds reach 0.65 x 30 = 19.5 along +z. Bird 1's own attractor at z -100 sits where
        // bird 1 is, and the pure one at z 50 lies ahead of both.
        EXPECT_FLOAT_EQ(v.z, 0.65f * 30.f) << i;
    }
}

// A SpawnCount read from a file cannot make the flock allocate without
// bound: at most MaxBirds birds are made.
TEST_F(SceneExtraFlockingTest, SpawnCountIsBounded)
{
    // A tree with no children, so frames play no part here.
    Model(0);
    // Asks one attractor for five birds more than the bound.
    Attractor(0.f, 10.f, 0.f, CSceneExtraFlocking::MaxBirds + 5);
    m_Flock->Start();
    EXPECT_EQ(m_Flock->GetBirdCount(), CSceneExtraFlocking::MaxBirds);
}
