// Mobil animation and visibility: the motion solid built from the tree's
// keyed functions, its play state across rebuilds, the visibility watch and
// the wake-up, the tree lights, and the per-camera visibility.
#include "SceneTestUtil.h"

#include "anim/FuncLight.h"
#include "anim/FuncLightColor.h"
#include "anim/MotionLight.h"
#include "anim/MotionPlayer.h"
#include "anim/Motions.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "light/GxLight.h"
#include "plug/func/FuncShaders.h"
#include "plug/func/FuncTree.h"
#include "plug/func/FuncVisual.h"
#include "plug/func/MotionShader.h"
#include "plug/func/MotionTrackTree.h"
#include "plug/func/MotionTrackVisual.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeLight.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/SceneCamera.h"
#include "scene/SceneLight.h"
#include "scene/SceneObjectLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
class SceneMobilAnim : public CSceneFixture
{
protected:
    SceneMobilAnim() : m_Mobil(new CSceneMobil), m_Root(new CPlugTree) { m_Mobil->SetTree(m_Root); }

    CPlugTree* AddNode(CPlugTree* parent)
    {
        auto* node = new CPlugTree; // owned by its parent
        parent->AddChild(node);
        return node;
    }
    // A node drawn with a new shader that holds the function.
    CPlugShader* AddShaded(CPlugTree* parent, CFuncShader* func)
    {
        CMwNodRef<CPlugShader> shader(new CPlugShaderApply);
        shader->SetFuncShader(func);
        CMwNodRef<CPlugVisual> visual(new CPlugVisualQuads);
        AddNode(parent)->SetVisual(visual.Get(), shader.Get(), false);
        return shader.Get();
    }
    CPlugTreeLight* AddLight(CPlugTree* parent, const char* name)
    {
        auto* light = new CPlugTreeLight;
        light->MakePoint();
        light->SetId(MwId::CreateFromName(name));
        parent->AddChild(light);
        return light;
    }
    CMotionPlayer* Player(u32 index) const
    {
        CMotion* solid = m_Mobil->GetMotionSolid();
        CMotion* motion = solid->IsKindOf(CMotions::ClassId) ? static_cast<CMotions*>(solid)->GetMotion(index)
                                                             : (index == 0 ? solid : nullptr);
        return static_cast<CMotionPlayer*>(motion);
    }
    // What the corpus drawing does for a drawn item with a wake callback.
    void Draw()
    {
        CHmsItem* item = m_Mobil->GetItem();
        ASSERT_NE(item->m_WakeCallback, nullptr);
        if (item->m_IsFrozen)
            item->m_WakeCallback(item->GetCallbackContext());
        else
            item->m_IsUnseen = 0;
    }

    CMwNodRef<CSceneMobil> m_Mobil;
    CPlugTree* m_Root; // the solid's
};

// A player that asks for the render callback and shows the mobil to every
// camera.
class CCameraMotion : public CMotionPlayer
{
public:
    bool WantsCameraRender() const override { return true; }
    void OnCameraRender(CHmsCamera*, bool* visible) override { *visible = true; }
};
} // namespace

TEST_F(SceneMobilAnim, NoKeyedFunctionGivesNoMotionSolidAndNoWatch)
{
    AddNode(AddNode(m_Root));
    m_Mobil->CreateOrRefreshMotionSolid();
    EXPECT_EQ(m_Mobil->GetMotionSolid(), nullptr);
    EXPECT_EQ(m_Mobil->GetVisibilityWatch(), nullptr);
    EXPECT_EQ(m_Mobil->GetItem()->m_WakeCallback, nullptr);
    EXPECT_FALSE(m_Mobil->IsMovedByMotion());
}

// Shader players first (one per function, two nodes sharing one), then the
// light, tree and visual players; each clock takes its function's period
// and phase against absolute time.
TEST_F(SceneMobilAnim, PlayersInOrderOneForEverySharedFunction)
{
    CMwNodRef<CFuncShader> shared(new CFuncShader);
    CMwNodRef<CFuncShader> other(new CFuncShader);
    CMwNodRef<CFuncShaders> list(new CFuncShaders);
    list->AddFuncShader(shared.Get());
    list->AddFuncShader(other.Get());
    CPlugTree* part = AddNode(m_Root);
    CPlugShader* first = AddShaded(part, shared.Get());
    CPlugShader* second = AddShaded(part, shared.Get());
    CPlugShader* both = AddShaded(m_Root, list.Get());

    CMwNodRef<CFuncLight> lightFunc(new CFuncLight);
    CPlugTreeLight* lamp = AddLight(m_Root, "Lamp");
    lamp->SetFuncLight(lightFunc.Get());
    CMwNodRef<CFuncTree> treeFunc(new CFuncTree);
    treeFunc->SetPeriod(2.5f);
    treeFunc->SetPhase(0.5f);
    CPlugTree* turning = AddNode(part);
    turning->SetFuncTree(treeFunc.Get());
    CMwNodRef<CFuncVisual> visualFunc(new CFuncVisual);
    CMwNodRef<CPlugVisual> visual(new CPlugVisualQuads);
    visual->SetFuncVisual(visualFunc.Get());
    AddNode(m_Root)->SetVisual(visual.Get(), nullptr, false);

    m_Mobil->CreateOrRefreshMotionSolid();
    ASSERT_NE(m_Mobil->GetMotionSolid(), nullptr);
    ASSERT_TRUE(m_Mobil->GetMotionSolid()->IsKindOf(CMotions::ClassId));
    auto* solid = static_cast<CMotions*>(m_Mobil->GetMotionSolid());
    ASSERT_EQ(solid->GetMotionCount(), 5u);
    EXPECT_EQ(solid->GetOwner(), m_Mobil.Get());

    const auto shaderOf = [&](u32 player, u32 track)
    { return static_cast<CMotionShader*>(Player(player)->GetTrack(track)); };
    ASSERT_EQ(Player(0)->GetTrackCount(), 3u);
    EXPECT_EQ(shaderOf(0, 0)->GetShader(), first);
    EXPECT_EQ(shaderOf(0, 1)->GetShader(), second);
    EXPECT_EQ(shaderOf(0, 2)->GetShader(), both);
    EXPECT_EQ(shaderOf(0, 0)->GetFuncShader(), shared.Get());
    ASSERT_EQ(Player(1)->GetTrackCount(), 1u);
    EXPECT_EQ(shaderOf(1, 0)->GetShader(), both);
    EXPECT_EQ(shaderOf(1, 0)->GetFuncShader(), other.Get());

    auto* lightTrack = static_cast<CMotionLight*>(Player(2)->GetTrack(0));
    ASSERT_TRUE(lightTrack->IsKindOf(CMotionLight::ClassId));
    EXPECT_EQ(lightTrack->GetLight(), static_cast<CMwNod*>(lamp->GetLight()));
    EXPECT_EQ(lightTrack->GetFuncLight(), lightFunc.Get());

    auto* treeTrack = static_cast<CMotionTrackTree*>(Player(3)->GetTrack(0));
    ASSERT_TRUE(treeTrack->IsKindOf(CMotionTrackTree::ClassId));
    EXPECT_EQ(treeTrack->GetTree(), turning);
    EXPECT_EQ(treeTrack->GetOwner(), m_Mobil.Get());
    const CMotionCmdBase* clock = Player(3)->GetBaseCmd();
    EXPECT_EQ(clock->GetPeriod(), 2500u);
    EXPECT_EQ(clock->GetPhase(), 0.5f);
    EXPECT_TRUE(clock->IsAbsolutePhase());
    EXPECT_EQ(Player(0)->GetBaseCmd()->GetPeriod(), 1000u);

    auto* visualTrack = static_cast<CMotionTrackVisual*>(Player(4)->GetTrack(0));
    ASSERT_TRUE(visualTrack->IsKindOf(CMotionTrackVisual::ClassId));
    EXPECT_EQ(visualTrack->GetVisual(), visual.Get());

    // The tree track moves its owner.
    EXPECT_TRUE(m_Mobil->IsMovedByMotion());
    EXPECT_NE(m_Mobil->GetVisibilityWatch(), nullptr);
}

namespace
{
// A tree function that notes the nodes and phases it is applied to.
class CNotingFuncTree : public CFuncTree
{
public:
    void Apply(f32 phase, CPlugTree* tree, FuncApplyState&) override { m_Calls.push_back({phase, tree}); }
    std::vector<std::pair<f32, CPlugTree*>> m_Calls;
};
} // namespace

// The tracks the builder makes run their functions on their targets each
// frame: the lamp's light takes the light function's colour, the node gets
// the tree function.
TEST_F(SceneMobilAnim, BuiltTracksDriveTheirTargetsEveryFrame)
{
    CMwNodRef<CFuncLightColor> lightFunc(new CFuncLightColor);
    lightFunc->SetColor0(0.0f, 0.0f, 0.0f);
    lightFunc->SetColor1(0.0f, 1.0f, 0.0f);
    CPlugTreeLight* lamp = AddLight(m_Root, "Lamp");
    lamp->SetFuncLight(lightFunc.Get());
    CMwNodRef<CNotingFuncTree> treeFunc(new CNotingFuncTree);
    CPlugTree* turning = AddNode(m_Root);
    turning->SetFuncTree(treeFunc.Get());
    m_Mobil->CreateOrRefreshMotionSolid();
    ASSERT_NE(m_Mobil->GetMotionSolid(), nullptr);
    EXPECT_TRUE(m_Mobil->GetMotionSolid()->IsPlaying());

    Frame(250);
    Frame(250);
    ASSERT_FALSE(treeFunc->m_Calls.empty());
    EXPECT_EQ(treeFunc->m_Calls.back().second, turning);
    const f32 phase = Player(1)->GetBaseCmd()->GetNormedValue();
    EXPECT_EQ(treeFunc->m_Calls.back().first, phase);
    const GxLight* light = lamp->GetLight();
    ASSERT_NE(light, nullptr);
    EXPECT_NEAR(light->m_Color.y,
                (std::sin(2.0f * 3.1415927f * Player(0)->GetBaseCmd()->GetNormedValue()) + 1.0f) * 0.5f,
                1e-5f);
    EXPECT_EQ(light->m_Color.x, 0.0f);
}

// A bare light function bound to a scene light plays on that light's own
// light description, as the scene access gives it.
TEST_F(SceneMobilAnim, ALightFunctionOnASceneLightDrivesItsLight)
{
    CMwNodRef<CSceneLight> sceneLight(new CSceneLight);
    sceneLight->CreateSpot();
    CMwNodRef<CFuncLightColor> func(new CFuncLightColor);
    CMwNodRef<CMotionPlayer> player(CMotionPlayer::CreateForObject(sceneLight.Get(), func.Get()));
    ASSERT_TRUE(player);
    ASSERT_EQ(player->GetTrackCount(), 1u);
    auto* track = static_cast<CMotionLight*>(player->GetTrack(0));
    ASSERT_TRUE(track->IsKindOf(CMotionLight::ClassId));
    ASSERT_NE(sceneLight->GetGxLight(), nullptr);
    EXPECT_EQ(track->GetLight(), static_cast<CMwNod*>(sceneLight->GetGxLight()));

    // A mobil is no scene light: its track has no light.
    CMwNodRef<CMotionPlayer> onMobil(CMotionPlayer::CreateForObject(m_Mobil.Get(), func.Get()));
    ASSERT_TRUE(onMobil);
    EXPECT_EQ(static_cast<CMotionLight*>(onMobil->GetTrack(0))->GetLight(), nullptr);
}

// Periods come from files: whatever they hold, the clock gets a defined
// whole number of milliseconds (0 counting as 1).
TEST_F(SceneMobilAnim, PeriodFromFilesIsClampedBeforeTruncation)
{
    struct SCase
    {
        f32 m_Seconds;
        u32 m_Ms;
    };
    const SCase cases[] = {
        {0.25f, 250u},
        {-1.f, 1u},
        {std::numeric_limits<f32>::quiet_NaN(), 1u},
        {-std::numeric_limits<f32>::infinity(), 1u},
        {1e10f, 4294967295u},
        {std::numeric_limits<f32>::infinity(), 4294967295u},
    };
    CMwNodRef<CFuncTree> func(new CFuncTree);
    AddNode(m_Root)->SetFuncTree(func.Get());
    for (const SCase& c : cases)
    {
        func->SetPeriod(c.m_Seconds);
        m_Mobil->CreateOrRefreshMotionSolid();
        ASSERT_NE(Player(0), nullptr);
        EXPECT_EQ(Player(0)->GetBaseCmd()->GetPeriod(), c.m_Ms) << c.m_Seconds;
    }
}

TEST_F(SceneMobilAnim, RebuildKeepsAStoppedOrFrozenSolidStopped)
{
    CMwNodRef<CFuncTree> func(new CFuncTree);
    AddNode(m_Root)->SetFuncTree(func.Get());
    m_Mobil->CreateOrRefreshMotionSolid();
    ASSERT_NE(m_Mobil->GetMotionSolid(), nullptr);
    EXPECT_TRUE(m_Mobil->GetMotionSolid()->IsPlaying()); // nothing before: playing

    m_Mobil->GetMotionSolid()->Stop();
    // Held, so that the new solid cannot take the freed one's address.
    CMwNodRef<CMotion> before(m_Mobil->GetMotionSolid());
    m_Mobil->CreateOrRefreshMotionSolid();
    EXPECT_NE(m_Mobil->GetMotionSolid(), before.Get());
    EXPECT_FALSE(m_Mobil->GetMotionSolid()->IsPlaying());

    m_Mobil->GetMotionSolid()->Play();
    m_Mobil->Freeze();
    EXPECT_FALSE(m_Mobil->GetMotionSolid()->IsPlaying());
    m_Mobil->GetMotionSolid()->Play(); // the note says playing, the item is frozen
    m_Mobil->CreateOrRefreshMotionSolid();
    EXPECT_FALSE(m_Mobil->GetMotionSolid()->IsPlaying());

    // The action member runs the same rebuild.
    CMwMemberPath path;
    const char* const names[] = {"CreateOrRefreshMotionSolid"};
    ASSERT_EQ(path.ParseNamesOnNod(m_Mobil.Get(), 1, names), 0u);
    path.ResetCursor();
    before = m_Mobil->GetMotionSolid();
    EXPECT_EQ(m_Mobil->ParamSet(&path, nullptr), u32(MwParam_Ok));
    EXPECT_NE(m_Mobil->GetMotionSolid(), before.Get());
}

// The watch runs in per-frame buffer 1: a mobil left undrawn for one frame
// freezes at the next run; drawing it resumes its players at once.
TEST_F(SceneMobilAnim, FreezesAfterAnUndrawnFrameAndResumesWhenDrawn)
{
    CMwNodRef<CFuncTree> func(new CFuncTree);
    AddNode(m_Root)->SetFuncTree(func.Get());
    m_Sector->AddMobil(m_Mobil.Get(), SceneAt(0, 0, 0));
    m_Mobil->CreateOrRefreshMotionSolid();
    CMotion* solid = m_Mobil->GetMotionSolid();
    CHmsItem* item = m_Mobil->GetItem();
    ASSERT_NE(solid, nullptr);
    EXPECT_TRUE(m_Mobil->GetVisibilityWatch()->IsInstalled());

    Frame(20); // the watch: unseen
    EXPECT_EQ(item->m_IsUnseen, 1u);
    Draw();
    Frame(20);
    EXPECT_TRUE(solid->IsPlaying());
    Frame(20); // not drawn since the last run: frozen
    EXPECT_FALSE(solid->IsPlaying());
    EXPECT_EQ(item->m_IsFrozen, 1u);
    EXPECT_FALSE(m_Mobil->GetVisibilityWatch()->IsInstalled());
    Frame(20);
    EXPECT_FALSE(solid->IsPlaying());

    Draw(); // the renderer wakes it in the frame it draws it
    EXPECT_TRUE(solid->IsPlaying());
    EXPECT_EQ(item->m_IsFrozen, 0u);
    EXPECT_TRUE(m_Mobil->GetVisibilityWatch()->IsInstalled());
    Frame(20);
    EXPECT_TRUE(solid->IsPlaying());

    // Leaving the scene stops it; coming back plays it.
    m_Mobil->Detach();
    EXPECT_FALSE(solid->IsPlaying());
    EXPECT_FALSE(m_Mobil->GetVisibilityWatch()->IsInstalled());
    m_Sector->AddMobil(m_Mobil.Get(), SceneAt(0, 0, 0));
    EXPECT_TRUE(solid->IsPlaying());
    EXPECT_TRUE(m_Mobil->GetVisibilityWatch()->IsInstalled());
}

// Lights under a visible part exist once; hiding the part removes the scene
// light, showing it again makes a new one. The light shares the node's
// description and is placed in the mobil's sector.
TEST_F(SceneMobilAnim, TreeLightsFollowTheVisibilityOfTheirPart)
{
    CPlugTree* part = AddNode(m_Root);
    part->SetFlag(CPlugTree::Flag_IsVisible, true);
    CPlugTreeLight* lamp = AddLight(part, "Lamp");
    m_Sector->AddMobil(m_Mobil.Get(), SceneAt(0, 0, 0));
    m_Mobil->CreateOrRefreshMotionSolid();

    ASSERT_EQ(m_Mobil->GetObjectLinkCount(), 1u);
    CSceneObjectLink* link = m_Mobil->GetObjectLink(0);
    ASSERT_TRUE(link->GetObject()->IsKindOf(CSceneLight::ClassId));
    CMwNodRef<CSceneLight> light(static_cast<CSceneLight*>(link->GetObject()));
    EXPECT_EQ(light->GetGxLight(), lamp->GetLight());
    EXPECT_EQ(link->GetTree(), lamp);
    EXPECT_TRUE(link->IsOn());
    EXPECT_EQ(light->GetScene(), m_Scene.Get());

    m_Mobil->UpdateTreeLights(m_Root, true); // once only
    EXPECT_EQ(m_Mobil->GetObjectLinkCount(), 1u);

    part->SetFlag(CPlugTree::Flag_IsVisible, false);
    m_Mobil->UpdateTreeLights(m_Root, true);
    EXPECT_EQ(m_Mobil->GetObjectLinkCount(), 0u);
    EXPECT_EQ(light->GetScene(), nullptr);

    part->SetFlag(CPlugTree::Flag_IsVisible, true);
    m_Mobil->UpdateTreeLights(m_Root, true);
    ASSERT_EQ(m_Mobil->GetObjectLinkCount(), 1u);
    EXPECT_NE(m_Mobil->GetObjectLink(0)->GetObject(), light.Get());
    EXPECT_EQ(static_cast<CSceneLight*>(m_Mobil->GetObjectLink(0)->GetObject())->GetGxLight(),
              lamp->GetLight());

    // A light node without a description has no scene light.
    CPlugTreeLight* dark = AddLight(part, "Dark");
    dark->SetLight(nullptr);
    m_Mobil->UpdateTreeLights(m_Root, true);
    EXPECT_EQ(m_Mobil->GetObjectLinkCount(), 1u);
}

// The tree lights' links are made again from the tree: they are not written
// with the mobil.
TEST_F(SceneMobilAnim, TreeLightLinksAreNotWritten)
{
    AddNode(m_Root)->SetFlag(CPlugTree::Flag_IsVisible, true);
    AddLight(m_Root->GetChild(0), "Lamp");
    m_Mobil->CreateOrRefreshMotionSolid();
    ASSERT_EQ(m_Mobil->GetObjectLinkCount(), 1u);
    CMwNodRef<CSceneMobil> other(new CSceneMobil);
    m_Mobil->AttachObject(other.Get());
    ASSERT_EQ(m_Mobil->GetObjectLinkCount(), 2u);

    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    m_Mobil->ArchiveChunk(ar, CSceneMobil::ClassId + 3); // the links list
    ar.CloseWrite();
    ASSERT_GE(stream.GetSize(), 4u);
    u32 count = 0;
    std::memcpy(&count, stream.GetData(), 4);
    EXPECT_EQ(count, 1u);
}

// Visible only for the mobil's own cameras, unless its motion decides; a
// motion asking for it gets the render callback.
TEST_F(SceneMobilAnim, CameraListAndRenderCallback)
{
    CMwNodRef<CSceneCamera> listed(new CSceneCamera);
    CMwNodRef<CSceneCamera> other(new CSceneCamera);
    m_Mobil->AddCamera(listed.Get());
    m_Mobil->AddCamera(listed.Get());
    EXPECT_EQ(m_Mobil->GetCameraCount(), 1u);
    auto* listedHms = static_cast<CHmsCamera*>(listed->GetHmsPoc());
    auto* otherHms = static_cast<CHmsCamera*>(other->GetHmsPoc());
    EXPECT_TRUE(m_Mobil->HasCamera(listedHms));
    EXPECT_FALSE(m_Mobil->HasCamera(otherHms));
    EXPECT_FALSE(m_Mobil->HasCamera(nullptr));

    bool visible = true;
    m_Mobil->OnCameraRender(otherHms, &visible);
    EXPECT_FALSE(visible);
    m_Mobil->OnCameraRender(listedHms, &visible);
    EXPECT_TRUE(visible);

    CHmsItem* item = m_Mobil->GetItem();
    m_Mobil->AddMotion(CMwNodRef<CMotionPlayer>(new CMotionPlayer).Get(), false);
    EXPECT_EQ(item->m_RenderCallback, nullptr);
    m_Mobil->AddMotion(CMwNodRef<CMotionPlayer>(new CCameraMotion).Get(), false);
    ASSERT_NE(item->m_RenderCallback, nullptr);
    visible = false;
    item->m_RenderCallback(item->GetCallbackContext(), otherHms, &visible);
    EXPECT_TRUE(visible);
    m_Mobil->DisableCameraCallback();
    EXPECT_EQ(item->m_RenderCallback, nullptr);
}
