// The motion solid of a mobil whose shader holds a function list with an
// empty entry: the entry is skipped, the listed function gets its player.
#include "SceneTestUtil.h"

#include "anim/MotionPlayer.h"
#include "anim/Motions.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/func/FuncShaders.h"
#include "plug/func/MotionShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"

#include <gtest/gtest.h>

namespace
{
class SceneMobilShaderList : public CSceneFixture
{
};
} // namespace

// Builds a list whose entry 0 is emptied after the fact, puts it on a shader under a child node of
// the mobil's tree, and checks that the motion solid drives only the remaining function.
TEST_F(SceneMobilShaderList, EmptyEntriesOfAListGetNoPlayer)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    auto* root = new CPlugTree; // owned by the mobil's solid
    mobil->SetTree(root);
    CMwNodRef<CFuncShader> func(new CFuncShader);
    CMwNodRef<CFuncShader> gone(new CFuncShader);
    CMwNodRef<CFuncShaders> list(new CFuncShaders);
    // The list starts as gone at index 0 and func at index 1, so only a later clear can leave an
    // empty entry ahead of a live one.
    list->AddFuncShader(gone.Get());
    list->AddFuncShader(func.Get());
    CMwMemberPath path(2);
    path.SetFromMemberIds({CFuncShaders::MemberFuncShaders});
    path.Append(0, MwPathKind_Index);
    path.ResetCursor();
    ASSERT_EQ(list->ParamSet(&path, nullptr), MwParam_Ok);
    ASSERT_EQ(list->GetFuncShader(0), nullptr);

    CMwNodRef<CPlugShader> shader(new CPlugShaderApply);
    shader->SetFuncShader(list.Get());
    CMwNodRef<CPlugVisual> visual(new CPlugVisualQuads);
    auto* node = new CPlugTree; // owned by the root
    root->AddChild(node);
    node->SetVisual(visual.Get(), shader.Get(), false);

    // The solid is built from the tree as it now stands, so the list and the shader must be in
    // place before this call.
    mobil->CreateOrRefreshMotionSolid();
    CMotion* solid = mobil->GetMotionSolid();
    ASSERT_NE(solid, nullptr);
    // The solid may be a CMotions group or a single motion; in either case the player is the first
    // motion.
    CMotion* motion =
        solid->IsKindOf(CMotions::ClassId) ? static_cast<CMotions*>(solid)->GetMotion(0) : solid;
    ASSERT_TRUE(motion && motion->IsKindOf(CMotionPlayer::ClassId));
    auto* player = static_cast<CMotionPlayer*>(motion);
    // One track: the empty entry gets no player, and the list's live function is paired with the
    // shader that holds the list.
    ASSERT_EQ(player->GetTrackCount(), 1u);
    EXPECT_EQ(static_cast<CMotionShader*>(player->GetTrack(0))->GetFuncShader(), func.Get());
    EXPECT_EQ(static_cast<CMotionShader*>(player->GetTrack(0))->GetShader(), shader.Get());
    if (solid->IsKindOf(CMotions::ClassId))
    {
        EXPECT_EQ(static_cast<CMotions*>(solid)->GetMotionCount(), 1u);
    }
}
