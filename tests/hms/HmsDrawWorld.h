// A zone drawn by the recording viewport: items whose solids hold small
// trees of test nodes, cameras, and one frame at a time. Test nodes carry a
// visual and a box of half-size 1 about their origin, no box test unless a test
// asks for it; their per-view update (when flagged) and extra child are
// scriptable and their bone list can be filled.
#pragma once

#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "hms/RecordingViewport.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualVertexs.h"

#include <memory>
#include <numbers>
#include <vector>

class CTestDrawTree : public CPlugTree
{
public:
    CTestDrawTree() { SetFlag(Flag_TestBBoxVisibility, false); }
    ~CTestDrawTree() override
    {
        // The bone list holds plain pointers: nothing to free.
        m_TreeRefs.SetCount(0);
    }

    void UpdateForView(const GmFrustum&, const GmBox& viewBox, const GmIso4& view, const GmIso4& camera,
                       bool& visible) override
    {
        ++m_ViewUpdates;
        m_LastViewBox = viewBox;
        m_LastModelView = view;
        m_LastCamera = camera;
        if (!m_ViewAnswer)
            visible = false;
    }
    CPlugTree* GetRenderSubTree() override { return m_Extra; }
    void AddBone(CPlugTree* bone)
    {
        SetFlag(Flag_RefsUnresolved, false);
        m_TreeRefs.AddCount(1);
        m_TreeRefs[m_TreeRefs.GetCount() - 1] = bone;
    }

    bool m_ViewAnswer = true;
    u32 m_ViewUpdates = 0;
    GmBox m_LastViewBox{};
    GmIso4 m_LastModelView = GmIso4Identity;
    GmIso4 m_LastCamera = GmIso4Identity;
    CPlugTree* m_Extra = nullptr; // not owned
};

inline GmIso4 DrawAt(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Trans = {x, y, z};
    return iso;
}

// A place at (x, y, z) looking along -z (a half turn about y).
inline GmIso4 DrawLookingBack(f32 x, f32 y, f32 z)
{
    GmIso4 iso = DrawAt(x, y, z);
    iso.m_Rot.RotateY(std::numbers::pi_v<f32>);
    return iso;
}

struct SDrawWorld
{
    SDrawWorld()
    {
        m_View->Init(nullptr);
        // Two corners: the visual's box (which a solid gives its tree) is
        // the unit box.
        m_Visual->SetVertexCount(2);
        m_Visual->GetVertices()[0] = CPlugVertex{{-1.f, -1.f, -1.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
        m_Visual->GetVertices()[1] = CPlugVertex{{1.f, 1.f, 1.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
        m_Visual->UpdateBBox();
    }
    ~SDrawWorld()
    {
        for (const SPlaced& placed : m_Placed)
            placed.m_Zone->RemoveItem(placed.m_Item.Get());
        m_View->CamerasRemoveAll();
        for (CPlugTree* extra : m_Extras)
            delete extra;
    }

    // A test node with the visual (or none), under the parent when one is given.
    CTestDrawTree* NewTree(CPlugTree* parent = nullptr, bool visual = true)
    {
        CTestDrawTree* tree = new CTestDrawTree;
        if (visual)
            tree->SetVisual(m_Visual.Get(), nullptr, false);
        tree->SetBBox({{0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}});
        if (parent != nullptr)
            parent->AddChild(tree);
        return tree;
    }
    // A node that no solid owns (an extra child); freed with the world.
    CTestDrawTree* NewLooseTree()
    {
        CTestDrawTree* tree = NewTree();
        m_Extras.push_back(tree);
        return tree;
    }
    // An item whose solid holds the root (none: no solid), placed in the zone.
    CHmsItem* Place(CPlugTree* root, const GmIso4& at, CHmsZone* zone = nullptr, bool isStatic = false)
    {
        CHmsItem* item = new CHmsItem;
        if (isStatic)
            item->SetIsVisionStatic(true);
        if (root != nullptr)
        {
            CPlugSolid* solid = new CPlugSolid;
            solid->SetTree(root);
            item->SetSolid(solid);
        }
        CHmsZone* target = zone != nullptr ? zone : m_Zone.Get();
        m_Placed.push_back({target, item});
        target->AddItem(item, at);
        return item;
    }
    CHmsCamera* AddCamera(const GmIso4& at, CHmsZone* zone = nullptr)
    {
        m_Cameras.emplace_back(new CHmsCamera);
        CHmsCamera* camera = m_Cameras.back().Get();
        camera->SetViewport(m_View.Get());
        camera->SetZoneAndLocation(zone != nullptr ? zone : m_Zone.Get(), at);
        m_View->CameraAdd(camera);
        return camera;
    }
    // The view and frustum records of a camera at the origin looking along
    // +z (90 degrees, square, depths 0.5 to 100), for calling the walks alone.
    void PushCameraRecords()
    {
        m_View->PushView(CHmsView());
        GmFrustum frustum{};
        frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 0.5f, 100.f);
        CHmsFrustum record;
        record.Set(frustum, &GmIso4Identity);
        m_View->PushFrustum(record);
    }
    void Frame()
    {
        m_View->ClearLog();
        m_View->RenderFrame();
    }
    u32 Drawn(const CPlugTree* tree) const
    {
        u32 count = 0;
        for (const SHmsRecordedCall& call : m_View->GetLog())
            if (call.m_Op == "RenderTree" && call.m_Object == tree)
                ++count;
        return count;
    }

    struct SPlaced
    {
        CMwNodRef<CHmsZone> m_Zone;
        CMwNodRef<CHmsItem> m_Item;
    };
    CMwNodRef<CHmsRecordingViewport> m_View{new CHmsRecordingViewport};
    CMwNodRef<CHmsZone> m_Zone{new CHmsZone};
    CMwNodRef<CPlugVisualVertexs> m_Visual{new CPlugVisualVertexs};
    std::vector<SPlaced> m_Placed;
    std::vector<CMwNodRef<CHmsCamera>> m_Cameras;
    std::vector<CPlugTree*> m_Extras;
};
