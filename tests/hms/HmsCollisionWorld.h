// Solids with collision surfaces and items placed in a rigid-body zone, for
// the collision and dynamics tests.
#pragma once

#include "hms/HmsCollisionManager.h"
#include "hms/HmsCollisionZone.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZoneDynamic.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurface.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

// A collidable tree node carrying a shape of the geometry (a sphere of the
// radius, or a box of the half extents), with its material word.
inline CPlugTree* NewShapeTree(u32 type, const GmVec3& size, u16 material = 0)
{
    CPlugSurfaceGeom* surface = new CPlugSurfaceGeom;
    surface->SetSurfType(type);
    if (type == GmSurfType_Sphere)
        surface->SetRadius(size.x);
    else
        surface->GetSurf()->m_Box = {{0.f, 0.f, 0.f}, size};
    surface->SetMaterial(static_cast<u8>(material & 0xFF), static_cast<u8>(material >> 8));
    surface->UpdateBBox();
    CPlugTree* tree = new CPlugTree;
    tree->SetSurface(surface);
    tree->SetFlag(CPlugTree::Flag_IsCollidable, true);
    tree->UpdateBBox(true);
    return tree;
}

inline CPlugSolid* NewSolid(CPlugTree* tree, f32 mass = 1.f)
{
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(tree);
    solid->GetMassProperties().m_Mass = mass;
    return solid;
}

inline CPlugSolid* NewSphereSolid(f32 radius, u16 material = 0, f32 mass = 1.f)
{
    return NewSolid(NewShapeTree(GmSurfType_Sphere, {radius, radius, radius}, material), mass);
}

inline CPlugSolid* NewBoxSolid(const GmVec3& half, u16 material = 0)
{
    return NewSolid(NewShapeTree(GmSurfType_Box, half, material));
}

inline GmIso4 Placed(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Trans = {x, y, z};
    return iso;
}

// An item of the group and dynamic type (no solid when solid is null).
inline CMwNodRef<CHmsItem> NewItem(CPlugSolid* solid, u32 group, u32 dynamicType = EHmsDynamicType_None,
                                   u32 interest = EHmsContactInterest_None)
{
    CMwNodRef<CHmsItem> item(new CHmsItem);
    if (solid)
        item->SetSolid(solid);
    item->SetCollisionGroup(group);
    item->SetDynamicType(dynamicType);
    item->SetContactInterest(interest);
    return item;
}

// The item's corpus in the zone, placed there at the location.
inline CHmsCorpus* Place(CHmsZone& zone, CHmsItem& item, const GmIso4& location)
{
    zone.AddItem(&item, location);
    return item.FindCorpus(&zone);
}

// Surface tables set up once, as the application does at start-up.
class CHmsCollisionTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CPlugSurface::InitPairTables(); }
};
