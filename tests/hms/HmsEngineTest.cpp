/*
 * Checks the engine's node factory. The engine reports the base engine class and holds no
 * instances. Each entry of its factory table makes a node of that class both through the engine
 * and through the class record, and ids it does not serve give null.
 */
#include "hms/HmsEngine.h"

#include "hms/HmsPicker.h"

#include <gtest/gtest.h>

TEST(HmsEngine, AnswersAsTheEngineBase)
{
    CHmsEngine engine;
    EXPECT_EQ(engine.GetClassId(), CMwEngine::ClassId);
    EXPECT_TRUE(engine.IsKindOf(CMwEngine::ClassId));
    EXPECT_EQ(engine.GetInstanceListCount(), 0u);
}

TEST(HmsEngine, CreatesEveryServedClassAndNothingElse)
{
    CHmsEngine engine;
    for (u32 i = 0; i < CHmsEngine::GetFactoryCount(); ++i)
    {
        const SMwFactoryEntry& entry = CHmsEngine::GetFactoryTable()[i];
        CMwNod* out = nullptr;
        // The new node comes back both as the result and through out, with the single reference
        // held by nod.
        CMwNodRef<CMwNod> nod(engine.CreateNodByClassId(entry.m_ClassId, &out));
        ASSERT_TRUE(nod) << entry.m_Name;
        EXPECT_EQ(out, nod.Get());
        EXPECT_EQ(nod->GetClassId(), entry.m_ClassId) << entry.m_Name;
        EXPECT_EQ(nod->GetRefCount(), 1u) << "new, then held here";
        // The class record makes the same class.
        const CMwClassInfo* info = CMwClassInfo::FromClassId(entry.m_ClassId);
        ASSERT_TRUE(info && info->GetFactory()) << entry.m_Name;
        CMwNodRef<CMwNod> made(info->GetFactory()());
        EXPECT_EQ(made->GetClassId(), entry.m_ClassId);
    }

    CMwNod* out = nullptr;
    // A newly made picker starts disabled, with its input position x at -1.
    CMwNodRef<CMwNod> picker(engine.CreateNodByClassId(CHmsPicker::ClassId, &out));
    ASSERT_TRUE(picker);
    EXPECT_EQ(static_cast<CHmsPicker*>(picker.Get())->m_IsEnabled, 0u);
    EXPECT_EQ(static_cast<CHmsPicker*>(picker.Get())->m_InputPosInViewport.x, -1.f);

    for (u32 classId : {0x06010000u, 0x06019000u, 0x06011000u, 0x0601A000u, 0x0A001000u, 0u})
    {
        // out is preset to a live node so the check proves that a refused id clears it to null.
        out = picker.Get();
        EXPECT_EQ(engine.CreateNodByClassId(classId, &out), nullptr) << std::hex << classId;
        EXPECT_EQ(out, nullptr);
    }
}
