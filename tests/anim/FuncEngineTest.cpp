#include "anim/FuncEngine.h"
#include "anim/FuncKeys.h"
#include "anim/FuncSin.h"
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <numbers>

namespace
{
using namespace MwTestPaths;

// Creates through the engine; checks that out and the result agree.
CMwNodRef<CMwNod> Create(CFuncEngine& engine, u32 classId)
{
    CMwNod* out = reinterpret_cast<CMwNod*>(uptr{1});
    CMwNod* made = engine.CreateNodByClassId(classId, &out, nullptr);
    EXPECT_EQ(out, made) << std::hex << classId;
    if (made)
    {
        EXPECT_EQ(made->GetRefCount(), 0u);
    }
    return made;
}

TEST(FuncEngine, CreatesTheConcreteClassesBuiltHereOnly)
{
    CFuncEngine engine;
    EXPECT_EQ(CFuncEngine::EngineId, 0x05000000u);
    EXPECT_EQ(engine.GetInstanceListCount(), 0u);
    // Classes of the module that exist in this program, made with their own class.
    for (u32 id : {0x0500F000u, 0x05002000u, 0x0501A000u, 0x0502A000u, 0x05030000u, 0x05008000u, 0x05003000u,
                   0x05004000u, 0x0500A000u})
    {
        CMwNodRef<CMwNod> nod = Create(engine, id);
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
    CMwNodRef<CMwNod> keys = Create(engine, 0x05002000);
    EXPECT_EQ(static_cast<CFuncKeys*>(keys.Get())->GetKeyCount(), 0u);
    // The root, the plug bases and an id of another engine: null in both.
    for (u32 id : {0x05010000u, 0x0500B000u, 0x05011000u, 0x05018000u, 0x0501B000u, 0x0501C000u, 0x08036000u,
                   0x05000000u})
        EXPECT_FALSE(Create(engine, id)) << std::hex << id;
}

TEST(FuncEngine, FunctionRootHasNoIdentifierAndNoFactory)
{
    CMwNodRef<CFuncSin> sin = new CFuncSin;
    EXPECT_EQ(sin->GetMwIdPtr(), nullptr);
    EXPECT_TRUE(sin->IsKindOf(0x05010000));
    EXPECT_TRUE(sin->IsKindOf(0x01001000));
    EXPECT_EQ(CFunc::s_MwClassInfo.GetFactory(), nullptr);
    EXPECT_EQ(CFuncKeys::s_MwClassInfo.GetFactory(), nullptr);
    EXPECT_NE(CFuncSin::s_MwClassInfo.GetFactory(), nullptr);
}

TEST(FuncEngine, SinComputesOutWhenInIsSet)
{
    CMwNodRef<CFuncSin> sin = new CFuncSin;
    EXPECT_EQ(sin->GetIn(), 0.0f);
    EXPECT_EQ(sin->GetOut(), 0.0f);
    CMwMemberPath path;
    const f32 halfPi = std::numbers::pi_v<f32> / 2.0f;
    Fill(path, {M(CFuncSin::MemberIn)});
    ASSERT_EQ(sin->ParamSet(&path, &halfPi), 0u);
    EXPECT_EQ(sin->GetIn(), halfPi);
    EXPECT_EQ(sin->GetOut(), 1.0f);
    // Out is written directly and kept until the next set of In.
    const f32 seven = 7.0f;
    Fill(path, {M(CFuncSin::MemberOut)});
    ASSERT_EQ(sin->ParamSet(&path, &seven), 0u);
    EXPECT_EQ(sin->GetOut(), 7.0f);
    EXPECT_EQ(sin->GetIn(), halfPi);
}
} // namespace
