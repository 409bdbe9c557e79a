// The walking crowd: its parameters and references, the spawn grid, the
// walkers' steering (turn rate, Walk and Idle, the walk period), the ground
// cast, Kill, the restart of an empty crowd and its chunks.
#include "scene/toys/SceneExtraFlockingCharacters.h"
#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncManagerCharacter.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwRandom.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacter.h"
#include "scene/toys/SceneMobilFlockAttractor.h"
#include "scene/toys/SceneToyCharacter.h"

#include "../hms/HmsCollisionWorld.h"
#include "SceneTestUtil.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Crowd = CSceneExtraFlockingCharacters;

class SceneExtraFlockingCharactersTest : public CSceneFixture
{
protected:
    SceneExtraFlockingCharactersTest() : m_Crowd(new Crowd) { GetMwRandom().Seed(4321); }
    ~SceneExtraFlockingCharactersTest() override
    {
        m_Crowd->Stop();
        if (m_Crowd->GetSector())
            m_Sector->RemoveMobil(m_Crowd.Get());
        for (CSceneMobil* placed : m_Placed)
            if (placed->GetSector())
                m_Sector->RemoveMobil(placed);
    }

    // A character whose manager 0 has the group "State" with the players
    // "Walk" and "Idle".
    static CMwNodRef<CSceneToyCharacter> Walker()
    {
        CMwNodRef<CSceneToyCharacter> character(new CSceneToyCharacter);
        CMwNodRef<CFuncManagerCharacter> func(new CFuncManagerCharacter);
        CFuncGroup* state = new CFuncGroup;
        *state->GetMwIdPtr() = MwId::CreateFromName("State");
        for (const char* name : {"Walk", "Idle"})
        {
            CFuncGroupElem* elem = new CFuncGroupElem;
            *elem->GetMwIdPtr() = MwId::CreateFromName(name);
            state->AddFuncGroupElem(elem);
        }
        func->AddFuncGroup(state);
        EXPECT_NE(character->AddManager(func.Get()), nullptr);
        return character;
    }
    // The walker placed in the sector with its manager active.
    CSceneToyCharacter* PlacedWalker(f32 x, f32 y, f32 z)
    {
        CMwNodRef<CSceneToyCharacter> walker = Walker();
        walker->GetItem()->SetDynamicType(EHmsDynamicType_Solid);
        walker->GetItem()->SetKinematicOnly(true);
        m_Sector->AddMobil(walker.Get(), SceneAt(x, y, z));
        EXPECT_TRUE(walker->SetActiveManager(0));
        m_Placed.push_back(walker.Get());
        return walker.Get();
    }
    // An attractor of SpawnCount 0 at the place, with Power 0: a pull of
    // exactly the offset to it.
    CSceneMobilFlockAttractor* Pull(f32 x, f32 y, f32 z)
    {
        CMwNodRef<CSceneMobilFlockAttractor> a(new CSceneMobilFlockAttractor);
        a->m_SpawnCount = 0;
        a->m_Power = 0.f;
        m_Sector->AddMobil(a.Get(), SceneAt(x, y, z));
        m_Crowd->AddAttractor(a.Get());
        m_Placed.push_back(a.Get());
        return a.Get();
    }
    std::string Playing(CSceneToyCharacter* walker) const
    {
        CMotionGroupPlayers* group = m_Crowd->GetStateGroup(walker);
        return group ? group->GetCurrentId().GetName().GetText() : "";
    }
    static f32 TurnSpeed(CSceneToyCharacter* walker)
    {
        GmVec3 w{0.f, 0.f, 0.f};
        walker->GetItem()->GetAngularVelocity(w);
        return w.y;
    }
    u32 CurrentPeriod(CSceneToyCharacter* walker) const
    {
        CMotionGroupPlayers* group = m_Crowd->GetStateGroup(walker);
        CMotionPlayer* player =
            group ? group->GetPlayer(static_cast<u32>(group->GetCurrentIndex())) : nullptr;
        return player && player->GetBaseCmd() ? player->GetBaseCmd()->GetPeriod() : 0;
    }

    CSystemEngine m_SystemEngine; // the walkers are instances made through it
    CMwNodRef<Crowd> m_Crowd;
    std::vector<CSceneMobil*> m_Placed;
};

// An archive over words in memory that hands out the given nodes for the
// node references it reads.
class CCrowdRefArchive : public CClassicArchive
{
public:
    explicit CCrowdRefArchive(std::vector<CMwNod*> refs) : m_Refs(std::move(refs)) {}
    void ArchiveNodRef(CMwNod*& nod) override { nod = m_Next < m_Refs.size() ? m_Refs[m_Next++] : nullptr; }

private:
    std::vector<CMwNod*> m_Refs;
    size_t m_Next = 0;
};

u32 CrowdWord(f32 value)
{
    return std::bit_cast<u32>(value);
}
} // namespace

TEST_F(SceneExtraFlockingCharactersTest, CountsDefaultsAndModelClass)
{
    EXPECT_EQ(m_Crowd->GetMemberCount(), 38u);
    EXPECT_EQ(m_Crowd->GetMemberId(18), Crowd::ClassId);
    EXPECT_EQ(m_Crowd->GetMemberId(37), Crowd::ClassId + 0x13);
    EXPECT_EQ(m_Crowd->GetChunkCount(), 15u);
    EXPECT_EQ(m_Crowd->GetChunkId(13), 0x0A06A000u);
    EXPECT_EQ(m_Crowd->GetChunkId(14), 0x0A06A001u);
    EXPECT_EQ(m_Crowd->GetChunkFlags(0x0A06A000), 1u);
    EXPECT_EQ(m_Crowd->GetChunkFlags(0x0A06A001), 3u);
    for (u32 id : {0x0A06C000u, 0x0A011000u, 0x0A005000u, 0x01001000u})
        EXPECT_TRUE(m_Crowd->IsKindOf(id)) << std::hex << id;
    EXPECT_EQ(m_Crowd->GetItem()->GetSolid(), nullptr);
    EXPECT_FLOAT_EQ(m_Crowd->m_Range, 100.f);
    EXPECT_FLOAT_EQ(m_Crowd->m_Volatility, 0.65f);
    EXPECT_FLOAT_EQ(m_Crowd->m_vAvoidance, 30.f);
    EXPECT_EQ(m_Crowd->m_SpawnRowCount, 3u);
    EXPECT_EQ(m_Crowd->m_SpawnColCount, 2u);
    EXPECT_EQ(MemberGet<u32>(*m_Crowd, Crowd::Member_SpawnRowCount), 3u);
    m_Crowd->m_Range = 1.f;
    m_Crowd->ResetDefaults();
    EXPECT_FLOAT_EQ(m_Crowd->m_Range, 100.f);
    EXPECT_NE(m_Crowd->GetItem()->GetSolid(), nullptr);

    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    CMwNodRef<CSceneToyCharacter> character(new CSceneToyCharacter);
    EXPECT_EQ(MemberSet(*m_Crowd, Crowd::Member_Model, mobil.Get()), u32(MwParam_NotFound));
    EXPECT_EQ(MemberSet(*m_Crowd, Crowd::Member_Model, character.Get()), u32(MwParam_Ok));
    EXPECT_EQ(m_Crowd->GetWalkerModel(), character.Get());
    EXPECT_EQ(character->GetRefCount(), 2u);
    m_Crowd->AddAttractor(mobil.Get());
    EXPECT_EQ(m_Crowd->GetAttractorCount(), 0u);
}

// Rows along x and columns along z, vAvoidance / 2 apart around the crowd's
// location: x offsets -22.5, -7.5, 7.5 and z offsets -15, 0; each walker an
// idle instance of the model playing "Idle".
TEST_F(SceneExtraFlockingCharactersTest, StartLaysTheGridAndStopTakesItAway)
{
    CMwNodRef<CSceneToyCharacter> model = Walker();
    ASSERT_TRUE(m_Crowd->SetWalkerModel(model.Get()));
    m_Sector->AddMobil(m_Crowd.Get(), SceneAt(100.f, 2.f, 50.f));
    m_Crowd->Start();
    ASSERT_EQ(m_Crowd->GetWalkerCount(), 6u);
    const f32 xs[] = {-22.5f, -7.5f, 7.5f};
    const f32 zs[] = {-15.f, 0.f};
    for (u32 r = 0; r < 3; ++r)
    {
        for (u32 c = 0; c < 2; ++c)
        {
            CSceneToyCharacter* walker = m_Crowd->GetWalker(r * 2 + c);
            EXPECT_NE(walker, model.Get());
            EXPECT_EQ(walker->GetModel(), model.Get());
            const GmIso4* at = walker->GetLocation(m_Sector);
            ASSERT_NE(at, nullptr);
            EXPECT_FLOAT_EQ(at->m_Trans.x, 100.f + xs[r]);
            EXPECT_FLOAT_EQ(at->m_Trans.y, 2.f);
            EXPECT_FLOAT_EQ(at->m_Trans.z, 50.f + zs[c]);
            EXPECT_EQ(walker->GetItem()->GetCollisionGroup(), 0u);
            EXPECT_TRUE(walker->GetItem()->GetKinematicOnly());
            EXPECT_EQ(walker->GetActiveManagerIndex(), 0);
            EXPECT_EQ(Playing(walker), "Idle");
            EXPECT_EQ(m_Crowd->GetWalkerState(r * 2 + c).State, u32(EFlockWalkerState_Idle));
            EXPECT_EQ(m_Crowd->GetWalkerState(r * 2 + c).NextUpdateTime, 0u);
        }
    }
    EXPECT_TRUE(m_Crowd->IsRunning());
    EXPECT_FALSE(m_Crowd->IsVisible());
    ASSERT_NE(m_Crowd->GetStepCmd(), nullptr);
    EXPECT_TRUE(m_Crowd->GetStepCmd()->IsInstalled());
    EXPECT_EQ(m_Crowd->GetStepCmd()->GetBuffer(), m_Core->GetSchemeBuffer(133));

    // A step steers every walker once (each is due).
    Frame(20);
    for (u32 i = 0; i < m_Crowd->GetWalkerCount(); ++i)
        EXPECT_GT(m_Crowd->GetWalkerState(i).NextUpdateTime, 0u) << i;

    CMwNodRef<CSceneToyCharacter> first(m_Crowd->GetWalker(0));
    m_Crowd->Stop();
    EXPECT_EQ(m_Crowd->GetWalkerCount(), 0u);
    EXPECT_EQ(first->GetScene(), nullptr);
    EXPECT_FALSE(m_Crowd->IsRunning());
    EXPECT_TRUE(m_Crowd->IsVisible());
    EXPECT_EQ(m_Crowd->GetStepCmd(), nullptr);
}

// Without a sector Start only marks the crowd running; a crowd that made no
// walker restarts at every step with the running command kept alive.
TEST_F(SceneExtraFlockingCharactersTest, EmptyCrowdRestartsKeepingItsCommand)
{
    CMwNodRef<CSceneToyCharacter> model = Walker();
    m_Crowd->SetWalkerModel(model.Get());
    m_Crowd->Start();
    EXPECT_TRUE(m_Crowd->IsRunning());
    EXPECT_EQ(m_Crowd->GetStepCmd(), nullptr);

    m_Crowd->m_SpawnRowCount = 0;
    m_Sector->AddMobil(m_Crowd.Get(), SceneAt(0, 0, 0)); // running: restarted on entry
    CMwCmdFastCall* step = m_Crowd->GetStepCmd();
    ASSERT_NE(step, nullptr);
    for (int i = 0; i < 3; ++i)
        Frame(10);
    EXPECT_EQ(m_Crowd->GetStepCmd(), step);
    EXPECT_TRUE(step->IsInstalled());
    EXPECT_TRUE(m_Crowd->IsRunning());
}

// One walker steered by a pull of exactly F: the turn rate, Walk and Idle
// (F.z at MinSpeed is idle), the walk period and the Idle hold.
TEST_F(SceneExtraFlockingCharactersTest, SteeringTurnsAndSwitchesWalkAndIdle)
{
    CSceneToyCharacter* walker = PlacedWalker(0.f, 0.f, 0.f);
    m_Crowd->m_Volatility = 1.f;
    CSceneMobilFlockAttractor* pull = Pull(10.f, 0.f, 20.f);
    CFastBuffer<CSceneToyCharacter*> none;
    SFlockWalker state;
    const u32 now = GameTime();

    // F = (10, 0, 20): b = 1 - 20 / |F|, factor clamp(50 x 10 / 20) = 25.
    m_Crowd->SteerWalker(now, walker, state, none);
    const f32 b = 1.f - 20.f / (std::sqrt(500.f) + 0.0001f);
    EXPECT_NEAR(TurnSpeed(walker), 25.f * b, 1e-4f);
    EXPECT_EQ(state.State, u32(EFlockWalkerState_Walk));
    EXPECT_EQ(Playing(walker), "Walk");
    EXPECT_EQ(CurrentPeriod(walker), 120u) << "trunc(2.4 / 20 x 1000)";

    // Pulled to the left the turn goes the other way; beyond MaxSpeed the
    // shortest period 2400 / MaxSpeed.
    pull->SetLocation(SceneAt(-10.f, 0.f, 50.f), m_Sector);
    m_Crowd->SteerWalker(now, walker, state, none);
    EXPECT_LT(TurnSpeed(walker), 0.f);
    EXPECT_EQ(CurrentPeriod(walker), 80u);

    // F.z exactly MinSpeed: idle, held for at least Wait(1500).
    pull->SetLocation(SceneAt(0.f, 0.f, 10.f), m_Sector);
    m_Crowd->SteerWalker(now, walker, state, none);
    EXPECT_EQ(state.State, u32(EFlockWalkerState_Idle));
    EXPECT_EQ(Playing(walker), "Idle");
    EXPECT_GE(state.NextUpdateTime, now + 1274u) << "trunc(1500 x (1 - 0.15f))";

    // Equal speeds: the turn factor's upper bound 40, no division by zero.
    m_Crowd->m_MinSpeed = 30.f;
    EXPECT_NEAR(m_Crowd->TurnRate({10.f, 0.f, 20.f}), std::min(40.f * b, 4.f), 1e-5f);
    EXPECT_FLOAT_EQ(m_Crowd->TurnRate({-1.f, 0.f, 0.1f}), -4.f);
}

// The neighbour's forward axis enters the matching sum turned once more by
// its rotation (a neighbour turned 45 degrees about y counts as heading along
// x); attractors with a spawn count, without a sector or of radius 0 add
// nothing.
TEST_F(SceneExtraFlockingCharactersTest, DesiredVelocityFromHeadingsAndPureAttractors)
{
    CSceneToyCharacter* walker = PlacedWalker(0.f, 0.f, 0.f);
    CSceneToyCharacter* neighbour = PlacedWalker(0.f, 0.f, -5.f);
    GmIso4 turned = SceneAt(0.f, 0.f, -5.f);
    const f32 h = std::sqrt(0.5f);
    const f32 rot[9] = {h, 0, h, 0, 1, 0, -h, 0, h};
    for (u32 i = 0; i < 9; ++i)
        turned.m_Rot.m[i] = rot[i];
    neighbour->SetLocation(turned, m_Sector);
    m_Crowd->m_vAvoidance = 0.f;
    m_Crowd->m_vGrouping = 0.f;
    CSceneMobilFlockAttractor* spawner = Pull(0.f, 0.f, 20.f);
    spawner->m_SpawnCount = 3;
    CSceneMobilFlockAttractor* flat = Pull(0.f, 0.f, 20.f);
    flat->m_Radius = 0.f;
    CMwNodRef<CSceneMobilFlockAttractor> nowhere(new CSceneMobilFlockAttractor);
    nowhere->m_SpawnCount = 0;
    m_Crowd->AddAttractor(nowhere.Get());

    CFastBuffer<CSceneToyCharacter*> neighbours;
    neighbours.Add(neighbour);
    // (5.0001 / 20)^-1 along the doubly turned heading (1, 0, 0).
    const GmVec3 f = m_Crowd->DesiredVelocity(walker, neighbours);
    EXPECT_NEAR(f.x, 20.f / 5.0001f, 1e-4f);
    EXPECT_NEAR(f.y, 0.f, 1e-5f);
    EXPECT_NEAR(f.z, 0.f, 1e-5f);

    // A repulsor pushes away: a pure attractor ahead at 10, repelling.
    CSceneMobilFlockAttractor* repulsor = Pull(0.f, 0.f, 10.f);
    repulsor->m_IsRepulsor = 1;
    neighbours.SetCount(0);
    EXPECT_NEAR(m_Crowd->DesiredVelocity(walker, neighbours).z, -10.f, 1e-4f);
}

// The ground cast through group 4, from 5 above over 20 down: a walker over
// a static ball is put on its top, one over nothing keeps its height.
TEST_F(SceneExtraFlockingCharactersTest, WalkersFollowTheGround)
{
    CMwNodRef<CSceneMobil> ground(new CSceneMobil);
    ground->SetSolid(NewSphereSolid(10.f)); // its top at y = 0
    ground->GetItem()->SetCollisionGroup(EHmsCollisionGroup_Build);
    ground->GetItem()->SetIsCollisionStatic(true);
    m_Sector->AddMobil(ground.Get(), SceneAt(0.f, -10.f, 0.f));
    m_Sector->GetZone()->GetCollisionZone()->BuildGroupTree(CHmsCollisionZone::BuildGroupIndex);
    m_Placed.push_back(ground.Get());
    CSceneToyCharacter* over = PlacedWalker(0.f, 3.f, 0.f);
    CSceneToyCharacter* beside = PlacedWalker(50.f, 3.f, 0.f);
    CSceneToyCharacter* high = PlacedWalker(0.f, 20.f, 0.f);
    CFastBuffer<CSceneToyCharacter*> none;
    for (CSceneToyCharacter* walker : {over, beside, high})
    {
        SFlockWalker state;
        m_Crowd->SteerWalker(GameTime(), walker, state, none);
    }
    EXPECT_NEAR(over->GetLocation(m_Sector)->m_Trans.y, 0.f, 1e-4f);
    EXPECT_FLOAT_EQ(beside->GetLocation(m_Sector)->m_Trans.y, 3.f);
    EXPECT_FLOAT_EQ(high->GetLocation(m_Sector)->m_Trans.y, 20.f) << "more than 15 above";
}

// Kill: squared distance to the first attractor below 20 (about 4.47).
TEST_F(SceneExtraFlockingCharactersTest, KillResetsWalkersNearTheFirstAttractor)
{
    CMwNodRef<CSceneToyCharacter> model = Walker();
    m_Crowd->SetWalkerModel(model.Get());
    m_Sector->AddMobil(m_Crowd.Get(), SceneAt(0.f, 0.f, 0.f));
    m_Crowd->Start();
    ASSERT_EQ(m_Crowd->GetWalkerCount(), 6u);
    Pull(100.f, 0.f, 0.f);
    m_Crowd->GetWalker(0)->SetLocation(SceneAt(104.4f, 0.f, 0.f), m_Sector);
    m_Crowd->GetWalker(1)->SetLocation(SceneAt(100.f, 0.f, 4.5f), m_Sector);
    m_Crowd->GetWalkerState(0) = SFlockWalker{900, nullptr, EFlockWalkerState_Walk};
    m_Crowd->GetWalkerState(1) = SFlockWalker{900, nullptr, EFlockWalkerState_Walk};
    m_Crowd->Kill();
    EXPECT_FLOAT_EQ(m_Crowd->GetWalker(0)->GetLocation(m_Sector)->m_Trans.x, 0.f);
    EXPECT_EQ(m_Crowd->GetWalkerState(0).State, u32(EFlockWalkerState_Idle));
    EXPECT_EQ(m_Crowd->GetWalkerState(0).NextUpdateTime, 0u);
    EXPECT_FLOAT_EQ(m_Crowd->GetWalker(1)->GetLocation(m_Sector)->m_Trans.z, 4.5f);
    EXPECT_EQ(m_Crowd->GetWalkerState(1).State, u32(EFlockWalkerState_Walk));
}

TEST_F(SceneExtraFlockingCharactersTest, ChunksKeepParametersModelAndAttractors)
{
    CMwNodRef<CSceneToyCharacter> model = Walker();
    m_Crowd->SetWalkerModel(model.Get());
    CMwNodRef<CSceneMobilFlockAttractor> a(new CSceneMobilFlockAttractor);
    m_Crowd->AddAttractor(a.Get());
    m_Crowd->m_SpawnColCount = 4;
    m_Crowd->m_kGrouping = 2.5f;
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*m_Crowd, "scene_extra_flocking_characters.knv");
    ASSERT_TRUE(back && back->IsKindOf(Crowd::ClassId));
    auto* loaded = static_cast<Crowd*>(back.Get());
    EXPECT_EQ(loaded->m_SpawnColCount, 4u);
    EXPECT_EQ(loaded->m_SpawnRowCount, 3u);
    EXPECT_FLOAT_EQ(loaded->m_kGrouping, 2.5f);
    ASSERT_NE(loaded->GetWalkerModel(), nullptr);
    EXPECT_EQ(loaded->GetWalkerModel()->GetManagerCount(), 1u);
    EXPECT_EQ(loaded->GetAttractorCount(), 1u);
    EXPECT_FALSE(loaded->IsRunning());
}

// The older record: the defaults reset first, two reals after Volatility
// dropped; references of other classes dropped; a count past the bytes fails
// with the attractors kept.
TEST_F(SceneExtraFlockingCharactersTest, OldRecordAndReferencesOfTheirClass)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    CMwNodRef<CSceneMobilFlockAttractor> a(new CSceneMobilFlockAttractor);
    const std::vector<u32> fields = {1,
                                     CrowdWord(50.f),
                                     CrowdWord(0.f),
                                     CrowdWord(5.f),
                                     CrowdWord(25.f),
                                     200,
                                     CrowdWord(0.2f),
                                     CrowdWord(12.f),
                                     CrowdWord(-4.f),
                                     CrowdWord(6.f),
                                     CrowdWord(2.f),
                                     CrowdWord(9.f),
                                     CrowdWord(-1.f),
                                     CrowdWord(0.25f),
                                     CrowdWord(77.f),
                                     CrowdWord(88.f),
                                     4,
                                     5,
                                     10};
    auto read = [&](u32 count, std::vector<CMwNod*> refs)
    {
        CClassicBufferMemory stream;
        for (u32 w : fields)
            stream.Write(&w, 4);
        stream.Write(&count, 4);
        // Room for the references, which the archive hands out itself.
        const u32 zero = 0;
        for (u32 i = 0; i < count && i < 16; ++i)
            stream.Write(&zero, 4);
        CCrowdRefArchive ar(std::move(refs));
        ar.OpenRead(&stream);
        try
        {
            m_Crowd->ArchiveChunk(ar, Crowd::ChunkOld);
        }
        catch (...)
        {
            ar.CloseRead();
            throw;
        }
        ar.CloseRead();
    };
    read(3, {mobil.Get(), a.Get(), mobil.Get(), nullptr});
    EXPECT_TRUE(m_Crowd->IsRunning());
    EXPECT_FLOAT_EQ(m_Crowd->m_Range, 50.f);
    EXPECT_EQ(m_Crowd->m_UpdateFrequency, 200u);
    EXPECT_FLOAT_EQ(m_Crowd->m_Volatility, 0.25f);
    EXPECT_EQ(m_Crowd->m_SpawnRowCount, 4u);
    EXPECT_EQ(m_Crowd->m_SpawnColCount, 5u);
    EXPECT_EQ(m_Crowd->GetWalkerModel(), nullptr) << "a mobil is no character";
    EXPECT_EQ(m_Crowd->GetAttractorCount(), 1u);
    EXPECT_EQ(a->GetRefCount(), 2u);
    EXPECT_NE(m_Crowd->GetItem()->GetSolid(), nullptr) << "the defaults' new solid";

    EXPECT_ANY_THROW(read(0x40000000, {nullptr}));
    EXPECT_EQ(m_Crowd->GetAttractorCount(), 1u);
}

// A grid read from a file cannot make the crowd allocate without bound.
TEST_F(SceneExtraFlockingCharactersTest, GridIsBounded)
{
    CMwNodRef<CSceneToyCharacter> model(new CSceneToyCharacter);
    m_Crowd->SetWalkerModel(model.Get());
    m_Crowd->m_SpawnRowCount = 0x10000;
    m_Crowd->m_SpawnColCount = 0x10000;
    m_Sector->AddMobil(m_Crowd.Get(), SceneAt(0.f, 0.f, 0.f));
    m_Crowd->Start();
    EXPECT_EQ(m_Crowd->GetWalkerCount(), Crowd::MaxWalkers);
}
