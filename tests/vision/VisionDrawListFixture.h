// A Direct3D viewport made by Init on the recording backend (640 x 480, the
// frame fixture's) with its draw trace on, a camera's view state (identity
// view, perspective frustum of far 100, its projection) and the shaders,
// trees, zones and corpuses the draw-list, zone and overlay tests build
// their scenes from (all kept alive by the fixture).
#pragma once

#include "VisionFrameFixture.h"

#include "hms/HmsCorpus.h"
#include "hms/HmsFogPlane.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderTypes.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "vision/VisionShaderRecord.h"

#include <gtest/gtest.h>

#include <vector>

class VisionDrawList : public VisionFrameFixture
{
protected:
    // The viewport to make in place of a plain one (kept by the fixture).
    explicit VisionDrawList(CVisionViewportDx8* viewport = nullptr) : m_Made(viewport) {}
    void SetUp() override
    {
        VisionFrameFixture::SetUp();
        Make(RenderProfilePc2(), 640, 480, m_Made);
        V().m_DrawTraceEnabled = true;
        GmFrustum frustum{};
        frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 100.f);
        V().PushFrustum(frustum);
        V().PushView(CHmsView{});
        V().PushModel(CHmsModelState{});
        CHmsProjectionMatrix projection;
        V().UpdateProjection(projection, frustum);
        V().PushProjection(projection);
        Device()->ClearRecords();
    }
    void TearDown() override
    {
        V().ClearDrawLists();
        V().m_CurrentZone = nullptr;
        V().m_CurrentCorpus = nullptr;
        V().m_ZoneVisits.Clear();
        V().SetPicker(nullptr);
        V().RemoveAllResources(0);
        VisionFrameFixture::TearDown();
    }

    CVisionViewportDx8& V() { return *m_Viewport.Get(); }

    // A shader with the flags among double-sided, the receivers, the fog
    // planes and the custom sort ones (sort position and index 0).
    CPlugShaderApply* Shader(u32 flags)
    {
        auto* shader = new CPlugShaderApply;
        m_Shaders.emplace_back(shader);
        const auto has = [flags](u32 flag) { return (flags & flag) != 0; };
        shader->SetIsDoubleSided(has(CPlugShader::Flag_IsDoubleSided));
        shader->SetReceivers(has(CPlugShader::Flag_ShadowReceiver), has(CPlugShader::Flag_ProjectorReceiver));
        shader->SetFogEnables(false, has(CPlugShader::Flag_IsFogPlaneEnable));
        shader->SetSortParams(has(CPlugShader::Flag_SortCustom), 0, 0, has(CPlugShader::Flag_SortZTest),
                              has(CPlugShader::Flag_SortZWrite));
        return shader;
    }
    static void SetSort(CPlugShader* shader, u32 position, u32 index)
    {
        shader->SetSortParams(shader->HasFlag(CPlugShader::Flag_SortCustom), position, index,
                              shader->HasFlag(CPlugShader::Flag_SortZTest),
                              shader->HasFlag(CPlugShader::Flag_SortZWrite));
    }
    // The shader's record, made now, drawn with that many passes.
    CVisionShaderRecord* Record(CPlugShader* shader, u32 passes)
    {
        CVisionShaderRecord* record = V().GetShaderRecord(shader, nullptr);
        record->SetPassCount(passes);
        return record;
    }
    // A visible tree of a quads visual (quadCount quads; 0 is refused by the
    // registration) with a box of half size 1 about the centre. Every quad
    // is the white square from (centre.x - 1, centre.y - 1) to (centre.x + 1,
    // centre.y + 1): a solid's tree takes the box of its visual (SetTree
    // rebuilds it), which is then the flat box of centre (centre.x,
    // centre.y, 0) and half size (1, 1, 0).
    CPlugTree* Tree(CPlugShader* shader, const GmVec3& centre = {0.f, 0.f, 0.f}, u32 quadCount = 1)
    {
        CMwNodRef<CPlugVisualQuads2D> visual = new CPlugVisualQuads2D;
        visual->SetQuadCount(quadCount);
        const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
        for (u32 quad = 0; quad < quadCount; ++quad)
            visual->SetQuadCentered(centre.x, centre.y, 2.f, 2.f, white, 4 * quad);
        auto* tree = new CPlugTree;
        m_Trees.emplace_back(tree);
        tree->SetVisual(visual.Get(), shader, false);
        tree->SetFlag(CPlugTree::Flag_IsVisible, true);
        tree->SetBBox({centre, {1.f, 1.f, 1.f}});
        return tree;
    }
    CHmsZone* Zone()
    {
        m_Zones.emplace_back(new CHmsZone);
        return m_Zones.back().Get();
    }
    // A corpus of a new item whose solid holds the tree, in that bucket (the
    // solid's tree gets the box of its visual, see Tree). The trees stand at the
    // camera: the corpus drawing does not test their boxes.
    CHmsCorpus* AddCorpus(CHmsZone* zone, CPlugTree* tree, u32 bucket,
                          const GmIso4& location = GmIso4Identity)
    {
        tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
        // The solid counts its tree as the fixture does.
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        solid->SetTree(tree);
        auto* item = new CHmsItem;
        m_Items.emplace_back(item);
        item->SetSolid(solid.Get());
        zone->AddItem(item, location);
        CHmsCorpus* corpus = item->GetCorpus(item->GetCorpusCount() - 1);
        zone->MoveCorpusToCategory(corpus, bucket);
        return corpus;
    }
    // The values the device received for a render state, in order.
    std::vector<u32> StateWrites(u32 state)
    {
        std::vector<u32> values;
        for (const SRenderCall& call : Device()->GetLog().GetCalls())
            if (call.m_Name == "SetRenderState" && call.m_Args[0] == state)
                values.push_back(static_cast<u32>(call.m_Args[1]));
        return values;
    }

    CVisionViewportDx8* m_Made = nullptr;
    std::vector<CMwNodRef<CPlugShaderApply>> m_Shaders;
    std::vector<CMwNodRef<CHmsItem>> m_Items;
    std::vector<CMwNodRef<CHmsZone>> m_Zones;
    std::vector<CMwNodRef<CPlugTree>> m_Trees;
};
