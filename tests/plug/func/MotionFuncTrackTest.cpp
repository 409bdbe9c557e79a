// The player's clock (period and phase setters) and the function tracks'
// targets, held by dependency links that a departing target clears.
#include "plug/func/FuncShader.h"
#include "plug/func/FuncTree.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionLight.h"
#include "anim/MotionPlayer.h"
#include "plug/func/MotionShader.h"
#include "plug/func/MotionTrackTree.h"
#include "plug/func/MotionTrackVisual.h"
#include "foundation/nod/MwClassInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class MotionFuncTrack : public testing::Test
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
};

// The clock's position in its period at time t (in [0, 1)).
f32 PositionAt(const CMotionCmdBase& clock, u32 t)
{
    const u32 p = clock.GetPeriod();
    return static_cast<f32>((static_cast<u32>(p * clock.GetPhase()) + t) % p) / static_cast<f32>(p);
}
} // namespace

TEST_F(MotionFuncTrack, PlayerMakesItsClock)
{
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    CMotionCmdBase* clock = player->GetBaseCmd();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetOwnerPlayer(), player.Get());
    EXPECT_EQ(clock->GetPeriod(), 1000u);
    EXPECT_EQ(clock->GetPhase(), 0.f);
    EXPECT_FALSE(clock->IsAbsolutePhase());
    EXPECT_EQ(clock->GetWaveType(), u32(CMotionCmdBase::EWave_SawTooth));
}

TEST_F(MotionFuncTrack, SetPeriodKeepsThePositionAndCountsZeroAsOne)
{
    CMwNodRef<CMotionCmdBase> clock(new CMotionCmdBase);
    u32 now = 2300;
    clock->SetTimeSource(&now);
    clock->SetAbsolutePhase(true);
    clock->SetPhase(0.25f);
    const f32 before = PositionAt(*clock, now); // (250 + 2300) mod 1000 = 0.55
    EXPECT_NEAR(before, 0.55f, 1e-4f);
    clock->SetPeriod(500);
    EXPECT_EQ(clock->GetPeriod(), 500u);
    EXPECT_NEAR(PositionAt(*clock, now), before, 2e-3f);

    clock->SetPeriod(0);
    EXPECT_EQ(clock->GetPeriod(), 1u);
}

TEST_F(MotionFuncTrack, SetPhaseClampsToZeroToOne)
{
    CMwNodRef<CMotionCmdBase> clock(new CMotionCmdBase);
    // Stopped, relative phase: stored clamped, the value from the request.
    clock->SetPhase(1.5f);
    EXPECT_EQ(clock->GetPhase(), 1.f);
    EXPECT_EQ(clock->GetNormedValue(), 1.5f);
    clock->SetPhase(-2.f);
    EXPECT_EQ(clock->GetPhase(), 0.f);
    clock->SetPhase(std::numeric_limits<f32>::quiet_NaN());
    EXPECT_EQ(clock->GetPhase(), 0.f);

    // Absolute phase: only the phase, clamped.
    clock->SetAbsolutePhase(true);
    clock->SetPhase(0.75f);
    EXPECT_EQ(clock->GetPhase(), 0.75f);
    clock->SetPhase(3.f);
    EXPECT_EQ(clock->GetPhase(), 1.f);
}

// A target that is destroyed or released leaves its track without it; the
// function stays counted by the track, except the shader track's, which is
// a dependency link too.
TEST_F(MotionFuncTrack, TargetsAreDependencyLinks)
{
    CMwNodRef<CMotionTrackTree> tree(new CMotionTrackTree);
    CMwNodRef<CFuncTree> func(new CFuncTree);
    auto* node = new CMwNod; // destroyed outright
    tree->SetTree(node);
    tree->SetFuncTree(func.Get());
    EXPECT_EQ(node->GetDependantCount(), 1u);
    EXPECT_EQ(func->GetRefCount(), 2u);
    EXPECT_TRUE(tree->MovesOwner());
    delete node;
    EXPECT_EQ(tree->GetTree(), nullptr);
    EXPECT_EQ(tree->GetFuncTree(), func.Get());

    // Released to count 0: the track lets go and the node is collected.
    CMwNodRef<CMotionLight> light(new CMotionLight);
    CMwNodRef<CMwNod> description(new CMwNod);
    light->SetLight(description.Get());
    EXPECT_FALSE(light->MovesOwner());
    description.Reset();
    EXPECT_EQ(light->GetLight(), nullptr);

    // Both of the shader track's links; a retarget leaves the old node.
    CMwNodRef<CMotionShader> shader(new CMotionShader);
    CMwNodRef<CMwNod> first(new CMwNod);
    CMwNodRef<CMwNod> second(new CMwNod);
    CMwNodRef<CFuncShader> shaderFunc(new CFuncShader);
    shader->SetShader(first.Get());
    shader->SetFuncShader(shaderFunc.Get());
    EXPECT_EQ(shaderFunc->GetRefCount(), 1u);
    shader->SetShader(second.Get());
    EXPECT_EQ(first->GetDependantCount(), 0u);
    EXPECT_EQ(second->GetDependantCount(), 1u);
    shaderFunc.Reset();
    EXPECT_EQ(shader->GetFuncShader(), nullptr);
    EXPECT_EQ(shader->GetShader(), second.Get());

    // A track that goes first leaves its targets' dependants.
    CMwNodRef<CMwNod> visual(new CMwNod);
    {
        CMwNodRef<CMotionTrackVisual> track(new CMotionTrackVisual);
        track->SetVisual(visual.Get());
        EXPECT_EQ(visual->GetDependantCount(), 1u);
    }
    EXPECT_EQ(visual->GetDependantCount(), 0u);
}
