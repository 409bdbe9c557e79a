// The toy train: the cars built from the models (locomotive rules, the car
// offset from the model's box), placed by wheelbase and gap searches on the
// path's first segment, stepped and wrapped, interpolated between received
// states; the push of a touching motorbike; the path bound lazily by
// identifier; the chunks and the links block by version.
#include "scene/toys/SceneToyTrain.h"

#include "../foundation/FuzzSeed.h"
#include "../foundation/LogCapture.h"
#include "../foundation/MwMemberTestUtil.h"
#include "../hms/HmsCollisionWorld.h"
#include "SalvorinPaths.h"
#include "SceneTestUtil.h"
#include "SceneToyMotorbikeTestUtil.h"
#include "anim/FuncKeysPath.h"
#include "boat/BoatArchiveTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GmQuat.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualBox.h"
#include "scene/ScenePath.h"
#include "scene/toys/SceneToyLeash.h"
#include "scene/toys/SceneToyMotorbike.h"
#include "scene/toys/SceneToySubway.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
using Train = CSceneToyTrain;

// A model of a box 4 long (x), 1 high, 2 wide, centred at the origin.
CPlugSolid* NewTrainModel()
{
    CMwNodRef<CPlugVisualBox> box(new CPlugVisualBox);
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    // Half extents 2, 0.5 and 1 make the 4 × 1 × 2 box, whose centre is the origin.
    box->FillBox(2.f, 0.5f, 1.f, white);
    auto* root = new CPlugTree;
    root->SetVisual(box.Get(), nullptr, false);
    return NewSolid(root);
}

// A node member's value: the node itself.
CMwNod* TrainGetNod(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    CMwValueHolder holder;
    // ParamGet answers 0 on success. The holder's value is then the node pointer itself.
    EXPECT_EQ(nod.ParamGet(&path, &holder), 0u);
    return static_cast<CMwNod*>(const_cast<void*>(holder.m_Value));
}

bool TrainNear(const GmVec3& a, const GmVec3& b)
{
    // Positions are compared with a 1e-4 tolerance on their distance.
    return (a - b).GetLength() < 1e-4f;
}

class CTrainTest : public CSceneFixture
{
protected:
    // Wagon and locomotive are two separate solids built from the same box, so the tests can tell
    // them apart by pointer.
    CTrainTest() : m_Train(new Train), m_Wagon(NewTrainModel()), m_Loco(NewTrainModel()) {}
    ~CTrainTest() override
    {
        // Detach only runs if the train has joined a scene, since several tests never add it to a
        // sector.
        if (m_Train->GetScene())
            m_Train->Detach();
    }

    // A straight path along +x: key times 0 and 10 at x = x0 and x0 + 100.
    CScenePath* MakePath(const char* name = "Rails", f32 x0 = 0.f, bool listed = true)
    {
        // m_Path keeps the path referenced. With listed false, the scene does not list the path
        // either, so the fixture's reference alone keeps it alive.
        m_Path = new CScenePath;
        m_Path->SetIdName(name);
        CMwNodRef<CFuncKeysPath> keys(new CFuncKeysPath);
        keys->SetDrawMode(CFuncKeysPath::Line);
        const GmQuat q{1.f, 0.f, 0.f, 0.f};
        keys->InsertKey(0.f, GmVec3{x0, 0.f, 0.f}, q, GmVec3{1.f, 0.f, 0.f});
        // The path covers 100 units in 10 units of key time, which is 10 units of distance per
        // unit of key time.
        keys->InsertKey(10.f, GmVec3{x0 + 100.f, 0.f, 0.f}, q, GmVec3{1.f, 0.f, 0.f});
        m_Path->AddSegment(keys.Get(), m_Sector);
        if (listed)
            m_Scene->AddPath(m_Path.Get());
        return m_Path.Get();
    }
    // Cars are the children of the train's tree, in order from the front.
    CPlugTree* Car(u32 i) const { return m_Train->GetTree()->GetChild(i); }

    CMwNodRef<Train> m_Train;
    CMwNodRef<CPlugSolid> m_Wagon;
    CMwNodRef<CPlugSolid> m_Loco;
    CMwNodRef<CScenePath> m_Path;
};

TEST_F(CTrainTest, MembersAndChunksCount)
{
    // The expected defaults are a speed of 70 and 3 cars.
    EXPECT_EQ(m_Train->GetMemberCount(), 33u);
    EXPECT_EQ(m_Train->GetChunkCount(), 18u);
    EXPECT_EQ(m_Train->GetChunkFlags(Train::ClassId), 1u);
    EXPECT_EQ(m_Train->GetChunkFlags(Train::ClassId + 3), 1u);
    EXPECT_EQ(m_Train->GetChunkFlags(Train::ClassId + 4), 3u);
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(Train::Member_DistanceLocoWagon)->m_Label,
                 "Distance loco - wagon");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(Train::Member_NbCars)->m_Label, "Nb Cars");
    EXPECT_EQ(m_Train->m_Speed, 70.f);
    EXPECT_EQ(m_Train->m_NbCars, 3u);
    EXPECT_TRUE(m_Train->IsMovedByMotion());
}

TEST_F(CTrainTest, RebuildMakesOneInstancePerCarWithTheLocomotiveRules)
{
    m_Train->SetWagon(m_Wagon.Get());
    m_Train->SetLoco(m_Loco.Get());
    const u32 four = 4, yes = 1;
    // Each member set rebuilds the cars. With four cars and UseLocoAsTail, the order is
    // locomotive, wagon, wagon, locomotive.
    MemberSet(*m_Train, Train::Member_NbCars, &four);
    MemberSet(*m_Train, Train::Member_UseLocoAsTail, &yes);
    CPlugTree* root = m_Train->GetTree();
    ASSERT_EQ(root->GetChildCount(), 4u);
    EXPECT_TRUE(root->HasFlag(CPlugTree::Flag_IsCollidable));
    EXPECT_EQ(m_Train->GetItem()->GetCollisionGroup(), 4u);
    EXPECT_EQ(m_Train->GetItem()->GetContactInterest(), 3u);
    const CPlugSolid* expected[] = {m_Loco.Get(), m_Wagon.Get(), m_Wagon.Get(), m_Loco.Get()};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Car(i)->GetModel(), expected[i]) << i;
        EXPECT_TRUE(Car(i)->UsesLocation());
    }
    EXPECT_EQ(m_Train->GetCarVelocities().GetCount(), 4u);
    // length 4, inset 0.4: wheelbase 3.2; (-1.6, 0.5, 0) turned a quarter about Y.
    EXPECT_FLOAT_EQ(m_Train->GetWheelbase(), 3.2f);
    GmIso4 offset;
    offset.SetIdentity();
    // -1.6 is half of the 3.2 wheelbase and 0.5 is the box's half height. The result is then
    // turned a quarter about Y.
    offset.SetTranslation(-1.6f, 0.5f, 0.f);
    GmIso4 turn;
    turn.SetIdentity();
    turn.RotateY(1.5707964f);
    offset.PreMultiply(turn);
    EXPECT_TRUE(m_Train->GetCarOffset().IsNear(offset));

    // Only a locomotive: every car is one. A cap on the number of cars.
    m_Train->SetWagon(nullptr);
    ASSERT_EQ(m_Train->GetTree()->GetChildCount(), 4u);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(Car(i)->GetModel(), m_Loco.Get()) << i;
    const u32 many = 100000;
    // A car count of 100000 is clamped to MaxCars, and that many children are built.
    MemberSet(*m_Train, Train::Member_NbCars, &many);
    EXPECT_EQ(m_Train->m_NbCars, Train::MaxCars);
    EXPECT_EQ(m_Train->GetTree()->GetChildCount(), Train::MaxCars);
    // The train's own solid is no model.
    m_Train->SetLoco(m_Train->GetItem()->GetSolid());
    EXPECT_EQ(m_Train->GetLoco(), nullptr);
}

TEST_F(CTrainTest, CarsLookAlongThePathAndKeepStraightGaps)
{
    m_Sector->AddMobil(m_Train.Get(), SceneAt(0, 0, 0));
    m_Train->SetWagon(m_Wagon.Get());
    m_Train->SetLoco(m_Loco.Get());
    // The locomotive-to-wagon gap is 2, while the wagon-to-wagon gap keeps its default. The
    // spacing check below expects 1 for it.
    m_Train->m_DistanceLocoWagon = 2.f;
    m_Train->SetPath(MakePath());
    m_Train->PlaceCars(5.f);
    const GmVec3 t0 = Car(0)->GetLocation().m_Trans;
    const GmVec3 t1 = Car(1)->GetLocation().m_Trans;
    const GmVec3 t2 = Car(2)->GetLocation().m_Trans;
    // Each car's front wheel point is the previous one's rear point less the gap.
    EXPECT_NEAR(t0.x - t1.x, 3.2f + 2.f, 0.01f);
    EXPECT_NEAR(t1.x - t2.x, 3.2f + 1.f, 0.01f);
    // The model's length axis lies along the path, its up axis up.
    const GmMat3& r = Car(0)->GetLocation().m_Rot;
    EXPECT_NEAR(std::fabs(r.GetColumn(0).x), 1.f, 1e-5f);
    EXPECT_TRUE(TrainNear(r.GetColumn(1), {0.f, 1.f, 0.f}));
    // The car's velocity: Speed along its own X axis.
    EXPECT_TRUE(TrainNear(m_Train->GetCarVelocities()[0], r.GetColumn(0) * 70.f));
}

TEST_F(CTrainTest, SingleCarWithLocoAsTailIsTheLocomotiveTurnedAround)
{
    m_Sector->AddMobil(m_Train.Get(), SceneAt(0, 0, 0));
    m_Train->SetPath(MakePath());
    m_Train->SetWagon(m_Wagon.Get());
    m_Train->SetLoco(m_Loco.Get());
    m_Train->m_NbCars = 1;
    m_Train->Rebuild();
    m_Train->PlaceCars(5.f);
    const GmIso4 head = Car(0)->GetLocation();
    // As a single car with UseLocoAsTail, the locomotive flips its X axis. It keeps its up axis
    // and its place.
    m_Train->m_UseLocoAsTail = 1;
    m_Train->Rebuild();
    ASSERT_EQ(m_Train->GetTree()->GetChildCount(), 1u);
    EXPECT_EQ(Car(0)->GetModel(), m_Loco.Get());
    m_Train->PlaceCars(5.f);
    const GmIso4 tail = Car(0)->GetLocation();
    EXPECT_TRUE(TrainNear(tail.m_Rot.GetColumn(0), head.m_Rot.GetColumn(0) * -1.f));
    EXPECT_TRUE(TrainNear(tail.m_Rot.GetColumn(1), head.m_Rot.GetColumn(1)));
    EXPECT_TRUE(TrainNear(tail.m_Trans, head.m_Trans));
}

TEST_F(CTrainTest, FailedWheelbaseSearchKeepsTheKeyLocation)
{
    m_Sector->AddMobil(m_Train.Get(), SceneAt(0, 0, 0));
    // The first key turned a quarter about Y at x = 7: nothing lies behind time 0.
    m_Path = new CScenePath;
    m_Path->SetIdName("Turned");
    CMwNodRef<CFuncKeysPath> keys(new CFuncKeysPath);
    keys->SetDrawMode(CFuncKeysPath::Line);
    GmMat3 quarter;
    quarter.SetIdentity();
    quarter.RotateY(1.5707964f);
    GmQuat q;
    q.SetFromMat3(quarter);
    // Both keys are turned a quarter about Y, so searching backward from key time 0 finds nothing.
    keys->InsertKey(0.f, GmVec3{7.f, 0.f, 0.f}, q, GmVec3{1.f, 0.f, 0.f});
    keys->InsertKey(10.f, GmVec3{107.f, 0.f, 0.f}, q, GmVec3{1.f, 0.f, 0.f});
    m_Path->AddSegment(keys.Get(), m_Sector);
    m_Train->SetPath(m_Path.Get());
    m_Train->SetWagon(m_Wagon.Get());
    m_Train->PlaceCars(0.f);
    GmIso4 key;
    u32 hint = 0;
    keys->GetLocation(0.f, key, hint);
    GmIso4 expected;
    // When the wheelbase search fails, the car keeps the key location combined with the car
    // offset.
    expected.SetProduct(m_Train->GetCarOffset(), key);
    EXPECT_TRUE(Car(0)->GetLocation().IsNear(expected));
    // The gap searches fail too: the time stays, the cars share the place.
    EXPECT_TRUE(Car(1)->GetLocation().IsNear(expected));
}

TEST_F(CTrainTest, StepAdvancesByDistanceAndWrapsPastNinetyEightPercent)
{
    m_Sector->AddMobil(m_Train.Get(), SceneAt(0, 0, 0));
    m_Train->SetWagon(m_Wagon.Get());
    m_Train->SetPath(MakePath());
    // At speed 70 a 10 ms step covers 0.7 of distance. On this path that is 0.07 of key time.
    m_Train->m_CurrentX = 2.f;
    Frame(10);
    const f32 steps = m_Train->m_CurrentX > 2.f ? (m_Train->m_CurrentX - 2.f) / 0.07f : 0.f;
    EXPECT_GE(steps, 0.99f); // 0.7 of distance a 10 ms step: 0.07 of key time
    // A frame may run several steps, so the advance must be a whole number of 0.07 steps.
    EXPECT_NEAR(steps, std::round(steps), 0.01f);
    m_Train->m_CurrentX = 9.75f;
    // At speed 600 a step covers 6 of distance, which is 0.6 of key time. 9.75 + 0.6 = 10.35
    // passes 9.8, 98% of the path's 10, so the position wraps back below 1.
    m_Train->m_Speed = 600.f; // 6 a step, 0.6 of key time: past 9.8
    Frame(10);
    EXPECT_LT(m_Train->m_CurrentX, 1.f);
    // A zombie does not step.
    m_Train->SetZombie(true);
    m_Train->m_CurrentX = 3.f;
    // A zombie takes no steps. Setting both received states to 3 keeps interpolation from moving
    // the position either.
    m_Train->m_StateFrom = m_Train->m_StateTo = 3.f;
    Frame(10);
    EXPECT_EQ(m_Train->m_CurrentX, 3.f);
}

TEST_F(CTrainTest, ZombieInterpolatesBetweenReceivedStates)
{
    m_Sector->AddMobil(m_Train.Get(), SceneAt(0, 0, 0));
    m_Train->SetWagon(m_Wagon.Get());
    m_Train->SetPath(MakePath());
    m_Train->SetZombie(true);
    CClassicBufferMemory stream;
    // The stream holds three floats: 2, 4 and NaN.
    const f32 values[] = {2.f, 4.f, std::nanf("")};
    stream.Write(values, sizeof(values));
    stream.Rewind();
    m_Train->ReadState(stream, 1, 0);
    m_Train->ReadStateNow(stream);
    // This third read takes the NaN, which is dropped, so the from and to states stay 2 and 4.
    m_Train->ReadState(stream, 1, 0); // not finite: dropped
    EXPECT_EQ(m_Train->m_StateFrom, 2.f);
    EXPECT_EQ(m_Train->m_StateTo, 4.f);
    // Reading from the emptied stream throws.
    EXPECT_THROW(m_Train->ReadState(stream, 0, 0), CClassicBufferException);
    Frame(37);
    // Interpolation runs over a 100 ms cycle. For example, a game time ending in 37 gives d = 0.37
    // and a position of 0.63 * 2 + 0.37 * 4 = 2.74.
    const f32 d = static_cast<f32>(GameTime() % 100) / 100.f;
    EXPECT_FLOAT_EQ(m_Train->m_CurrentX, (1.f - d) * 2.f + d * 4.f);
    CClassicBufferMemory written;
    m_Train->WriteTrainState(written);
    // The written state is the single f32 current position, 4 bytes long.
    ASSERT_EQ(written.GetSize(), 4u);
    EXPECT_EQ(*reinterpret_cast<const f32*>(written.GetData()), m_Train->m_CurrentX);
}

TEST_F(CTrainTest, FirstMotorbikeContactOnACarIsPushedAndPulled)
{
    m_Sector->AddMobil(m_Train.Get(), SceneAt(0, 0, 0));
    m_Train->SetWagon(m_Wagon.Get());
    m_Train->SetPath(MakePath());
    m_Train->PlaceCars(5.f);
    CMwNodRef<CSceneToyMotorbike> bike(new CSceneToyMotorbike);
    // The motorbike's solid gives it the mass of 2 used in the force below.
    bike->SetSolid(CMwNodRef<CPlugSolid>(NewMotorbikeSolid(0.35f, 2.f)).Get());
    bike->GetItem()->SetDynamicType(EHmsDynamicType_Point);
    m_Sector->AddMobil(bike.Get(), SceneAt(0, 0, 0));
    CMwNodRef<CSceneMobil> other(new CSceneMobil);
    other->GetItem()->SetDynamicType(EHmsDynamicType_Point);
    m_Sector->AddMobil(other.Get(), SceneAt(0, 0, 0));

    CHmsCorpus* corpus = m_Train->GetItem()->GetMainCorpus();
    ASSERT_NE(corpus, nullptr);
    const GmIso4& node = Car(1)->GetLocation();
    const auto touch = [&](CSceneMobil* mobil, CPlugTree* own, const GmVec3& local)
    {
        CHmsContact contact;
        contact.m_OwnTree = own;
        contact.m_OtherCorpus = mobil->GetItem()->GetMainCorpus();
        GmVec3 p;
        p.SetTransformed(local, node);
        contact.m_Point = p;
        corpus->GetContacts().Add(contact);
    };
    // The first contact is with a mobil that is not a motorbike, and the second has no car of the
    // train. Both are skipped. Only the third is handled, because the fourth comes after it and a
    // single contact is handled per step.
    touch(other.Get(), Car(0), {0.f, 0.f, 0.f}); // not a motorbike
    touch(bike.Get(), nullptr, {0.f, 0.f, 0.f}); // on no car
    touch(bike.Get(), Car(1), {0.f, 1.f, 0.5f}); // handled
    touch(bike.Get(), Car(2), {0.f, 9.f, 9.f});  // not: one a step
    bike->m_InputBrake = 0.f;
    m_Train->PushContacts();
    EXPECT_EQ(m_Train->m_ContactCarNumber, 1u);
    const GmVec3 v = m_Train->GetCarVelocities()[1];
    EXPECT_EQ(m_Train->m_ContactCarSpeed, v);
    // At rest: F = |V| u m / dt + u m / dt with m 2, dt 0.01; the pull is
    // (0, -1, -5) in the car's frame.
    const GmVec3 u = v.GetNormalized();
    GmVec3 pull;
    pull.SetRotated(GmVec3{0.f, -1.f, -5.f}, node.m_Rot);
    const GmVec3 expected = u * (v.GetLength() * 2.f / 0.01f) + u * (2.f / 0.01f) + pull;
    GmVec3 force;
    bike->GetItem()->GetForceSum(force);
    EXPECT_NEAR((force - expected).GetLength(), 0.f, 0.05f) << force.x << " " << force.y << " " << force.z;

    // Braking: no constant push.
    corpus->ClearContacts();
    touch(bike.Get(), Car(1), {0.f, 0.f, 0.f});
    bike->m_InputBrake = 0.5f;
    GmVec3 before;
    bike->GetItem()->GetForceSum(before);
    m_Train->PushContacts();
    bike->GetItem()->GetForceSum(force);
    EXPECT_NEAR((force - before - u * (v.GetLength() * 2.f / 0.01f)).GetLength(), 0.f, 0.05f);
    corpus->ClearContacts();
    // Both extra mobils are detached so that they do not outlive the fixture's sector.
    bike->Detach();
    other->Detach();
}

TEST_F(CTrainTest, PathNeedsAnIdentifierAndIsFoundAgainByIt)
{
    CLogCapture log;
    CMwNodRef<CScenePath> anonymous(new CScenePath);
    m_Train->SetPath(anonymous.Get());
    // A path without an identifier is logged and refused, so none is set.
    EXPECT_NE(log.Text().find("You cannot use a Path without an ID!\r\n"), std::string::npos);
    EXPECT_EQ(m_Train->GetPath(), nullptr);
    CScenePath* rails = MakePath("Rails");
    m_Train->SetPath(rails);
    EXPECT_EQ(m_Train->GetPath(), rails);
    CMwNodRef<CPlugTree> notAPath(new CPlugTree);
    // A node that is not a path is refused, and the bound path stays.
    m_Train->SetPath(notAPath.Get()); // refused, the path kept
    EXPECT_EQ(m_Train->GetPath(), rails);
    // Without a sector the member answers none.
    EXPECT_EQ(TrainGetNod(*m_Train, Train::Member_Path), nullptr);

    // The links block writes the identifier; read back, the path binds in the scene.
    CMotorbikeRefArchive ar;
    CClassicBufferMemory stream;
    ar.OpenWrite(&stream);
    m_Train->m_Speed = 33.f;
    m_Train->ArchiveLinks(ar);
    ar.CloseWrite();
    // Writing the links records the path's identifier only. The train does not bind the path, and
    // the path gains no dependant.
    EXPECT_FALSE(m_Train->IsPathBound());
    EXPECT_EQ(rails->GetDependantCount(), 0u);
    CMwNodRef<Train> back(new Train);
    stream.Rewind();
    ar.OpenRead(&stream);
    back->ArchiveLinks(ar);
    ar.CloseRead();
    EXPECT_EQ(back->m_Speed, 33.f);
    EXPECT_EQ(back->GetPathId(), *rails->GetMwIdPtr());
    // Joining the sector binds the stored identifier to the listed "Rails" path, which then counts
    // one dependant.
    m_Sector->AddMobil(back.Get(), SceneAt(0, 0, 0));
    EXPECT_EQ(TrainGetNod(*back, Train::Member_Path), rails);
    EXPECT_EQ(rails->GetDependantCount(), 1u);
    // A path held by nothing else: released, the train forgets it.
    CMwNodRef<CScenePath> held(MakePath("Spur", 0.f, false));
    m_Path.Reset();
    // Switching to the unlisted "Spur" path drops the dependant on "Rails".
    back->SetPath(held.Get());
    EXPECT_EQ(back->GetPath(), held.Get());
    EXPECT_EQ(rails->GetDependantCount(), 0u);
    // Once nothing else holds "Spur", releasing it makes the train forget the path.
    held.Reset();
    EXPECT_EQ(back->GetPath(), nullptr);
    back->Detach();
}

TEST_F(CTrainTest, LinksBlockVersions)
{
    const MwId rails = MwId::CreateFromName("Rails");
    // Each stream is a version word, the "Rails" identifier, then the given words.
    const auto bytes = [&](u32 version, std::initializer_list<u32> rest)
    {
        CMotorbikeRefArchive ar;
        CClassicBufferMemory stream;
        ar.OpenWrite(&stream);
        ar.WriteNat32(&version);
        MwId id = rails;
        id.Archive(ar);
        for (u32 word : rest)
            ar.WriteNat32(&word);
        ar.CloseWrite();
        return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    };
    const auto read = [](Train& train, const std::string& data)
    {
        CMotorbikeRefArchive ar;
        CClassicBufferMemory stream;
        stream.Write(data.data(), static_cast<u32>(data.size()));
        stream.Rewind();
        ar.OpenRead(&stream);
        try
        {
            train.ArchiveLinks(ar);
        }
        catch (...)
        {
            ar.CloseRead(); // the stream is this scope's
            throw;
        }
        // The number of bytes left after reading shows whether the reader consumed every word.
        const u32 left = stream.GetRemaining();
        ar.CloseRead();
        return left;
    };
    const auto real = [](f32 v) { return std::bit_cast<u32>(v); };
    {
        CMwNodRef<Train> train(new Train);
        // Version 1 reads the identifier and consumes and drops the next word, so the speed keeps
        // its default of 70.
        EXPECT_EQ(read(*train, bytes(1, {77})), 0u); // one word dropped
        EXPECT_EQ(train->GetPathId(), rails);
        EXPECT_EQ(train->m_Speed, 70.f);
    }
    {
        CMwNodRef<Train> train(new Train);
        // Version 5 reads speed 12, friction 0.5 and attraction 3. It uses the one friction for
        // both front and back, and then consumes the three trailing words.
        EXPECT_EQ(read(*train, bytes(5, {real(12.f), real(0.5f), real(3.f), 0, 2, 0xFFFFFFFFu})), 0u);
        EXPECT_EQ(train->m_Speed, 12.f);
        EXPECT_EQ(train->m_FrictionFront, 0.5f);
        EXPECT_EQ(train->m_FrictionBack, 0.5f);
        EXPECT_EQ(train->m_Attraction, 3.f);
    }
    {
        CMwNodRef<Train> train(new Train);
        EXPECT_EQ(read(*train, bytes(2, {real(9.f)})), 0u);
        EXPECT_EQ(train->m_Speed, 9.f);
        // Version 7 is refused with an exception.
        EXPECT_THROW(read(*train, bytes(7, {})), CClassicBufferException);
    }
}

TEST_F(CTrainTest, ChunksByForm)
{
    CMotorbikeRefArchive ar;
    CMwNodRef<CPlugTree> tree(new CPlugTree);
    // Node references in the chunks are 1-based indexes into this table: 2 is the locomotive, 3
    // the tree, and 0 none.
    ar.m_Nods = {m_Wagon.Get(), m_Loco.Get(), tree.Get()};
    const auto real = [](f32 v) { return std::bit_cast<u32>(v); };
    const auto read = [&](Train& train, u32 chunk, std::initializer_list<u32> words)
    {
        CClassicBufferMemory stream;
        MotorbikePutWords(stream, words);
        stream.Rewind();
        ar.OpenRead(&stream);
        try
        {
            train.ArchiveChunk(ar, chunk);
        }
        catch (...)
        {
            ar.CloseRead(); // the stream is this scope's
            throw;
        }
        const u32 left = stream.GetRemaining();
        ar.CloseRead();
        return left;
    };
    {
        CMwNodRef<Train> t(new Train);
        // In this old form, only the one friction value 5 is read, and it serves front and back.
        // The locomotive-to-wagon distance is expected to be 1, a value this chunk leaves out.
        EXPECT_EQ(read(*t, Train::Chunk_Old2, {1, 2, real(0.2f), real(3.f), 2, real(5.f), real(6.f)}), 0u);
        EXPECT_EQ(t->m_WheelPlacement, 0.2f);
        EXPECT_EQ(t->m_DistanceBetweenCars, 3.f);
        EXPECT_EQ(t->m_DistanceLocoWagon, 1.f);
        EXPECT_EQ(t->m_FrictionFront, 5.f);
        EXPECT_EQ(t->m_FrictionBack, 5.f);
        EXPECT_EQ(t->m_Attraction, 6.f);
        EXPECT_EQ(t->GetTree()->GetChildCount(), 2u);
    }
    {
        CMwNodRef<Train> t(new Train);
        EXPECT_EQ(
            read(*t, Train::Chunk_Old3, {0, 2, real(0.2f), real(3.f), 9999, real(5.f), real(6.f), real(7.f)}),
            0u);
        EXPECT_EQ(t->GetWagon(), nullptr);
        EXPECT_EQ(t->GetLoco(), m_Loco.Get());
        EXPECT_EQ(t->m_DistanceLocoWagon, 3.f);
        EXPECT_EQ(t->m_FrictionFront, 5.f);
        EXPECT_EQ(t->m_FrictionBack, 6.f);
        EXPECT_EQ(t->m_Attraction, 7.f);
        EXPECT_EQ(t->m_NbCars, Train::MaxCars);
    }
    {
        CMwNodRef<Train> t(new Train);
        // Reference 3 is the tree, which is not a solid, so using it as the wagon throws.
        EXPECT_THROW(read(*t, Train::Chunk_Current, {3, 2}), CClassicBufferException); // a tree as wagon
    }
    // The current form written and read back.
    CMwNodRef<Train> t(new Train);
    t->SetWagon(m_Wagon.Get());
    t->SetLoco(m_Loco.Get());
    t->m_DistanceLocoWagon = 2.5f;
    t->m_UseLocoAsTail = 1;
    CClassicBufferMemory stream;
    ar.OpenWrite(&stream);
    t->ArchiveChunk(ar, Train::Chunk_Current);
    ar.CloseWrite();
    // The current form writes ten 32-bit words, 40 bytes.
    EXPECT_EQ(stream.GetSize(), 4u * 10);
    stream.Rewind();
    CMwNodRef<Train> back(new Train);
    ar.OpenRead(&stream);
    back->ArchiveChunk(ar, Train::Chunk_Current);
    ar.CloseRead();
    EXPECT_EQ(back->GetWagon(), m_Wagon.Get());
    EXPECT_EQ(back->m_DistanceLocoWagon, 2.5f);
    EXPECT_EQ(back->m_UseLocoAsTail, 1u);
    // Reading back with UseLocoAsTail rebuilds the cars, and the third car is the locomotive
    // again.
    EXPECT_EQ(back->GetTree()->GetChild(2)->GetModel(), m_Loco.Get());
}

TEST_F(CTrainTest, CommandsAreAddedOnceAcrossEntries)
{
    m_Sector->AddMobil(m_Train.Get(), SceneAt(0, 0, 0));
    // Joining a sector registers three commands. Leaving and joining again does not add them a
    // second time.
    EXPECT_EQ(m_Train->m_Mechs.GetCmdCount(), 3u);
    m_Train->Detach();
    m_Sector->AddMobil(m_Train.Get(), SceneAt(0, 0, 0));
    EXPECT_EQ(m_Train->m_Mechs.GetCmdCount(), 3u);
}
} // namespace

// ---------------------------------------------------------------- fuzz seeds

namespace
{
// The text of a fuzz target's source.
std::string RailFuzzSource(const char* target)
{
    // The target's source file is read from a folder found relative to the test data. A missing
    // file gives empty text.
    std::ifstream in(std::string(SALVORIN_TEST_DATA) + "/../../fuzz/" + target + ".cpp");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The index of a class in the toy chunk target's list.
s32 RailToyChunkIndex(const char* className)
{
    // The class list is the text from "s_ToyClasses[] = {" up to the next "};". Either marker
    // missing gives -1.
    const std::string source = RailFuzzSource("scene_toy_chunks");
    const size_t begin = source.find("s_ToyClasses[] = {");
    const size_t end = source.find("};", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return -1;
    const std::string list = source.substr(begin, end - begin);
    const size_t at = list.find(std::string(className) + "::ClassId");
    if (at == std::string::npos)
        return -1;
    s32 index = 0;
    // The index counts the "::ClassId" entries that come before the class's own entry. For
    // example, a class in third place gets 2.
    for (size_t pos = list.find("::ClassId"); pos < at; pos = list.find("::ClassId", pos + 1))
        ++index;
    return index;
}

// The number of the state reader whose comment line names the text.
s32 RailStateReaderIndex(const char* what)
{
    std::stringstream lines(RailFuzzSource("toy_state_streams"));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("//   ", 0) == 0 && line.find(what) != std::string::npos)
            return std::stoi(line.substr(5));
    return -1;
}

class CRailSeedTest : public CBoatArchiveTest
{
protected:
    // Saved, written as a seed after its class's index, and loaded back.
    void Seed(CMwNod* nod, const char* className, const char* name)
    {
        SCOPED_TRACE(name);
        const s32 index = RailToyChunkIndex(className);
        ASSERT_GE(index, 0);
        const std::string bytes = Save(nod);
        // The seed's prefix is one byte holding the class's index in the toy chunk list.
        WriteFuzzSeed(name, bytes.data(), bytes.size(), std::string(1, static_cast<char>(index)));
        const CMwNodRef<CMwNod> back = Load(bytes);
        ASSERT_TRUE(back);
        // The saved bytes must load back as a node of the same class.
        EXPECT_EQ(back->GetClassId(), nod->GetClassId());
    }
};

TEST_F(CRailSeedTest, ToyChunkSeedsLoadBack)
{
    CMwNodRef<Train> plain(new Train);
    Seed(plain.Get(), "CSceneToyTrain", "train-new");
    CMwNodRef<Train> train(new Train);
    CMwNodRef<CPlugSolid> wagon(NewTrainModel());
    train->SetWagon(wagon.Get());
    train->SetLoco(CMwNodRef<CPlugSolid>(NewTrainModel()).Get());
    train->m_UseLocoAsTail = 1;
    train->Rebuild();
    Seed(train.Get(), "CSceneToyTrain", "train-models");

    CMwNodRef<CSceneToySubway> subway(new CSceneToySubway);
    subway->m_WantedLineCount = 2;
    subway->m_UseCubeFiles = 1;
    Seed(subway.Get(), "CSceneToySubway", "subway-cube-files");

    CMwNodRef<CSceneToyLeash> leash(new CSceneToyLeash);
    CMwNodRef<CSceneMobil> a(new CSceneMobil), b(new CSceneMobil);
    leash->LinkMobil(a.Get(), 0);
    leash->LinkMobil(b.Get(), 1);
    leash->CreateLine();
    Seed(leash.Get(), "CSceneToyLeash", "leash-chain");
}

TEST_F(CRailSeedTest, StateStreamSeed)
{
    const s32 reader = RailStateReaderIndex("toy train");
    ASSERT_GE(reader, 0);
    const f32 states[] = {1.f, 2.5f, 3.f};
    // The seed's prefix byte selects the train's state reader, followed by three raw f32 states.
    WriteFuzzSeed("train-states", states, sizeof(states), std::string(1, static_cast<char>(reader)));
    CClassicBufferMemory stream;
    stream.Write(states, sizeof(states));
    stream.Rewind();
    CMwNodRef<Train> train(new Train);
    // Two reads consume the first two floats, 1 and 2.5, as the from and to states. The third
    // float, 3, is never read.
    train->ReadState(stream, 1, 0);
    train->ReadState(stream, 0, 0);
    EXPECT_EQ(train->m_StateFrom, 1.f);
    EXPECT_EQ(train->m_StateTo, 2.5f);
}
} // namespace
