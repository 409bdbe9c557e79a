// The bird toy: flocks gathered, joined, left and dissolved, the parameters
// read and written through the master, the neighbour test and the steering
// of the members, the frame cycling, the watched links and the chunks.
#include "scene/toys/SceneToyBird.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwRandom.h"
#include "plug/PlugFuzzSeed.h"
#include "scene/SceneLocation.h"

#include "../hms/HmsCollisionWorld.h"
#include "SceneTestUtil.h"

#include <bit>
#include <cmath>
#include <vector>

namespace
{
using Bird = CSceneToyBird;

class SceneToyBirdTest : public CSceneFixture
{
protected:
    SceneToyBirdTest() { GetMwRandom().Seed(99); }
    ~SceneToyBirdTest() override
    {
        for (CMwNodRef<Bird>& bird : m_Birds)
            if (bird->GetSector())
                m_Sector->RemoveMobil(bird.Get());
    }

    // A bird with a kinematic body, placed in the sector unless told not to;
    // its tree has the number of children.
    Bird* MakeBird(f32 x, f32 y, f32 z, bool placed = true, u32 children = 0)
    {
        CMwNodRef<Bird> bird(new Bird);
        if (children > 0)
        {
            CPlugTree* root = new CPlugTree;
            for (u32 i = 0; i < children; ++i)
                root->AddChild(new CPlugTree);
            bird->SetSolid(NewSolid(root));
        }
        bird->GetItem()->SetDynamicType(EHmsDynamicType_Solid);
        bird->GetItem()->SetKinematicOnly(true);
        if (placed)
            m_Sector->AddMobil(bird.Get(), SceneAt(x, y, z));
        m_Birds.push_back(bird);
        return bird.Get();
    }
    static std::vector<Bird*> Members(const Bird* master)
    {
        std::vector<Bird*> out;
        if (master->GetFlockParams())
            for (Bird* member : master->GetFlockParams()->Members)
                out.push_back(member);
        return out;
    }
    static GmVec3 Linear(const Bird* bird)
    {
        GmVec3 v{0.f, 0.f, 0.f};
        bird->GetItem()->GetLinearVelocity(v);
        return v;
    }
    static GmVec3 Angular(const Bird* bird)
    {
        GmVec3 w{0.f, 0.f, 0.f};
        bird->GetItem()->GetAngularVelocity(w);
        return w;
    }
    static std::vector<bool> Visible(const Bird* bird)
    {
        std::vector<bool> out;
        CPlugTree* tree = bird->GetTree();
        for (u32 i = 0; i < tree->GetChildCount(); ++i)
            out.push_back(tree->GetChild(i)->IsVisible());
        return out;
    }

    std::vector<CMwNodRef<Bird>> m_Birds;
};

// An archive over words in memory that hands out the given nodes for the
// node references it reads.
class CBirdRefArchive : public CClassicArchive
{
public:
    explicit CBirdRefArchive(std::vector<CMwNod*> refs) : m_Refs(std::move(refs)) {}
    void ArchiveNodRef(CMwNod*& nod) override { nod = m_Next < m_Refs.size() ? m_Refs[m_Next++] : nullptr; }

private:
    std::vector<CMwNod*> m_Refs;
    size_t m_Next = 0;
};

u32 BirdWord(f32 value)
{
    return std::bit_cast<u32>(value);
}

// Reads the chunk of the words into the bird, the references handed out in
// order.
void ReadBirdChunk(Bird& bird, u32 chunkId, const std::vector<u32>& words, std::vector<CMwNod*> refs)
{
    CClassicBufferMemory stream;
    for (u32 w : words)
        stream.Write(&w, 4);
    CBirdRefArchive ar(std::move(refs));
    ar.OpenRead(&stream);
    try
    {
        bird.ArchiveChunk(ar, chunkId);
    }
    catch (...)
    {
        ar.CloseRead();
        throw;
    }
    ar.CloseRead();
}
} // namespace

TEST_F(SceneToyBirdTest, ReflectionAndParametersThroughTheMaster)
{
    Bird* bird = MakeBird(0, 0, 0, false);
    EXPECT_EQ(bird->GetMemberCount(), 37u);
    EXPECT_EQ(bird->GetMemberId(18), Bird::ClassId);
    EXPECT_EQ(bird->GetMemberId(36), Bird::ClassId + 0x12);
    EXPECT_EQ(bird->GetChunkCount(), 15u);
    EXPECT_EQ(bird->GetChunkFlags(Bird::ClassId), 1u);
    EXPECT_EQ(bird->GetChunkFlags(Bird::ClassId + 1), 3u);
    for (u32 id : {0x0A06F000u, 0x0A012000u, 0x0A011000u, 0x0A005000u, 0x01001000u})
        EXPECT_TRUE(bird->IsKindOf(id)) << std::hex << id;

    // Alone: every parameter reads 0 and a set changes nothing.
    const f32 five = 5.f;
    EXPECT_EQ(MemberSet(*bird, Bird::Member_Range, &five), u32(MwParam_Ok));
    EXPECT_EQ(MemberGet<f32>(*bird, Bird::Member_Range), 0.f);
    EXPECT_EQ(MemberGet<u32>(*bird, Bird::Member_UpdateFrequency), 0u);
    EXPECT_EQ(bird->GetFlockParams(), nullptr);

    bird->MakeFlockMaster();
    struct SDefault
    {
        u32 m_Member;
        f32 m_Value;
    };
    for (const SDefault& d :
         {SDefault{Bird::Member_Range, 100.f}, SDefault{Bird::Member_CosViewAngle, -0.25f},
          SDefault{Bird::Member_MinSpeed, 10.f}, SDefault{Bird::Member_MaxSpeed, 30.f},
          SDefault{Bird::Member_Variance, 0.15f}, SDefault{Bird::Member_Volatility, 0.7f},
          SDefault{Bird::Member_vAvoidance, 10.f}, SDefault{Bird::Member_kAvoidance, -2.f},
          SDefault{Bird::Member_vGrouping, 3.f}, SDefault{Bird::Member_kGrouping, 1.f},
          SDefault{Bird::Member_vMatching, 5.f}, SDefault{Bird::Member_kMatching, -1.f},
          SDefault{Bird::Member_vSphereAvoidance, 10.f}, SDefault{Bird::Member_kSphereAvoidance, -2.f},
          SDefault{Bird::Member_MaxFlockSize, 100.f}})
        EXPECT_FLOAT_EQ(MemberGet<f32>(*bird, d.m_Member), d.m_Value) << std::hex << d.m_Member;
    EXPECT_EQ(MemberGet<u32>(*bird, Bird::Member_UpdateFrequency), 300u);

    // A member reads and writes its master's parameters.
    Bird* member = MakeBird(0, 0, 0, false);
    member->JoinFlock(bird);
    const f32 seven = 7.f;
    EXPECT_EQ(MemberSet(*member, Bird::Member_vGrouping, &seven), u32(MwParam_Ok));
    EXPECT_FLOAT_EQ(bird->GetFlockParams()->vGrouping, 7.f);
    const u32 period = 120;
    EXPECT_EQ(MemberSet(*member, Bird::Member_UpdateFrequency, &period), u32(MwParam_Ok));
    EXPECT_EQ(MemberGet<u32>(*bird, Bird::Member_UpdateFrequency), 120u);
    EXPECT_EQ(member->GetFlockParams(), nullptr);
}

// Every bird of the scene joins (other mobils and birds elsewhere do not),
// each member is re-timed from the generator, and a second call keeps the
// parameters and the one step command.
TEST_F(SceneToyBirdTest, MakeFlockMasterGathersTheSceneOnce)
{
    Bird* master = MakeBird(0, 10, 0);
    Bird* left = MakeBird(-5, 10, 0);
    Bird* right = MakeBird(5, 10, 0);
    Bird* elsewhere = MakeBird(0, 0, 0, false);
    CMwNodRef<CSceneMobil> plain(new CSceneMobil);
    m_Sector->AddMobil(plain.Get(), SceneAt(1, 1, 1));
    Frame(40);
    const u32 commands = master->m_Mechs.GetCmdCount();

    CMwRandom expected(7);
    GetMwRandom().Seed(7);
    master->MakeFlockMaster();
    ASSERT_EQ(Members(master), (std::vector<Bird*>{master, left, right}));
    for (Bird* member : {master, left, right})
    {
        EXPECT_EQ(member->GetFlockMaster(), master);
        // lo = trunc(300 x 0.85) = 254 and hi = 345 with the f32 variance.
        const double lo = std::trunc(300.0 * (1.0 - static_cast<double>(0.15f)));
        const double hi = std::trunc(300.0 * (1.0 + static_cast<double>(0.15f)));
        const u32 wait = static_cast<u32>(lo + expected.Next() / 32768.0 * (hi - lo + 1.0));
        EXPECT_EQ(member->m_NextUpdateTime, GameTime() + wait);
    }
    EXPECT_EQ(elsewhere->GetFlockMaster(), nullptr);
    EXPECT_EQ(master->m_Mechs.GetCmdCount(), commands + 1);
    ASSERT_NE(master->GetStepCmd(), nullptr);
    EXPECT_TRUE(master->GetStepCmd()->IsInstalled());
    EXPECT_EQ(master->GetStepCmd()->GetBuffer(), m_Core->GetSchemeBuffer(135));

    SBirdFlockParams* params = master->GetFlockParams();
    params->Range = 50.f;
    const u32 before = left->m_NextUpdateTime;
    Frame(500);
    master->MakeFlockMaster();
    EXPECT_EQ(master->GetFlockParams(), params);
    EXPECT_FLOAT_EQ(params->Range, 50.f);
    EXPECT_EQ(Members(master).size(), 3u);
    EXPECT_EQ(master->m_Mechs.GetCmdCount(), commands + 1);
    EXPECT_GT(left->m_NextUpdateTime, before) << "re-timed";
    m_Sector->RemoveMobil(plain.Get());
}

// Outside a scene a master gathers only itself; joining another flock first
// leaves the current one, a master's leaving dissolving it.
TEST_F(SceneToyBirdTest, JoiningAnotherFlockLeavesTheFirst)
{
    Bird* a = MakeBird(0, 0, 0, false);
    Bird* b = MakeBird(0, 0, 0, false);
    a->MakeFlockMaster();
    b->MakeFlockMaster();
    EXPECT_EQ(Members(a), (std::vector<Bird*>{a}));
    EXPECT_EQ(Members(b), (std::vector<Bird*>{b}));

    a->JoinFlock(b);
    EXPECT_EQ(a->GetFlockParams(), nullptr) << "a's own flock dissolved";
    EXPECT_EQ(a->GetFlockMaster(), b);
    EXPECT_EQ(Members(b), (std::vector<Bird*>{b, a}));

    Bird* c = MakeBird(0, 0, 0, false);
    c->JoinFlock(a);
    EXPECT_EQ(c->GetFlockMaster(), nullptr) << "a bird without parameters leads no flock";
}

// A member leaving goes out of the list (the last entry in its place); the
// master leaving dissolves the flock and takes its step command out, so that
// it never runs again, even when the bird comes back into a scene.
TEST_F(SceneToyBirdTest, LeavingMasterDissolvesTheFlockAndItsStep)
{
    Bird* master = MakeBird(0, 10, 0);
    Bird* first = MakeBird(-5, 10, 0);
    Bird* second = MakeBird(5, 10, 0);
    const u32 commands = master->m_Mechs.GetCmdCount();
    master->MakeFlockMaster();

    first->LeaveFlock();
    EXPECT_EQ(first->GetFlockMaster(), nullptr);
    EXPECT_EQ(Members(master), (std::vector<Bird*>{master, second}));

    master->LeaveFlock();
    EXPECT_EQ(second->GetFlockMaster(), nullptr);
    EXPECT_EQ(master->GetFlockMaster(), nullptr);
    EXPECT_EQ(master->GetFlockParams(), nullptr);
    EXPECT_EQ(master->m_Mechs.GetCmdCount(), commands);

    second->m_NextUpdateTime = 0;
    m_Sector->RemoveMobil(master);
    m_Sector->AddMobil(master, SceneAt(0, 10, 0));
    for (int i = 0; i < 3; ++i)
        Frame(100);
    EXPECT_EQ(second->m_NextUpdateTime, 0u) << "nothing steers the former members";
}

// The master steers itself with itself as its neighbour: the matching term
// (0.0001 / vMatching)^-1 x its own velocity outweighs everything, so it
// keeps its course. A member always has the master among its neighbours,
// however far.
TEST_F(SceneToyBirdTest, MasterSteersItselfWithItselfAsNeighbour)
{
    Bird* master = MakeBird(0, 10, 0);
    master->MakeFlockMaster();
    master->GetItem()->SetLinearVelocity({0.f, 0.f, 10.f});
    CFastBuffer<Bird*> list;
    master->FindFlockNeighbours(master, list);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0], master);

    master->SteerFlockBird(master, GameTime(), list);
    // Target z = clamp(50000 x 10, 10, 30) = 30, blended 0.3 x 10 + 0.7 x 30.
    const GmVec3 v = Linear(master);
    EXPECT_NEAR(v.x, 0.f, 1e-5f);
    EXPECT_NEAR(v.y, 0.f, 1e-5f);
    EXPECT_FLOAT_EQ(v.z, 24.f);
    const GmVec3 w = Angular(master);
    EXPECT_NEAR(w.x, 0.f, 1e-4f);
    EXPECT_NEAR(w.y, 0.f, 1e-4f);
    EXPECT_NEAR(w.z, 0.f, 1e-4f);
    EXPECT_GE(master->m_NextUpdateTime, GameTime() + 254u);

    Bird* far = MakeBird(0, 10, 5000);
    far->JoinFlock(master);
    master->FindFlockNeighbours(far, list);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0], master);
}

// The test D . v takes D in world axes and v, the bird's velocity, in the
// bird's own axes, as written: a bird turned a quarter about y still sees
// the bird at world -z (D = (0, 0, 5)) and not the one at +z.
TEST_F(SceneToyBirdTest, NeighbourTestTakesTheVelocityInOwnAxes)
{
    Bird* master = MakeBird(0, 10, 500);
    Bird* turned = MakeBird(0, 0, 0, false);
    GmIso4 quarter = SceneAt(0, 10, 0);
    const f32 rot[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0}; // forward (local +z) along world +x
    for (u32 i = 0; i < 9; ++i)
        quarter.m_Rot.m[i] = rot[i];
    m_Sector->AddMobil(turned, quarter);
    Bird* behind = MakeBird(0, 10, -5);
    Bird* ahead = MakeBird(0, 10, 5);
    master->MakeFlockMaster();
    turned->GetItem()->SetLinearVelocity({0.f, 0.f, 3.f});

    CFastBuffer<Bird*> list;
    master->FindFlockNeighbours(turned, list);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list[0], behind);
    EXPECT_EQ(list[1], master) << "out of range, appended";
    (void)ahead;
}

// Grouping alone towards the master at (30, 30, -30) from the member: the
// bird's own clamps (angular 4, linear 0.02, -0.25 and 0.1 of MaxSpeed), and
// each update shows the next child of the tree.
TEST_F(SceneToyBirdTest, SteeringClampsAndFrameCycling)
{
    Bird* member = MakeBird(0, 10, 0, true, 3);
    Bird* master = MakeBird(30, 40, -30);
    master->MakeFlockMaster();
    SBirdFlockParams& p = *master->GetFlockParams();
    p.vAvoidance = 0.f; // no separation
    p.vMatching = 0.f;  // no matching
    p.Volatility = 1.f;
    CFastBuffer<Bird*> list;
    list.Add(master);
    master->SteerFlockBird(member, GameTime(), list);

    // F = (e / 3) x (30, 30, -30): a = 1/sqrt(3), b = 1 + 1/sqrt(3), c = 0.
    const f32 a = 1.f / std::sqrt(3.f);
    const GmVec3 w = Angular(member);
    EXPECT_NEAR(w.x, -6.f * a, 1e-3f);
    EXPECT_NEAR(w.y, 2.f * (1.f + a), 1e-3f);
    EXPECT_FLOAT_EQ(w.z, -4.f);
    const GmVec3 v = Linear(member);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 3.f);
    EXPECT_FLOAT_EQ(v.z, 10.f);

    EXPECT_EQ(member->GetFrameIndex(), 1u);
    EXPECT_EQ(Visible(member), (std::vector<bool>{false, true, false}));
    master->SteerFlockBird(member, GameTime(), list);
    EXPECT_EQ(Visible(member), (std::vector<bool>{false, false, true}));
    master->SteerFlockBird(member, GameTime(), list);
    EXPECT_EQ(Visible(member), (std::vector<bool>{true, false, false}));

    Bird* single = MakeBird(0, 10, 3, true, 1);
    master->SteerFlockBird(single, GameTime(), list);
    EXPECT_EQ(single->GetFrameIndex(), 0u) << "one child: no animation";
    EXPECT_TRUE(single->GetTree()->GetChild(0)->IsVisible());
}

// The sphere location repels: S = -((|L| + 0.0001) / 10)^-2 x L; it must be
// a location, and it is forgotten when released.
TEST_F(SceneToyBirdTest, SphereLocationRepelsAndIsForgotten)
{
    Bird* master = MakeBird(0, 10, 0);
    master->MakeFlockMaster();
    SBirdFlockParams& p = *master->GetFlockParams();
    p.vAvoidance = 0.f;
    p.vGrouping = 0.f;
    p.vMatching = 0.f;
    p.Volatility = 1.f;
    p.MaxSpeed = 100.f;
    CMwNodRef<CSceneLocation> sphere(new CSceneLocation);
    sphere->SetLocation(SceneAt(0, -10, 0), m_Sector);
    EXPECT_EQ(MemberSet(*master, Bird::Member_SphereLocation, sphere.Get()), u32(MwParam_Ok));
    EXPECT_EQ(MemberSet(*master, Bird::Member_SphereLocation, master), u32(MwParam_NotFound));
    ASSERT_EQ(p.SphereLocation, sphere.Get());

    CFastBuffer<Bird*> list;
    list.Add(master);
    master->SteerFlockBird(master, GameTime(), list);
    // L = (0, -20, 0): S.y = (20.0001 / 10)^-2 x 20 = 5.0; clamped at 0.1 x 100.
    EXPECT_NEAR(Linear(master).y, 5.f, 1e-3f);
    EXPECT_FLOAT_EQ(Linear(master).z, 10.f);

    sphere = nullptr;
    EXPECT_EQ(p.SphereLocation, nullptr);
}

// Members and masters are not counted but watched: one released is
// forgotten by the other.
TEST_F(SceneToyBirdTest, ReleasedBirdsAreForgotten)
{
    CMwNodRef<Bird> master(new Bird);
    CMwNodRef<Bird> member(new Bird);
    CMwNodRef<Bird> other(new Bird);
    master->MakeFlockMaster();
    member->JoinFlock(master.Get());
    other->JoinFlock(master.Get());
    member = nullptr;
    EXPECT_EQ(Members(master.Get()), (std::vector<Bird*>{master.Get(), other.Get()}));
    master = nullptr;
    EXPECT_EQ(other->GetFlockMaster(), nullptr);
    EXPECT_EQ(other->GetDependantCount(), 0u);
}

// A master saved and loaded keeps its parameters and adds its step command.
TEST_F(SceneToyBirdTest, SavedMasterKeepsItsParameters)
{
    CMwNodRef<Bird> master(new Bird);
    master->MakeFlockMaster();
    SBirdFlockParams& p = *master->GetFlockParams();
    p.Range = 55.f;
    p.UpdateFrequency = 123;
    p.kSphereAvoidance = -3.f;
    p.MaxFlockSize = 7.f;
    // The member goes into the file too; read back, nothing holds it (the
    // scene holds a flock's birds), so the master forgets it.
    CMwNodRef<Bird> member(new Bird);
    member->JoinFlock(master.Get());
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*master, "scene_toy_bird.knv");
    ASSERT_TRUE(back && back->IsKindOf(Bird::ClassId));
    auto* loaded = static_cast<Bird*>(back.Get());
    ASSERT_EQ(loaded->GetFlockMaster(), loaded);
    ASSERT_NE(loaded->GetFlockParams(), nullptr);
    EXPECT_FLOAT_EQ(loaded->GetFlockParams()->Range, 55.f);
    EXPECT_EQ(loaded->GetFlockParams()->UpdateFrequency, 123u);
    EXPECT_FLOAT_EQ(loaded->GetFlockParams()->kSphereAvoidance, -3.f);
    EXPECT_FLOAT_EQ(loaded->GetFlockParams()->MaxFlockSize, 7.f);
    EXPECT_FLOAT_EQ(loaded->GetFlockParams()->Volatility, 0.7f);
    EXPECT_EQ(Members(loaded), (std::vector<Bird*>{loaded}));
    EXPECT_EQ(loaded->m_NextUpdateTime, 0u);
    ASSERT_NE(loaded->GetStepCmd(), nullptr);
    EXPECT_EQ(loaded->m_Mechs.GetCmd(loaded->m_Mechs.GetCmdCount() - 1), loaded->GetStepCmd());

    // A plain member saves only its master's reference.
    CMwNodRef<Bird> alone(new Bird);
    back = SaveAndLoadWithSeed(*alone, "scene_toy_bird_alone.knv");
    ASSERT_TRUE(back && back->IsKindOf(Bird::ClassId));
    EXPECT_EQ(static_cast<Bird*>(back.Get())->GetFlockMaster(), nullptr);
}

// The older record (no sphere terms): the defaults first, members of other
// classes, nulls and repeats dropped; a count past the bytes fails with the
// members kept; a master named without parameters gives zeros.
TEST_F(SceneToyBirdTest, OldRecordAndReferencesOfTheirClass)
{
    CMwNodRef<Bird> bird(new Bird);
    CMwNodRef<Bird> other(new Bird);
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    const std::vector<u32> fields = {
        BirdWord(80.f), BirdWord(-0.5f), BirdWord(2.f),  BirdWord(20.f), 250,
        BirdWord(0.1f), BirdWord(11.f),  BirdWord(-3.f), BirdWord(4.f),  BirdWord(2.f),
        BirdWord(6.f),  BirdWord(-2.f),  BirdWord(0.5f), BirdWord(64.f), 10};
    std::vector<u32> words = fields;
    words.push_back(4);
    words.insert(words.end(), 4, 0); // room for the references the archive hands out
    ReadBirdChunk(*bird, Bird::ClassId, words, {bird.Get(), other.Get(), mobil.Get(), nullptr, other.Get()});
    ASSERT_EQ(bird->GetFlockMaster(), bird.Get());
    const SBirdFlockParams& p = *bird->GetFlockParams();
    EXPECT_FLOAT_EQ(p.Range, 80.f);
    EXPECT_FLOAT_EQ(p.CosViewAngle, -0.5f);
    EXPECT_EQ(p.UpdateFrequency, 250u);
    EXPECT_FLOAT_EQ(p.kMatching, -2.f);
    EXPECT_FLOAT_EQ(p.Volatility, 0.5f);
    EXPECT_FLOAT_EQ(p.MaxFlockSize, 64.f);
    EXPECT_FLOAT_EQ(p.vSphereAvoidance, 10.f) << "not in the old record";
    EXPECT_EQ(Members(bird.Get()), (std::vector<Bird*>{other.Get()}));
    EXPECT_NE(bird->GetStepCmd(), nullptr);

    words = fields;
    words.push_back(0x40000000);
    EXPECT_ANY_THROW(ReadBirdChunk(*bird, Bird::ClassId, words, {bird.Get()}));
    EXPECT_EQ(Members(bird.Get()), (std::vector<Bird*>{other.Get()}));

    // A record naming a master that has no parameters: zeros, sets ignored.
    CMwNodRef<Bird> follower(new Bird);
    ReadBirdChunk(*follower, Bird::ClassId + 1, {}, {other.Get()});
    EXPECT_EQ(follower->GetFlockMaster(), other.Get());
    const f32 nine = 9.f;
    EXPECT_EQ(MemberSet(*follower, Bird::Member_MinSpeed, &nine), u32(MwParam_Ok));
    EXPECT_EQ(MemberGet<f32>(*follower, Bird::Member_MinSpeed), 0.f);
    // A master reference of another class is dropped.
    ReadBirdChunk(*follower, Bird::ClassId + 1, {}, {mobil.Get()});
    EXPECT_EQ(follower->GetFlockMaster(), nullptr);
}
