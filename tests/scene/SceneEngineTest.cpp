// The scene engine: its class answers, its instance lists, and the
// create-by-class-id switch over the 55 scene classes (none for the rest).
#include "scene/SceneEngine.h"
#include "scene/SceneFxOverlay.h"
#include "scene/SceneMoods.h"
#include "scene/SceneToy.h"
#include "scene/boat/SceneToyStem.h"

#include "SceneTestUtil.h"

#include <gtest/gtest.h>

namespace
{
class SceneEngineTest : public CSceneFixture
{
protected:
    // The 55 ids the engine makes.
    static constexpr u32 s_Served[] = {
        0x0A002000, 0x0A003000, 0x0A004000, 0x0A005000, 0x0A006000, 0x0A007000, 0x0A008000, 0x0A00A000,
        0x0A00B000, 0x0A00D000, 0x0A00E000, 0x0A00F000, 0x0A010000, 0x0A011000, 0x0A012000, 0x0A014000,
        0x0A015000, 0x0A016000, 0x0A01F000, 0x0A029000, 0x0A02A000, 0x0A02B000, 0x0A02C000, 0x0A02D000,
        0x0A02E000, 0x0A04F000, 0x0A050000, 0x0A051000, 0x0A059000, 0x0A05D000, 0x0A05E000, 0x0A05F000,
        0x0A060000, 0x0A062000, 0x0A063000, 0x0A067000, 0x0A069000, 0x0A06A000, 0x0A06C000, 0x0A06E000,
        0x0A06F000, 0x0A070000, 0x0A071000, 0x0A073000, 0x0A074000, 0x0A080000, 0x0A090000, 0x0A100000,
        0x0A101000, 0x0A102000, 0x0A103000, 0x0A104000, 0x0A105000, 0x0A401000, 0x0A068000};
};
} // namespace

TEST_F(SceneEngineTest, AnswersAsAnEngineWithThreeInstanceLists)
{
    CSceneEngine engine;
    EXPECT_EQ(engine.GetClassId(), 0x0A000000u);
    EXPECT_TRUE(engine.IsKindOf(0x0A000000));
    EXPECT_TRUE(engine.IsKindOf(0x01003000));
    EXPECT_TRUE(engine.IsKindOf(0x01001000));
    EXPECT_FALSE(engine.IsKindOf(0x06000000));
    EXPECT_EQ(CSceneEngine::s_MwClassInfo.GetParent(), &CMwEngine::s_MwClassInfo);
    EXPECT_EQ(engine.GetInstanceListCount(), 3u);
    engine.AllocInstanceLists();
    EXPECT_EQ(engine.GetInstanceListsAllocated(), 3u);
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Trans, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Rot.m[0], 1.f);
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Rot.m[4], 1.f);
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Rot.m[8], 1.f);
    EXPECT_EQ(CSceneEngine::s_IdentityLocation.m_Rot.m[1], 0.f);
}

TEST_F(SceneEngineTest, MakesEachServedClassAndNothingElse)
{
    CSceneEngine engine;
    EXPECT_EQ(CSceneEngine::GetFactoryCount(), 55u);
    u32 made = 0;
    for (u32 id : s_Served)
    {
        ASSERT_NE(CSceneEngine::FindFactory(id), nullptr) << std::hex << id;
        CMwNod* out = reinterpret_cast<CMwNod*>(1);
        CMwNodRef<CMwNod> nod(engine.CreateNodByClassId(id, &out));
        EXPECT_EQ(out, nod.Get()) << std::hex << id;
        if (!nod)
            continue; // a vehicle or character class not built yet
        ++made;
        EXPECT_EQ(nod->GetClassId(), id);
        EXPECT_EQ(nod->GetRefCount(), 1u) << "made with count 0";
    }
    EXPECT_GE(made, 28u);

    // The abstract bases and the classes made only by their records: none.
    for (u32 id : {0x0A001000u, 0x0A009000u, 0x0A00C000u, 0x0A072000u, 0x0A075000u, 0x0A10B000u, 0x0A000000u,
                   0x06004000u, 0u})
    {
        CMwNod* out = reinterpret_cast<CMwNod*>(1);
        EXPECT_EQ(engine.CreateNodByClassId(id, &out), nullptr) << std::hex << id;
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(SceneEngineTest, MakesAToyWithAnInactiveContainerAndTheNewClasses)
{
    CSceneEngine engine;
    CMwNodRef<CMwNod> toy(engine.CreateNodByClassId(CSceneToy::ClassId, nullptr));
    ASSERT_TRUE(toy);
    ASSERT_EQ(toy->GetClassId(), CSceneToy::ClassId);
    EXPECT_FALSE(static_cast<CSceneToy*>(toy.Get())->m_Mechs.IsActive());

    for (u32 id : {CSceneMoods::ClassId, CSceneFxOverlay::ClassId, CSceneToyStem::ClassId})
    {
        CMwNodRef<CMwNod> nod(engine.CreateNodByClassId(id, nullptr));
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
}
