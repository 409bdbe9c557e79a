// Portals on the recording backend: the refusals, the stencil states of an
// accepted portal and of its end, nested stencil portals, clip planes and the
// mirror list, the see-through texture and its shader, the resize, and what
// a portal whose texture could not be made or bound takes and gives back.
#include "VisionDrawListFixture.h"

#include "hms/HmsPortal.h"
#include "plug/image/PlugBitmapApply.h"

namespace
{
constexpr u32 StencilOp_IncrSat = 4;
constexpr u32 StencilOp_DecrSat = 5;

class VisionPortal : public VisionDrawList
{
protected:
    void SetUp() override
    {
        VisionDrawList::SetUp();
        // The device draws only inside a scene.
        Device()->BeginScene();
    }
    void TearDown() override
    {
        for (CMwNodRef<CHmsPortal>& portal : m_Portals)
            portal->Detach();
        m_Portals.clear();
        VisionDrawList::TearDown();
    }

    // A portal carried by a new item of a new zone, its polygon a quads visual.
    CHmsPortal* Portal(u32 clip2D, u32 clip3D, u32 seeThrough, u32 visualVisible)
    {
        CPlugTree* tree = Tree(Shader(0));
        CHmsCorpus* corpus = AddCorpus(Zone(), tree, 0);
        auto* portal = new CHmsPortal;
        m_Portals.emplace_back(portal);
        portal->Attach(corpus->GetItem(), tree);
        portal->m_NeedClipping2D = clip2D;
        portal->m_NeedClipping3D = clip3D;
        portal->m_CanSeeThrough = seeThrough;
        portal->m_IsVisualVisible = visualVisible;
        return portal;
    }
    void SetMaxClipPlanes(u32 count)
    {
        m_Caps = *V().m_ActiveCaps;
        m_Caps.m_MaxUserClipPlanes = count;
        V().m_ActiveCaps = &m_Caps;
    }
    // The recorded draws' value of a render state.
    std::vector<u32> DrawStates(u32 state) const
    {
        std::vector<u32> values;
        for (const SRecordedDraw& draw : Device()->GetDraws())
            values.push_back(draw.m_State.m_RenderStates[state]);
        return values;
    }
    bool IsExcluded(CHmsCorpus* corpus)
    {
        CFastBuffer<CHmsCorpus*>& list = V().GetExcludedCorpuses();
        for (u32 i = 0; i < list.GetCount(); ++i)
            if (list[i] == corpus)
                return true;
        return false;
    }

    std::vector<CMwNodRef<CHmsPortal>> m_Portals;
    SRenderCaps m_Caps{};
};

class VisionPortalNoStencil : public VisionFrameFixture
{
};
} // namespace

// A 16-bit depth buffer has no stencil: every 2D-clipping portal is refused,
// whatever else it asks, before any state is sent.
TEST_F(VisionPortalNoStencil, EveryStencilPortalRefused)
{
    Make(RenderProfileDepth16Only());
    ASSERT_EQ(m_Viewport->m_StencilBits, 0u);
    CPlugTree* tree = new CPlugTree;
    CMwNodRef<CPlugVisualQuads2D> visual = new CPlugVisualQuads2D;
    visual->SetQuadCount(1);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    visual->SetQuadCentered(0.f, 0.f, 1.f, 1.f, white, 0);
    tree->SetVisual(visual.Get(), nullptr, false);
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    solid->SetTree(tree);
    CMwNodRef<CHmsZone> zone = new CHmsZone;
    CMwNodRef<CHmsItem> item = new CHmsItem;
    item->SetSolid(solid.Get());
    zone->AddItem(item.Get(), GmIso4Identity);
    CMwNodRef<CHmsPortal> portal = new CHmsPortal;
    portal->Attach(item.Get(), tree);
    for (const u32 others : {0u, 1u, 2u, 3u})
    {
        portal->m_NeedClipping2D = 1;
        portal->m_NeedClipping3D = others & 1;
        portal->m_CanSeeThrough = (others >> 1) & 1;
        Device()->ClearRecords();
        EXPECT_FALSE(m_Viewport->BeginPortal(portal.Get())) << others;
        EXPECT_EQ(Count("SetRenderState"), 0u);
        EXPECT_TRUE(m_Viewport->m_PortalStack.empty());
        EXPECT_EQ(m_Viewport->GetExtraClipPlanes().GetCount(), 0u);
    }
    portal->Detach();
}

// An accepted stencil portal: the polygon drawn where the stencil equals
// the depth (incremented there, no depth write, colour zeroed), the depth
// reset inside the opening at depth range 1..1, then the end decrementing
// and sealing the opening before the stencil goes off.
TEST_F(VisionPortal, StencilSequenceOfAnAcceptedPortalAndItsEnd)
{
    CHmsPortal* portal = Portal(1, 0, 0, 0);
    const u32 zFunc = Dx8StateCache::GetRenderState(RenderState_ZFunc);
    ASSERT_TRUE(V().BeginPortal(portal));
    const std::vector<SRecordedDraw>& draws = Device()->GetDraws();
    ASSERT_EQ(draws.size(), 2u);
    const auto& first = draws[0].m_State;
    EXPECT_EQ(first.m_RenderStates[RenderState_StencilEnable], 1u);
    EXPECT_EQ(first.m_RenderStates[RenderState_StencilFunc], u32(RenderCmp_Equal));
    EXPECT_EQ(first.m_RenderStates[RenderState_StencilRef], 0u);
    EXPECT_EQ(first.m_RenderStates[RenderState_StencilPass], StencilOp_IncrSat);
    EXPECT_EQ(first.m_RenderStates[RenderState_ZWriteEnable], 0u);
    EXPECT_EQ(first.m_RenderStates[RenderState_AlphaBlendEnable], 1u);
    EXPECT_EQ(first.m_RenderStates[RenderState_SrcBlend], u32(RenderBlend_Zero));
    EXPECT_EQ(first.m_RenderStates[RenderState_DestBlend], u32(RenderBlend_Zero));
    EXPECT_EQ(first.m_RenderStates[RenderState_VertexBlend], 0u);
    EXPECT_EQ(first.m_RenderStates[RenderState_ClipPlaneEnable], 0u);
    const auto& second = draws[1].m_State;
    EXPECT_EQ(second.m_RenderStates[RenderState_StencilRef], 1u);
    EXPECT_EQ(second.m_RenderStates[RenderState_StencilPass], u32(RenderStencilOp_Keep));
    EXPECT_EQ(second.m_RenderStates[RenderState_ZWriteEnable], 1u);
    EXPECT_EQ(second.m_RenderStates[RenderState_ZFunc], u32(RenderCmp_Always));
    EXPECT_EQ(second.m_Viewport.m_MinZ, 1.f);
    EXPECT_EQ(second.m_Viewport.m_MaxZ, 1.f);
    EXPECT_EQ(Device()->GetState().m_Viewport.m_MinZ, 0.f);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_ZFunc), zFunc);
    EXPECT_EQ(V().m_StencilPortalDepth, 1u);
    ASSERT_EQ(V().m_PortalStack.size(), 1u);
    EXPECT_TRUE(V().m_PortalStack[0].m_IsStencilUsed);
    EXPECT_FALSE(V().m_IsPortalSeeThrough);

    Device()->ClearRecords();
    V().EndPortal(portal);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].m_State.m_RenderStates[RenderState_StencilPass], StencilOp_DecrSat);
    EXPECT_EQ(draws[0].m_State.m_RenderStates[RenderState_DestBlend], u32(RenderBlend_One));
    EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_StencilEnable], 0u);
    EXPECT_EQ(V().m_StencilPortalDepth, 0u);
    EXPECT_TRUE(V().m_PortalStack.empty());
}

// Four nested stencil portals are accepted (the stencil reference rising
// with them), the fifth is refused; closing them brings the reference back
// down and the stencil off after the last.
TEST_F(VisionPortal, FifthNestedStencilPortalRefused)
{
    std::vector<CHmsPortal*> portals;
    for (u32 i = 0; i < 5; ++i)
        portals.push_back(Portal(1, 0, 0, 0));
    for (u32 i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(V().BeginPortal(portals[i])) << i;
        EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_StencilRef], i + 1);
    }
    Device()->ClearRecords();
    EXPECT_FALSE(V().BeginPortal(portals[4]));
    EXPECT_TRUE(Device()->GetDraws().empty());
    EXPECT_EQ(V().m_StencilPortalDepth, 4u);
    for (u32 i = 4; i-- > 0;)
    {
        V().EndPortal(portals[i]);
        EXPECT_EQ(V().m_StencilPortalDepth, i);
        if (i != 0)
        {
            EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_StencilRef], i);
        }
    }
    EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_StencilEnable], 0u);
}

// On a one-plane device an outer 3D portal takes the plane; a mirror nested
// in it finds none and puts the current corpus in the mirror list. Its end
// takes the corpus out and leaves the outer portal's plane counted.
TEST_F(VisionPortal, NestedMirrorOnAOnePlaneDevice)
{
    SetMaxClipPlanes(1);
    CHmsPortal* outer = Portal(0, 1, 0, 0);
    CHmsPortal* mirror = Portal(0, 1, 0, 0);
    mirror->LinkTo(mirror);
    mirror->ComputeTransfer(mirror);
    ASSERT_TRUE(mirror->IsMirror());
    CHmsCorpus* corpus = AddCorpus(Zone(), Tree(Shader(0)), 0);
    V().m_CurrentCorpus = corpus;

    ASSERT_TRUE(V().BeginPortal(outer));
    EXPECT_EQ(V().m_ClipPlanesInUse, 1u);
    EXPECT_EQ(Count("SetClipPlane"), 1u);
    ASSERT_TRUE(V().BeginPortal(mirror));
    EXPECT_EQ(V().m_ClipPlanesInUse, 1u);
    EXPECT_EQ(V().GetExtraClipPlanes().GetCount(), 2u);
    EXPECT_TRUE(IsExcluded(corpus));

    V().EndPortal(mirror);
    EXPECT_FALSE(IsExcluded(corpus));
    EXPECT_EQ(V().m_ClipPlanesInUse, 1u);
    EXPECT_EQ(V().GetExtraClipPlanes().GetCount(), 1u);
    V().EndPortal(outer);
    EXPECT_EQ(V().m_ClipPlanesInUse, 0u);
    EXPECT_EQ(V().GetExtraClipPlanes().GetCount(), 0u);
    V().m_CurrentCorpus = nullptr;
}

// A see-through portal draws into a back-buffer sized texture; its end lays
// that texture with built-in shader 4 at the portal's opacity. A resize
// releases the textures and the free index goes back to 0.
TEST_F(VisionPortal, SeeThroughTextureItsShaderAndTheResize)
{
    CHmsPortal* portal = Portal(0, 0, 1, 0);
    portal->m_SeeThroughOpacity = 0.5f;
    const size_t targets = V().GetRenderTargets().size();
    ASSERT_TRUE(V().BeginPortal(portal));
    ASSERT_EQ(V().m_SeeThroughTextures.size(), 1u);
    CPlugBitmap* texture = V().m_SeeThroughTextures[0].Get();
    EXPECT_EQ(V().m_SeeThroughFree, 1u);
    EXPECT_TRUE(V().m_IsPortalSeeThrough);
    EXPECT_EQ(V().GetRenderTargets().size(), targets + 1);
    EXPECT_EQ(V().GetRenderTargets().back().m_Owner, texture);
    EXPECT_EQ(V().GetRenderTargets().back().m_Width, 640u);
    EXPECT_EQ(V().GetRenderTargets().back().m_Height, 480u);

    V().EndPortal(portal);
    EXPECT_EQ(V().GetRenderTargets().size(), targets);
    EXPECT_EQ(V().m_SeeThroughFree, 0u);
    EXPECT_FALSE(V().m_IsPortalSeeThrough);
    CPlugShaderApply* shader = V().m_BuiltinShaders[4].Get();
    EXPECT_EQ(shader->GetBitmapApply(0)->GetBitmap(), texture);
    EXPECT_EQ(*shader->GetColor(SPlugColorBlock::DiffuseRGB), 0.f);
    EXPECT_EQ(*shader->GetColor(SPlugColorBlock::DiffuseAlpha), 0.5f);
    EXPECT_FALSE(Device()->GetDraws().empty());

    // The next portal reuses the texture.
    ASSERT_TRUE(V().BeginPortal(portal));
    EXPECT_EQ(V().m_SeeThroughTextures.size(), 1u);
    V().EndPortal(portal);

    ASSERT_NE(V().ResizeDevice(), 0u);
    EXPECT_TRUE(V().m_SeeThroughTextures.empty());
    EXPECT_EQ(V().m_SeeThroughFree, 0u);
}

// A see-through texture the device cannot make: a portal with nothing else
// is refused; with stencil clipping it is accepted, reads as not
// see-through, and its end pops no target and takes back no index.
TEST_F(VisionPortal, SeeThroughTextureThatCannotBeRegistered)
{
    System()->m_Profile.m_Faults.m_TextureBudget = 1;
    CHmsPortal* plain = Portal(0, 0, 1, 0);
    EXPECT_FALSE(V().BeginPortal(plain));
    EXPECT_TRUE(V().m_SeeThroughTextures.empty());

    CHmsPortal* clipped = Portal(1, 0, 1, 0);
    const size_t targets = V().GetRenderTargets().size();
    ASSERT_TRUE(V().BeginPortal(clipped));
    EXPECT_FALSE(V().m_IsPortalSeeThrough);
    EXPECT_FALSE(V().m_PortalStack.back().m_IsSeeThrough);
    EXPECT_EQ(V().GetRenderTargets().size(), targets);
    EXPECT_EQ(V().m_SeeThroughFree, 0u);
    V().EndPortal(clipped);
    EXPECT_EQ(V().GetRenderTargets().size(), targets);
    EXPECT_EQ(V().m_SeeThroughFree, 0u);
    EXPECT_EQ(V().m_StencilPortalDepth, 0u);
}

// A target that cannot be bound after the stencil and clip-plane steps: the
// portal is accepted without a texture and its end gives back the stencil
// level, the plane and nothing else.
TEST_F(VisionPortal, FailedTargetBindAfterStencilClipping)
{
    // A texture without a device texture cannot be bound.
    V().m_SeeThroughTextures.emplace_back(new CPlugBitmap);
    CHmsPortal* portal = Portal(1, 1, 1, 0);
    const size_t targets = V().GetRenderTargets().size();
    ASSERT_TRUE(V().BeginPortal(portal));
    EXPECT_FALSE(V().m_IsPortalSeeThrough);
    EXPECT_EQ(V().GetRenderTargets().size(), targets);
    EXPECT_EQ(V().m_SeeThroughFree, 0u);
    EXPECT_EQ(V().m_StencilPortalDepth, 1u);
    EXPECT_EQ(V().m_ClipPlanesInUse, 1u);
    V().EndPortal(portal);
    EXPECT_EQ(V().GetRenderTargets().size(), targets);
    EXPECT_EQ(V().m_StencilPortalDepth, 0u);
    EXPECT_EQ(V().m_ClipPlanesInUse, 0u);
    EXPECT_EQ(V().m_SeeThroughFree, 0u);
}

// A portal whose polygon is gone by its end still gives back its target and
// its see-through texture index.
TEST_F(VisionPortal, EndWithoutPolygonGivesBackTheTarget)
{
    CHmsPortal* portal = Portal(0, 0, 1, 0);
    const size_t targets = V().GetRenderTargets().size();
    ASSERT_TRUE(V().BeginPortal(portal));
    ASSERT_EQ(V().GetRenderTargets().size(), targets + 1);
    portal->Detach();
    ASSERT_EQ(portal->GetVisual(), nullptr);
    V().EndPortal(portal);
    EXPECT_EQ(V().GetRenderTargets().size(), targets);
    EXPECT_EQ(V().m_SeeThroughFree, 0u);
    EXPECT_FALSE(V().m_IsPortalSeeThrough);
}
