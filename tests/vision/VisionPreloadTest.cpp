// Preloading: the shader records and visual registrations of a tree and its
// children before their first frame; an empty visual hides its tree.
#include "VisionTestViewport.h"

#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "platform/render/RenderProfile.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A viewport that notes the flags each visual registration asks for.
class CNotingViewport : public CVisionViewportDx8
{
public:
    u32 VisualAdd(CMwNod* visual, u32 flag1, u32 flag2) override
    {
        m_Flags.push_back(flag1);
        return CVisionViewportDx8::VisualAdd(visual, flag1, flag2);
    }
    std::vector<u32> m_Flags;
};

// A visible tree drawing a visual of quadCount quads with its own shader.
CPlugTree* NewTree(u32 quadCount)
{
    CMwNodRef<CPlugVisualQuads2D> visual = new CPlugVisualQuads2D;
    visual->SetQuadCount(quadCount);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    for (u32 quad = 0; quad < quadCount; ++quad)
        visual->SetQuadCentered(0.f, 0.f, 1.f, 1.f, white, 4 * quad);
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    CPlugTree* tree = new CPlugTree;
    tree->SetVisual(visual.Get(), shader.Get(), false);
    tree->SetFlag(CPlugTree::Flag_IsVisible, true);
    return tree;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class VisionPreload : public testing::Test
{
protected:
    void SetUp() override { GetLog().GetCollector().Reset(); }

    // A root with a drawable visual, a child with an empty one and a hidden
    // child (the children belong to the root).
    void MakeTrees()
    {
        m_Root = NewTree(1);
        m_Empty = NewTree(0);
        m_Hidden = NewTree(1);
        m_Hidden->SetFlag(CPlugTree::Flag_IsVisible, false);
        m_Root->AddChild(m_Empty);
        m_Root->AddChild(m_Hidden);
    }
    CMwNodRef<CPlugTree> m_Root;
    CPlugTree* m_Empty = nullptr;
    CPlugTree* m_Hidden = nullptr;
};

TEST_F(VisionPreload, TreesRegisterTheirShadersAndVisualsAndAnEmptyVisualHidesItsTree)
{
    SVisionTestViewport view(RenderProfilePc2());
    CVisionViewportDx8& v = *view.m_Viewport.Get();
    MakeTrees();
    v.PreloadTree(m_Root.Get());

    EXPECT_NE(v.FindShaderRecord(m_Root->GetShader()), nullptr);
    EXPECT_NE(v.FindVisualRecord(m_Root->GetVisual()), nullptr);
    EXPECT_EQ(v.m_Visuals, CVisionViewport::ResourceList{m_Root->GetVisual()});
    // The empty visual: refused, its tree hidden, its shader no longer registered.
    EXPECT_FALSE(m_Empty->IsVisible());
    EXPECT_EQ(v.FindShaderRecord(m_Empty->GetShader()), nullptr);
    EXPECT_EQ(v.m_Shaders, CVisionViewport::ResourceList{m_Root->GetShader()});
    // The hidden tree is not preloaded.
    EXPECT_EQ(v.FindShaderRecord(m_Hidden->GetShader()), nullptr);
    EXPECT_EQ(Occurrences(::LogText(), "Invalid visual discarded"), 1u);

    // A second preload finds everything done: the hidden tree is skipped,
    // so the message is not written again.
    v.PreloadTree(m_Root.Get());
    EXPECT_EQ(Occurrences(::LogText(), "Invalid visual discarded"), 1u);
    EXPECT_EQ(v.m_Visuals.size(), 1u);
    v.RemoveAllResources(0);
}

TEST_F(VisionPreload, NothingWithTheDeviceLost)
{
    SVisionTestViewport view(RenderProfilePc2());
    CVisionViewportDx8& v = *view.m_Viewport.Get();
    MakeTrees();
    CHmsZone zone;
    v.m_ZoneVisits.AddZone(&zone);
    EXPECT_EQ(v.PreloadZones(), 1u);

    v.m_DeviceInfo.m_IsDeviceLost = true;
    EXPECT_EQ(v.PreloadZones(), 0u);
    v.PreloadTree(m_Root.Get());
    EXPECT_TRUE(v.m_Shaders.empty());
    EXPECT_TRUE(v.m_Visuals.empty());
    EXPECT_TRUE(m_Empty->IsVisible());
    EXPECT_EQ(::LogText(), "");
}

// A zone seen this frame preloads the tree of each of its corpuses' items.
TEST_F(VisionPreload, ZonesPreloadTheTreesOfTheirItems)
{
    SVisionTestViewport view(RenderProfilePc2());
    CVisionViewportDx8& v = *view.m_Viewport.Get();
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    CPlugTree* tree = NewTree(1);
    solid->SetTree(tree);
    CMwNodRef<CHmsItem> item = new CHmsItem;
    item->SetSolid(solid.Get());
    CMwNodRef<CHmsItem> bare = new CHmsItem; // no solid: nothing to preload
    CMwNodRef<CHmsZone> zone = new CHmsZone;
    zone->AddItem(item.Get(), GmIso4Identity);
    zone->AddItem(bare.Get(), GmIso4Identity);
    v.m_ZoneVisits.AddZone(zone.Get());

    EXPECT_EQ(v.PreloadZones(), 1u);
    EXPECT_EQ(v.m_Visuals, CVisionViewport::ResourceList{tree->GetVisual()});
    EXPECT_NE(v.FindShaderRecord(tree->GetShader()), nullptr);
    v.m_ZoneVisits.Clear();
    v.RemoveAllResources(0);
}

// Vertex-shader emulation is asked for only when it is enabled, the device
// has no vertex shaders and the shader's first pass has one.
TEST_F(VisionPreload, VertexShaderEmulationAskedForOnlyWhenNeeded)
{
    struct SCase
    {
        const char* m_Name;
        SRenderProfile m_Profile;
        u32 m_EmulationEnable;
        bool m_PassVertexShader;
        u32 m_Flag;
    };
    const SCase cases[] = {
        {"no vertex shaders on the device", RenderProfilePc1(), 1, true, 1},
        {"emulation off", RenderProfilePc1(), 0, true, 0},
        {"vertex shaders on the device", RenderProfilePc2(), 1, true, 0},
        {"no vertex shader in the pass", RenderProfilePc1(), 1, false, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        auto* viewport = new CNotingViewport;
        SVisionTestViewport view(c.m_Profile, true, viewport);
        viewport->m_IsVertexShaderEmulationEnable = c.m_EmulationEnable;

        CMwNodRef<CPlugTree> tree = NewTree(1);
        CMwNodRef<CPlugFileVsh> vsh = new CPlugFileVsh;
        if (c.m_PassVertexShader)
            tree->GetShader()->SetPassVertexShader(0, vsh.Get());
        viewport->PreloadTree(tree.Get());
        EXPECT_EQ(viewport->m_Flags, std::vector<u32>{c.m_Flag});
        viewport->RemoveAllResources(0);
    }
}
} // namespace
