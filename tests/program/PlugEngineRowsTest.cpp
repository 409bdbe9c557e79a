// With every module linked, each of the 86 rows of the resource engine's
// table answers: it creates a node (the building pattern, kit and tree among
// them) or names a class registered as abstract.
#include "plug/base/PlugEngine.h"

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

#include <gtest/gtest.h>

TEST(PlugEngineRows, EveryRowCreatesItsNode)
{
    CPlugEngine engine;
    ASSERT_EQ(CPlugEngine::GetFactoryCount(), 86u);
    u32 answered = 0;
    for (u32 i = 0; i < CPlugEngine::GetFactoryCount(); ++i)
    {
        const SMwFactoryEntry& row = CPlugEngine::GetFactoryTable()[i];
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(row.m_ClassId, nullptr);
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(row.m_ClassId);
        const bool abstract = info && info->m_ClassId == row.m_ClassId && !nod;
        EXPECT_TRUE(nod || abstract) << row.m_Name;
        answered += nod || abstract ? 1u : 0u;
    }
    EXPECT_EQ(answered, 86u);
    for (u32 id : {0x09053000u, 0x09054000u, 0x09061000u})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_NE(nod.Get(), nullptr);
        EXPECT_EQ(nod->GetClassId(), id);
    }
}
