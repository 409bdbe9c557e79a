// Two zones joined by a pair of linked square portals: the square 0..2 x
// 0..2 in the plane z = 0 of each zone, facing +z, carried by an item with
// one corpus at the identity in each zone. A point at (x, y, -d) with x, y
// inside 0..2 is d units behind the first opening.
#pragma once

#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualVertexs.h"

#include <vector>

// A solid whose root tree holds the polygon.
inline CPlugSolid* NewPolygonSolid(const std::vector<GmVec3>& polygon)
{
    CPlugVisualVertexs* visual = new CPlugVisualVertexs;
    visual->SetVertexCount(static_cast<u32>(polygon.size()));
    for (size_t i = 0; i < polygon.size(); ++i)
        visual->GetVertices()[i] = CPlugVertex{polygon[i], {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    visual->UpdateBBox();
    CPlugTree* tree = new CPlugTree;
    tree->SetVisual(visual, nullptr, false);
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(tree);
    return solid;
}

inline const std::vector<GmVec3>& UnitSquarePolygon()
{
    static const std::vector<GmVec3> square = {
        {0.f, 0.f, 0.f}, {2.f, 0.f, 0.f}, {2.f, 2.f, 0.f}, {0.f, 2.f, 0.f}};
    return square;
}

struct SPortalWorld
{
    struct SSide
    {
        CMwNodRef<CHmsZone> m_Zone;
        CMwNodRef<CHmsItem> m_Item;
        CMwNodRef<CPlugSolid> m_Solid;
        CMwNodRef<CHmsPortal> m_Portal;
    };

    SPortalWorld()
    {
        for (SSide* side : {&m_A, &m_B})
        {
            side->m_Zone = new CHmsZone;
            side->m_Item = new CHmsItem;
            side->m_Solid = NewPolygonSolid(UnitSquarePolygon());
            side->m_Zone->AddItem(side->m_Item.Get(), GmIso4Identity);
            side->m_Portal = new CHmsPortal;
            side->m_Item->AddPortal(side->m_Portal.Get(), side->m_Solid->GetTree());
        }
        CHmsPortal::LinkBoth(m_A.m_Portal.Get(), m_B.m_Portal.Get());
    }
    ~SPortalWorld()
    {
        for (SSide* side : {&m_A, &m_B})
            side->m_Zone->RemoveItem(side->m_Item.Get());
    }

    CHmsZone* A() const { return m_A.m_Zone.Get(); }
    CHmsZone* B() const { return m_B.m_Zone.Get(); }

    SSide m_A;
    SSide m_B;
};

inline GmIso4 At(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Trans = {x, y, z};
    return iso;
}
