// CMwExample's Script holds a script's main block and gives it the example
// as this node.
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdScriptClasses.h"

#include <gtest/gtest.h>

namespace
{
using namespace MwTestPaths;
using E = CMwExample;

TEST(MwExampleScript, ScriptIsHeldAndToldItsNode)
{
    CMwClassInfo::InitAll();
    CMwExample::SetCounter(-1000);
    CMwNodRef<CMwExample> example(new CMwExample);
    EXPECT_EQ(CMwMemberInfo::FromMemberId(E::Member_Script)->AsClass()->m_ClassInfo,
              &CMwCmdBlockMain::s_MwClassInfo);
    CMwMemberPath path;
    const auto set = [&](CMwNod* value)
    {
        Fill(path, {M(E::Member_Script)});
        return example->ParamSet(&path, value);
    };

    CMwNodRef<CMwCmdBlockMain> block(new CMwCmdBlockMain);
    EXPECT_EQ(set(block.Get()), 0u);
    EXPECT_EQ(example->m_Script, block.Get());
    EXPECT_EQ(block->GetRefCount(), 2u);
    EXPECT_EQ(block->GetThisNod(), example.Get());
    // A new block accepts any node and keeps that class.
    EXPECT_EQ(block->GetThisClassId(), CMwNod::ClassId);

    // A block whose this class is 0 adopts the first node's class, once.
    block->SetThisClassId(0);
    EXPECT_EQ(set(nullptr), 0u);
    EXPECT_EQ(set(block.Get()), 0u);
    EXPECT_EQ(block->GetThisClassId(), CMwExample::ClassId);
    CMwNodReals reals;
    block->SetThisNod(&reals);
    EXPECT_EQ(block->GetThisNod(), &reals);
    EXPECT_EQ(block->GetThisClassId(), CMwExample::ClassId);

    CMwNodRef<CMwCmdBlock> plain(new CMwCmdBlock);
    EXPECT_EQ(set(plain.Get()), static_cast<u32>(MwParam_NotFound));
    EXPECT_EQ(example->m_Script, block.Get());
    EXPECT_EQ(set(nullptr), 0u);
    EXPECT_EQ(block->GetRefCount(), 1u);
}
} // namespace
