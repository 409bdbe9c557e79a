// The player's clock (period and phase setters) and the function tracks on
// plug targets: targets held by dependency links that a departing target
// clears, tree and visual targets found by Id in the owner mobil's solid,
// install conditions, runs with a state slot per track, the tree track's
// schemes, the shader track's Unapply, members and chunks.
#include "anim/FakeMotionSceneAccess.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/FuncLightColor.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionLight.h"
#include "anim/MotionPlayer.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/PlugTreeTestUtil.h"
#include "plug/func/FuncShader.h"
#include "plug/func/FuncTree.h"
#include "plug/func/FuncVisual.h"
#include "plug/func/MotionShader.h"
#include "plug/func/MotionTrackTree.h"
#include "plug/func/MotionTrackVisual.h"
#include "plug/solid/PlugSolid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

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

namespace
{
// A record the probe functions keep in a track's slot; counts the live ones.
class CProbeTrackRecord : public CFuncApplyRecord
{
public:
    CProbeTrackRecord() { ++s_Live; }
    ~CProbeTrackRecord() override { --s_Live; }
    static inline s32 s_Live = 0;
};

struct SProbeCall
{
    f32 m_Phase;
    CMwNod* m_Target;
    const CFuncApplyRecord* m_Record;
};

// Makes its record in the slot on first use and notes each call.
void NoteProbeCall(std::vector<SProbeCall>& calls, f32 phase, CMwNod* target, FuncApplyState& state)
{
    if (!state)
        state = std::make_unique<CProbeTrackRecord>();
    calls.push_back({phase, target, state.get()});
}

class CProbeFuncTree : public CFuncTree
{
public:
    void Apply(f32 phase, CPlugTree* tree, FuncApplyState& state) override
    {
        NoteProbeCall(m_Calls, phase, tree, state);
    }
    std::vector<SProbeCall> m_Calls;
};

class CProbeFuncVisual : public CFuncVisual
{
public:
    void Apply(f32 phase, CPlugVisual* visual, FuncApplyState& state) override
    {
        NoteProbeCall(m_Calls, phase, visual, state);
    }
    std::vector<SProbeCall> m_Calls;
};

class CProbeFuncShader : public CFuncShader
{
public:
    void Apply(f32 phase, CMwNod* shader) override { m_Calls.push_back({phase, shader, nullptr}); }
    void Unapply(CMwNod* shader) override
    {
        // Asked while the shader still lists the track: before it may go.
        m_Unapplied.push_back(shader);
        EXPECT_GE(shader->GetDependantCount(), 1u);
    }
    std::vector<SProbeCall> m_Calls;
    std::vector<CMwNod*> m_Unapplied;
};

CPlugTree* NewNamedTree(const char* name)
{
    auto* node = new CPlugTree;
    node->SetId(MwId::CreateFromName(name));
    return node;
}

// A mobil owner whose solid's tree is "Root" with "Flag" (its visual a box)
// and "Sail" under it.
class FuncTracks : public CSchedulerFixture
{
protected:
    FuncTracks()
        : m_Scope(m_Access), m_Owner(new CMwNod), m_Solid(new CPlugSolid), m_Player(new CMotionPlayer)
    {
        CPlugTree* root = NewNamedTree("Root");
        m_Flag = NewNamedTree("Flag");
        m_Visual = NewBoxVisual({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
        m_Flag->SetVisual(m_Visual, nullptr, false);
        root->AddChild(m_Flag);
        root->AddChild(NewNamedTree("Sail"));
        m_Solid->SetTree(root);
        m_Access.AddMobil(m_Owner.Get(), &m_MobilTime);
        m_Access.SetMobilSolid(m_Owner.Get(), m_Solid.Get());
        m_Player->SetOwner(m_Owner.Get());
    }
    // The tracks' slots are freed with them.
    ~FuncTracks() override
    {
        m_Player.Reset();
        EXPECT_EQ(CProbeTrackRecord::s_Live, 0);
    }

    // Frames of 100 ms on the game clock and the mobil's own.
    void Frames(u32 count)
    {
        for (u32 i = 0; i < count; ++i)
        {
            m_MobilTime += 100;
            Frame(100);
        }
    }
    f32 ClockValue() const { return m_Player->GetBaseCmd()->GetNormedValue(); }
    CMwCmdBuffer* Buffer(u32 scheme) const { return m_Core->GetSchemeBuffer(scheme); }

    CFakeMotionSceneAccess m_Access;
    CFakeMotionSceneAccessScope m_Scope;
    u32 m_MobilTime = 0;
    CMwNodRef<CMwNod> m_Owner;
    CMwNodRef<CPlugSolid> m_Solid;
    CMwNodRef<CMotionPlayer> m_Player;
    CPlugTree* m_Flag = nullptr;
    CPlugVisual* m_Visual = nullptr;
};

const MwId FlagId = MwId::CreateFromName("Flag");
} // namespace

// A target that is destroyed or released leaves its track without it; the
// function stays counted by the track, except the shader track's, which is
// a dependency link too.
TEST_F(MotionFuncTrack, TargetsAreDependencyLinks)
{
    CMwNodRef<CMotionTrackTree> tree(new CMotionTrackTree);
    CMwNodRef<CFuncTree> func(new CProbeFuncTree);
    auto* node = new CPlugTree; // destroyed outright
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
    CMwNodRef<CFuncShader> shaderFunc(new CProbeFuncShader);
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
    CMwNodRef<CPlugVisual> visual(NewBoxVisual({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}));
    {
        CMwNodRef<CMotionTrackVisual> track(new CMotionTrackVisual);
        track->SetVisual(visual.Get());
        EXPECT_EQ(visual->GetDependantCount(), 1u);
    }
    EXPECT_EQ(visual->GetDependantCount(), 0u);
}

TEST_F(FuncTracks, TreeTrackFindsItsNodeByIdAndRunsItsFunctionWithOneSlot)
{
    CMwNodRef<CProbeFuncTree> func(new CProbeFuncTree);
    CMwNodRef<CMotionTrackTree> track(new CMotionTrackTree);
    track->SetFuncTree(func.Get());
    track->SetTreeId(FlagId);
    EXPECT_EQ(track->GetTree(), nullptr) << "no owner yet";
    m_Player->AddTrack(track.Get());
    EXPECT_EQ(track->GetTree(), m_Flag);
    EXPECT_EQ(track->GetCmd(0)->GetBuffer(), Buffer(CMotionTrackTree::FrameScheme));

    m_Player->Play();
    EXPECT_TRUE(track->IsActive());
    Frames(3);
    ASSERT_EQ(func->m_Calls.size(), 3u);
    for (const SProbeCall& call : func->m_Calls)
    {
        EXPECT_EQ(call.m_Target, m_Flag);
        EXPECT_EQ(call.m_Record, func->m_Calls[0].m_Record) << "the same slot every run";
    }
    EXPECT_EQ(func->m_Calls.back().m_Phase, ClockValue());
    EXPECT_GT(ClockValue(), 0.0f);
    EXPECT_EQ(track->GetApplyState().get(), func->m_Calls[0].m_Record);

    // Another Id: the node it names; one no node has: none.
    track->SetTreeId(MwId::CreateFromName("Sail"));
    ASSERT_NE(track->GetTree(), nullptr);
    EXPECT_EQ(*track->GetTree()->GetMwIdPtr(), MwId::CreateFromName("Sail"));
    track->SetTreeId(MwId::CreateFromName("Keel"));
    EXPECT_EQ(track->GetTree(), nullptr);

    // An owner that is not a mobil resolves nothing: the node given stays.
    CMwNodRef<CMotionTrackTree> plain(new CMotionTrackTree);
    plain->SetTree(m_Flag);
    plain->SetTreeId(MwId::CreateFromName("Sail"));
    CMwNodRef<CMwNod> notMobil(new CMwNod);
    plain->SetOwner(notMobil.Get());
    EXPECT_EQ(plain->GetTree(), m_Flag);
}

TEST_F(FuncTracks, TreeTrackWhoseIdNamesNoNodeNeverInstalls)
{
    CMwNodRef<CProbeFuncTree> func(new CProbeFuncTree);
    CMwNodRef<CMotionTrackTree> track(new CMotionTrackTree);
    track->SetFuncTree(func.Get());
    track->SetTreeId(MwId::CreateFromName("Keel"));
    m_Player->AddTrack(track.Get());
    m_Player->Play();
    Frames(2);
    EXPECT_TRUE(m_Player->IsPlaying());
    EXPECT_FALSE(track->IsActive());
    EXPECT_FALSE(Buffer(CMotionTrackTree::FrameScheme)->Contains(track->GetCmd(0)));
    EXPECT_TRUE(func->m_Calls.empty());

    // Nor without a function, with its node.
    CMwNodRef<CMotionTrackTree> noFunc(new CMotionTrackTree);
    noFunc->SetTreeId(FlagId);
    m_Player->AddTrack(noFunc.Get());
    m_Player->Reinstall();
    EXPECT_EQ(noFunc->GetTree(), m_Flag);
    EXPECT_FALSE(noFunc->IsActive());
}

TEST_F(FuncTracks, DestroyingTheTreeUninstallsItsTrackAndThePlayerPlaysOn)
{
    CMwNodRef<CProbeFuncTree> func(new CProbeFuncTree);
    CMwNodRef<CMotionTrackTree> track(new CMotionTrackTree);
    track->SetFuncTree(func.Get());
    track->SetTreeId(FlagId);
    m_Player->AddTrack(track.Get());
    m_Player->Play();
    Frames(2);
    ASSERT_EQ(func->m_Calls.size(), 2u);
    m_Solid->GetTree()->DeleteChild(m_Flag);
    EXPECT_EQ(track->GetTree(), nullptr);
    EXPECT_FALSE(track->IsActive());
    EXPECT_TRUE(m_Player->IsPlaying());
    Frames(2);
    EXPECT_EQ(func->m_Calls.size(), 2u);
    EXPECT_TRUE(m_Player->IsPlaying());
}

TEST_F(FuncTracks, PhysicsPlayerMovesTreeTracksTo133AndBack)
{
    CMwNodRef<CProbeFuncTree> func(new CProbeFuncTree);
    CMwNodRef<CMotionTrackTree> track(new CMotionTrackTree);
    track->SetFuncTree(func.Get());
    track->SetTreeId(FlagId);
    CMwNodRef<CMotionTrackVisual> visual(new CMotionTrackVisual);
    m_Player->AddTrack(track.Get());
    m_Player->AddTrack(visual.Get());
    m_Player->Play();
    CMwCmd* cmd = track->GetCmd(0);
    ASSERT_TRUE(Buffer(24)->Contains(cmd));

    m_Player->SetIsPhysics(true);
    EXPECT_EQ(track->GetScheme(), CMotionTrackTree::PhysicsScheme);
    EXPECT_EQ(cmd->GetBuffer(), Buffer(133));
    EXPECT_TRUE(Buffer(133)->Contains(cmd)) << "a running track moves with its player";
    EXPECT_EQ(visual->GetCmd(0)->GetBuffer(), Buffer(24)) << "the others keep theirs";

    m_Player->SetIsPhysics(false);
    EXPECT_EQ(track->GetScheme(), CMotionTrackTree::FrameScheme);
    EXPECT_EQ(cmd->GetBuffer(), Buffer(24));
    EXPECT_TRUE(Buffer(24)->Contains(cmd));

    // A stopped player's track moves uninstalled and installs where it is.
    m_Player->Stop();
    m_Player->SetIsPhysics(true);
    EXPECT_FALSE(cmd->IsInstalled());
    m_Player->Play();
    EXPECT_TRUE(Buffer(133)->Contains(cmd));
}

TEST_F(FuncTracks, VisualTrackTakesTheVisualOfItsNodeAndInstallsWithAFunction)
{
    CMwNodRef<CProbeFuncVisual> func(new CProbeFuncVisual);
    func->SetPeriod(1.5f);
    CMwNodRef<CMotionTrackVisual> track(new CMotionTrackVisual);
    f32 seconds = 0.0f;
    EXPECT_FALSE(track->GetDuration(seconds)) << "no function, no length";
    track->SetTreeId(FlagId);
    m_Player->AddTrack(track.Get());
    EXPECT_EQ(track->GetVisual(), m_Visual);
    EXPECT_EQ(track->GetCmd(0)->GetBuffer(), Buffer(CMotionTrackVisual::RunScheme));
    m_Player->Play();
    EXPECT_FALSE(track->IsActive()) << "no function";

    track->SetFuncVisual(func.Get());
    EXPECT_TRUE(track->GetDuration(seconds));
    EXPECT_EQ(seconds, 1.5f);
    m_Player->Reinstall();
    EXPECT_TRUE(track->IsActive());
    Frames(2);
    ASSERT_EQ(func->m_Calls.size(), 2u);
    EXPECT_EQ(func->m_Calls[1].m_Target, m_Visual);
    EXPECT_EQ(func->m_Calls[1].m_Phase, ClockValue());
    EXPECT_EQ(func->m_Calls[1].m_Record, func->m_Calls[0].m_Record);

    // An Id that names no node: installed (an Id is assigned) but idle.
    CMwNodRef<CMotionTrackVisual> idle(new CMotionTrackVisual);
    idle->SetFuncVisual(func.Get());
    idle->SetTreeId(MwId::CreateFromName("Keel"));
    m_Player->AddTrack(idle.Get());
    m_Player->Reinstall();
    EXPECT_EQ(idle->GetVisual(), nullptr);
    EXPECT_TRUE(idle->IsActive());
    Frames(1);
    EXPECT_EQ(func->m_Calls.size(), 3u) << "only the first track applied";

    // The visual goes away: the track uninstalls.
    m_Flag->SetVisual(nullptr, nullptr, false);
    EXPECT_EQ(track->GetVisual(), nullptr);
    EXPECT_FALSE(track->IsActive());
    EXPECT_TRUE(m_Player->IsPlaying());
    Frames(1);
}

TEST_F(FuncTracks, ShaderTrackAppliesAndIsUnappliedWhenItsShaderGoes)
{
    CMwNodRef<CProbeFuncShader> func(new CProbeFuncShader);
    CMwNodRef<CMwNod> shader(new CMwNod);
    CMwNodRef<CMotionShader> track(new CMotionShader);
    track->SetShader(shader.Get());
    track->SetFuncShader(func.Get());
    EXPECT_FALSE(track->MovesOwner());
    m_Player->AddTrack(track.Get());
    EXPECT_EQ(track->GetCmd(0)->GetBuffer(), Buffer(CMotionShader::RunScheme));
    m_Player->Play();
    Frames(2);
    ASSERT_EQ(func->m_Calls.size(), 2u);
    EXPECT_EQ(func->m_Calls[1].m_Target, shader.Get());
    EXPECT_EQ(func->m_Calls[1].m_Phase, ClockValue());

    // Released: the function takes back what it added first, then the track
    // lets the shader go and uninstalls.
    CMwNod* released = shader.Get();
    shader.Reset();
    ASSERT_EQ(func->m_Unapplied.size(), 1u);
    EXPECT_EQ(func->m_Unapplied[0], released);
    EXPECT_EQ(track->GetShader(), nullptr);
    EXPECT_FALSE(track->IsActive());
    Frames(1);
    EXPECT_EQ(func->m_Calls.size(), 2u);

    // A track destroyed with both set unapplies; one missing either does not.
    CMwNodRef<CMwNod> other(new CMwNod);
    {
        CMwNodRef<CMotionShader> temporary(new CMotionShader);
        temporary->SetShader(other.Get());
        temporary->SetFuncShader(func.Get());
    }
    ASSERT_EQ(func->m_Unapplied.size(), 2u);
    EXPECT_EQ(func->m_Unapplied[1], other.Get());
    EXPECT_EQ(other->GetDependantCount(), 0u);
    {
        CMwNodRef<CMotionShader> noShader(new CMotionShader);
        noShader->SetFuncShader(func.Get());
    }
    EXPECT_EQ(func->m_Unapplied.size(), 2u);

    // The function released: no Unapply, the track uninstalls.
    CMwNodRef<CMotionShader> second(new CMotionShader);
    second->SetShader(other.Get());
    CMwNodRef<CProbeFuncShader> goes(new CProbeFuncShader);
    second->SetFuncShader(goes.Get());
    m_Player->AddTrack(second.Get());
    m_Player->Reinstall();
    EXPECT_TRUE(second->IsActive());
    goes.Reset();
    EXPECT_EQ(second->GetFuncShader(), nullptr);
    EXPECT_FALSE(second->IsActive());
}

TEST_F(FuncTracks, MembersAndChunksOfTheTreeAndVisualTracks)
{
    CMwNodRef<CMotionTrackTree> tree(new CMotionTrackTree);
    CMwNodRef<CMotionTrackVisual> visual(new CMotionTrackVisual);
    EXPECT_EQ(tree->GetMemberId(tree->GetMemberCount() - 2), CMotionTrackTree::MemberTree);
    EXPECT_EQ(tree->GetMemberId(tree->GetMemberCount() - 1), CMotionTrackTree::MemberFuncTree);
    EXPECT_EQ(visual->GetMemberId(visual->GetMemberCount() - 1), CMotionTrackVisual::MemberFuncVisual);
    EXPECT_EQ(visual->GetChunkFlags(CMotionTrackVisual::ChunkFuncOld), u32(MwChunk_Read));
    EXPECT_EQ(visual->GetChunkFlags(CMotionTrackVisual::ChunkFunc), u32(MwChunk_ReadWrite));
    EXPECT_EQ(tree->GetChunkFlags(CMotionTrackTree::ChunkFunc), u32(MwChunk_ReadWrite));

    // The function members take their own kind of function only.
    CMwNodRef<CProbeFuncTree> treeFunc(new CProbeFuncTree);
    CMwNodRef<CProbeFuncVisual> visualFunc(new CProbeFuncVisual);
    CMwMemberPath path;
    path.SetFromMemberIds({CMotionTrackTree::MemberFuncTree});
    EXPECT_EQ(tree->ParamSet(&path, treeFunc.Get()), u32(MwParam_Ok));
    EXPECT_EQ(tree->GetFuncTree(), treeFunc.Get());
    path.ResetCursor();
    EXPECT_NE(tree->ParamSet(&path, visualFunc.Get()), u32(MwParam_Ok));
    EXPECT_EQ(tree->GetFuncTree(), treeFunc.Get());
    path.SetFromMemberIds({CMotionTrackVisual::MemberFuncVisual});
    EXPECT_NE(visual->ParamSet(&path, treeFunc.Get()), u32(MwParam_Ok));
    path.ResetCursor();
    EXPECT_EQ(visual->ParamSet(&path, visualFunc.Get()), u32(MwParam_Ok));
    EXPECT_EQ(visual->GetFuncVisual(), visualFunc.Get());
    path.ResetCursor();
    EXPECT_EQ(visual->ParamSet(&path, nullptr), u32(MwParam_Ok));
    EXPECT_EQ(visual->GetFuncVisual(), nullptr);

    // Through files (no function: the test's functions are not in the
    // registry): the Id is kept and resolved when the owner is set.
    tree->SetFuncTree(nullptr);
    tree->SetTreeId(FlagId);
    visual->SetTreeId(FlagId);
    CFuncRoundTrip files;
    for (bool text : {false, true})
    {
        const std::vector<u8> treeBytes = files.Save(tree.Get(), text);
        WriteFuzzSeed(text ? "motion_track_tree_text" : "motion_track_tree_binary", treeBytes);
        CMwNodRef<CMotionTrackTree> treeCopy = files.Copy(tree.Get(), text);
        ASSERT_TRUE(treeCopy);
        EXPECT_EQ(treeCopy->GetTreeId(), FlagId);
        EXPECT_EQ(treeCopy->GetTree(), nullptr);
        treeCopy->SetOwner(m_Owner.Get());
        EXPECT_EQ(treeCopy->GetTree(), m_Flag);

        const std::vector<u8> visualBytes = files.Save(visual.Get(), text);
        WriteFuzzSeed(text ? "motion_track_visual_text" : "motion_track_visual_binary", visualBytes);
        CMwNodRef<CMotionTrackVisual> visualCopy = files.Copy(visual.Get(), text);
        ASSERT_TRUE(visualCopy);
        EXPECT_EQ(visualCopy->GetTreeId(), FlagId);
        visualCopy->SetOwner(m_Owner.Get());
        EXPECT_EQ(visualCopy->GetVisual(), m_Visual);
    }

    // A file whose tree or visual track refers to a function of another kind
    // (a light track's file with the track's class and chunk renamed) fails.
    CMwNodRef<CMotionLight> light(new CMotionLight);
    CMwNodRef<CFuncLightColor> lightFunc(new CFuncLightColor);
    light->SetFuncLight(lightFunc.Get());
    const std::vector<u8> lightBytes = files.Save(light.Get(), false);
    ASSERT_TRUE(files.Load(lightBytes)) << "the light track's own file loads";
    for (u32 trackId : {CMotionTrackTree::ClassId, CMotionTrackVisual::ClassId})
    {
        std::vector<u8> bytes = lightBytes;
        ASSERT_GT(ReplaceClassId(bytes, CMotionLight::ClassId, trackId), 0u);
        EXPECT_FALSE(files.Load(bytes)) << std::hex << trackId;
    }
}
