// The scene engine: its class answers, its instance lists, and the
// create-by-class-id switch over the 54 scene classes (none for the rest,
// the classes made only through the class registry among them).
#include "scene/SceneEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "scene/Scene.h"
#include "scene/SceneFx.h"
#include "scene/SceneFxOverlay.h"
#include "scene/SceneMoods.h"
#include "scene/ScenePoc.h"
#include "scene/ScenePocEmitter.h"
#include "scene/ScenePocLinkWatcher.h"
#include "scene/SceneToy.h"
#include "scene/boat/BoatParam.h"
#include "scene/boat/BoatSounds.h"
#include "scene/boat/Manoeuvre.h"
#include "scene/boat/SceneToyBoatInfo.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteoElements.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleFixe.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/boat/Voile.h"
#include "scene/toys/SceneMobilTraffic.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"
#include "scene/toys/SceneToyControlPannel.h"
#include "scene/toys/SceneToyVehicleTunings.h"

#include "SceneTestUtil.h"

#include <gtest/gtest.h>

namespace
{
// Adds nothing to CSceneFixture; it gives these tests the fixture's scene setup under their own
// suite name.
class SceneEngineTest : public CSceneFixture
{
};

// One row of the served table: an id the engine's switch must make and the class-info name the
// made node must report, also used as the SCOPED_TRACE label so a failure names the class.
struct SSceneEngineServed
{
    u32 m_ClassId;
    const char* m_Name;
};

// The 54 classes the engine makes, by id.
constexpr SSceneEngineServed s_SceneEngineServed[] = {
    {0x0A002000, "CScene2d"},
    {0x0A003000, "CScene3d"},
    {0x0A004000, "CSceneSector"},
    {0x0A005000, "CSceneObject"},
    {0x0A006000, "CSceneGate"},
    {0x0A007000, "CSceneLocation"},
    {0x0A008000, "CScenePath"},
    {0x0A00A000, "CSceneCamera"},
    {0x0A00B000, "CSceneLight"},
    {0x0A00D000, "CSceneListener"},
    {0x0A00E000, "CSceneSoundSource"},
    {0x0A00F000, "CScenePocLink"},
    {0x0A010000, "CScenePocLinkTarget"},
    {0x0A011000, "CSceneMobil"},
    {0x0A012000, "CSceneToy"},
    {0x0A014000, "CSceneObjectLink"},
    {0x0A015000, "CScenePocLinkPath"},
    {0x0A016000, "CSceneObjectLinkBlend"},
    {0x0A01F000, "CSceneMessageHandler"},
    {0x0A029000, "CSceneToyVehicleTuning"},
    {0x0A02A000, "CSceneToyTrail"},
    {0x0A02B000, "CSceneToyVehicle"},
    {0x0A02C000, "CSceneMobilClouds"},
    {0x0A02D000, "CSceneToyBroomstick"},
    {0x0A02E000, "CSceneMobilBuilding"},
    {0x0A04F000, "CSceneToyDisplayProgress"},
    {0x0A050000, "CSceneToyDisplayHistogram"},
    {0x0A051000, "CSceneToyDisplayGraph"},
    {0x0A059000, "CSceneField"},
    {0x0A05D000, "CSceneMoods"},
    {0x0A05E000, "CSceneMobilLeaves"},
    {0x0A05F000, "CSceneToyMotorbike"},
    {0x0A060000, "CScenePocLinkTargetSmooth"},
    {0x0A062000, "CSceneTrafficGraph"},
    {0x0A063000, "CSceneTrafficPath"},
    {0x0A067000, "CSceneToyFilaments"},
    {0x0A069000, "CSceneMobilFlockAttractor"},
    {0x0A06A000, "CSceneExtraFlocking"},
    {0x0A06C000, "CSceneExtraFlockingCharacters"},
    {0x0A06E000, "CSceneToySubway"},
    {0x0A06F000, "CSceneToyBird"},
    {0x0A070000, "CSceneMobilSnow"},
    {0x0A071000, "CSceneToyLeash"},
    {0x0A073000, "CSceneFxVisionK"},
    {0x0A074000, "CSceneFxOverlay"},
    {0x0A080000, "CSceneMobilParticlesFX"},
    {0x0A090000, "CSceneToyTrain"},
    {0x0A100000, "CSceneToyBoat"},
    {0x0A101000, "CSceneToySea"},
    {0x0A102000, "CSceneToySandYacht"},
    {0x0A103000, "CSceneToyVehicleDunestrel"},
    {0x0A104000, "CSceneToyStem"},
    {0x0A105000, "CSceneToyMeteo"},
    {0x0A401000, "CSceneToyCharacter"},
};

// The scene classes made only through the class registry: the abstract
// bases, then the classes their owners make or read.
constexpr u32 s_SceneEngineAbstract[] = {CScene::ClassId, CScenePoc::ClassId, CScenePocEmitter::ClassId,
                                         CSceneFx::ClassId};
// Unlike the abstract bases, each id here must have a factory in the global registry: the second
// test refuses each through the engine, then builds one through the registry and checks its class
// id.
constexpr u32 s_SceneEngineRegistryOnly[] = {CSceneToyControlPannel::ClassId,
                                             CSceneToyVehicleTunings::ClassId,
                                             CSceneMobilTraffic::ClassId,
                                             CSceneMotorbikeEnvMaterial::ClassId,
                                             CSceneToyBoatInfo::ClassId,
                                             CSceneToyMeteoElements::ClassId,
                                             CSceneToyDeventIndicator::ClassId,
                                             CManoeuvre::ClassId,
                                             CScenePocLinkWatcher::ClassId,
                                             CSceneToySeaHoule::ClassId,
                                             CVoile::ClassId,
                                             CSceneToySeaHouleTable::ClassId,
                                             CSceneToySeaHouleFixe::ClassId,
                                             CBoatParam::ClassId,
                                             CBoatSounds::ClassId};
} // namespace

TEST_F(SceneEngineTest, AnswersAsAnEngineWithThreeInstanceLists)
{
    CSceneEngine engine;
    // The engine answers kind-of for its own id and for 0x01003000 and 0x01001000, and not for
    // 0x06000000; the parent check below pins CMwEngine as its direct parent.
    EXPECT_EQ(engine.GetClassId(), 0x0A000000u);
    EXPECT_TRUE(engine.IsKindOf(0x0A000000));
    EXPECT_TRUE(engine.IsKindOf(0x01003000));
    EXPECT_TRUE(engine.IsKindOf(0x01001000));
    EXPECT_FALSE(engine.IsKindOf(0x06000000));
    EXPECT_EQ(CSceneEngine::s_MwClassInfo.GetParent(), &CMwEngine::s_MwClassInfo);
    // The count of instance lists is fixed at 3 before anything is allocated, and
    // AllocInstanceLists must then allocate exactly that many.
    EXPECT_EQ(engine.GetInstanceListCount(), 3u);
    engine.AllocInstanceLists();
    EXPECT_EQ(engine.GetInstanceListsAllocated(), 3u);
    // The identity location has a zero translation and a 3x3 rotation whose diagonal, at indices
    // 0, 4 and 8, is 1; index 1 is checked as one off-diagonal entry that must be 0.
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Trans, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Rot.m[0], 1.f);
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Rot.m[4], 1.f);
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Rot.m[8], 1.f);
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Rot.m[1], 0.f);
}

TEST_F(SceneEngineTest, MakesEachServedClassAndNothingElse)
{
    CSceneEngine engine;
    // The factory count must equal the table's 54 rows, so a class added to the switch without a
    // row here makes this test fail.
    EXPECT_EQ(CSceneEngine::GetFactoryCount(), 54u);
    for (const SSceneEngineServed& served : s_SceneEngineServed)
    {
        SCOPED_TRACE(served.m_Name);
        ASSERT_NE(CSceneEngine::FindFactory(served.m_ClassId), nullptr);
        // The out-parameter starts as the non-null pointer 1, so the equality check below proves
        // CreateNodByClassId overwrote it with the new node rather than leaving it alone.
        CMwNod* out = reinterpret_cast<CMwNod*>(1);
        CMwNodRef<CMwNod> nod(engine.CreateNodByClassId(served.m_ClassId, &out));
        ASSERT_TRUE(nod);
        EXPECT_EQ(out, nod.Get());
        EXPECT_EQ(nod->GetClassId(), served.m_ClassId);
        EXPECT_STREQ(nod->GetClassInfo()->GetName(), served.m_Name);
        // The wrapping CMwNodRef is the node's only holder here, so a factory that kept a
        // reference of its own would leave a count of 2.
        EXPECT_EQ(nod->GetRefCount(), 1u) << "made with count 0";
    }

    // The registry-only classes: the engine makes none of them, while the
    // registry makes every one that is not abstract.
    const auto answersNone = [&](u32 id)
    {
        // The same non-null start value, so a refusal must actively reset the out-parameter to
        // null as well as return null.
        CMwNod* out = reinterpret_cast<CMwNod*>(1);
        EXPECT_EQ(CSceneEngine::FindFactory(id), nullptr) << std::hex << id;
        EXPECT_EQ(engine.CreateNodByClassId(id, &out), nullptr) << std::hex << id;
        EXPECT_EQ(out, nullptr) << std::hex << id;
    };
    // The abstract bases are only checked for refusal; no registry construction is attempted for
    // them.
    for (u32 id : s_SceneEngineAbstract)
        answersNone(id);
    for (u32 id : s_SceneEngineRegistryOnly)
    {
        answersNone(id);
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(id);
        ASSERT_NE(info, nullptr) << std::hex << id;
        ASSERT_NE(info->GetFactory(), nullptr) << info->GetName();
        // The registry-made node goes straight into a CMwNodRef, so it is released at the end of
        // each loop pass.
        CMwNodRef<CMwNod> made(info->GetFactory()());
        ASSERT_TRUE(made) << info->GetName();
        EXPECT_EQ(made->GetClassId(), id);
    }
    // Ids of no scene class.
    for (u32 id : {0x0A001000u, 0x0A009000u, 0x0A00C000u, 0x0A072000u, 0x0A075000u, 0x0A10B000u, 0x0A000000u,
                   0x06004000u, 0u})
        answersNone(id);
}

TEST_F(SceneEngineTest, MakesAToyWithAnInactiveContainerAndTheNewClasses)
{
    CSceneEngine engine;
    // A null out-parameter is accepted: creation still returns the node, and nothing is written
    // through the pointer.
    CMwNodRef<CMwNod> toy(engine.CreateNodByClassId(CSceneToy::ClassId, nullptr));
    ASSERT_TRUE(toy);
    ASSERT_EQ(toy->GetClassId(), CSceneToy::ClassId);
    // A toy made by the engine starts with its m_Mechs container inactive.
    EXPECT_FALSE(static_cast<CSceneToy*>(toy.Get())->m_Mechs.IsActive());

    // These three ids are also in the served table; this loop checks again that each one is made
    // with a null out-parameter and reports its own class id.
    for (u32 id : {CSceneMoods::ClassId, CSceneFxOverlay::ClassId, CSceneToyStem::ClassId})
    {
        CMwNodRef<CMwNod> nod(engine.CreateNodByClassId(id, nullptr));
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
}
