#include "ModeSolids.h"

#include "anim/FuncKeysPath.h"
#include "geometry/GmQuat.h"
#include "geometry/GmSurf.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "scene/Scene3d.h"
#include "scene/ScenePath.h"
#include "scene/SceneSector.h"

#include <algorithm>
#include <vector>

// An axis-aligned box between two corners, flat-shaded.
CPlugVisualIndexedTriangles* ModeBoxVisual(const GmVec3& lo, const GmVec3& hi)
{
    const std::pair<GmVec3, GmVec3> box[] = {{lo, hi}};
    return ModeBoxesVisual(box);
}

CPlugVisualIndexedTriangles* ModeBoxesVisual(std::span<const std::pair<GmVec3, GmVec3>> boxes)
{
    std::vector<CPlugVertex> vertices;
    std::vector<u16> indices;
    auto quad = [&](const GmVec3(&corners)[4], const GmVec3& normal)
    {
        const u16 base = static_cast<u16>(vertices.size());
        for (const GmVec3& p : corners)
            vertices.push_back(CPlugVertex{p, normal, {1.f, 1.f, 1.f, 1.f}});
        for (u16 i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<u16>(base + i));
    };
    for (const auto& [lo, hi] : boxes)
    {
        const f32 x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
        quad({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1.f, 0.f, 0.f});
        quad({{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}}, {-1.f, 0.f, 0.f});
        quad({{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, {0.f, 1.f, 0.f});
        quad({{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}}, {0.f, -1.f, 0.f});
        quad({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0.f, 0.f, 1.f});
        quad({{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}, {0.f, 0.f, -1.f});
    }
    auto* visual = new CPlugVisualIndexedTriangles;
    CPlugVertex* v = new CPlugVertex[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), v);
    u16* i = new u16[indices.size()];
    std::copy(indices.begin(), indices.end(), i);
    visual->SetGeometry(static_cast<u32>(vertices.size()), v, static_cast<u32>(indices.size()), i);
    visual->UpdateBBox();
    return visual;
}

// A collision surface: a sphere of the radius or a box of the half sizes,
// of the ground kind.
CPlugSurfaceGeom* ModeShape(u32 type, const GmVec3& size, u16 material)
{
    auto* surface = new CPlugSurfaceGeom;
    surface->SetSurfType(type);
    if (type == GmSurfType_Sphere)
        surface->SetRadius(size.x);
    else
        surface->GetSurf()->m_Box = {{0.f, 0.f, 0.f}, size};
    surface->SetMaterial(static_cast<u8>(material & 0xFF), static_cast<u8>(material >> 8));
    surface->UpdateBBox();
    return surface;
}

// A rooted, named, collidable node, drawn as a box of one colour (when a
// size is given) and colliding through its shape (when one is given).
CPlugTree* ModeNode(const char* name, const GmVec3& at, const GmVec3* drawn, const f32 (&rgba)[4],
                    CPlugSurfaceGeom* shape)
{
    auto* tree = new CPlugTree; // owned by its parent or its solid
    tree->SetIdName(name);
    tree->SetIsRooted(true);
    // The collisions walk down collidable nodes only: every node is, so that
    // the shapes below the root (wheels, hull) are reached.
    tree->SetFlag(CPlugTree::Flag_IsCollidable, true);
    // A node away from its parent's origin is placed there: without the
    // flag its location is neither drawn, nor collided, nor kept in files.
    tree->SetLocationTranslation(at);
    if (at.x != 0.f || at.y != 0.f || at.z != 0.f)
        tree->SetUseLocation(true);
    if (drawn != nullptr)
    {
        const CMwNodRef<CPlugVisualIndexedTriangles> visual(ModeBoxVisual(-*drawn, *drawn));
        const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        shader->SetColors(rgba, true, true);
        tree->SetVisual(visual.Get(), shader.Get(), false);
    }
    if (shape != nullptr)
    {
        const CMwNodRef<CPlugSurfaceGeom> held(shape);
        tree->SetSurface(shape);
    }
    return tree;
}

CPlugSolid* ModeSolid(CPlugTree* root, f32 mass)
{
    root->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(root);
    solid->GetMassProperties().m_Mass = mass;
    return solid;
}

CPlugTree* ModeFeetNode(f32 rootHeight, const f32 (&rgba)[4])
{
    constexpr f32 Radius = 0.3f; // m
    CPlugTree* feet = ModeNode("Feet", {0.f, Radius - rootHeight, 0.f}, nullptr, rgba,
                               ModeShape(GmSurfType_Sphere, {Radius, 0.f, 0.f}, 9 | (2 << 8)));
    feet->SetUseLocation(true);
    return feet;
}

void ModeTourPath(CScene3d* scene, CSceneSector* sector, const char* name, std::span<const GmVec3> points,
                  f32 speed)
{
    CMwNodRef<CFuncKeysPath> keys(new CFuncKeysPath);
    keys->SetDrawMode(CFuncKeysPath::BSplineTension);
    const GmQuat upright{1.f, 0.f, 0.f, 0.f};
    f32 t = 0.f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i > 0)
            t += (points[i] - points[i - 1]).GetLength() / speed;
        keys->InsertKey(t, points[i], upright, {0.f, 0.f, 0.f});
    }
    CMwNodRef<CScenePath> tour(new CScenePath);
    tour->SetIdName(name);
    tour->AddSegment(keys.Get(), sector);
    scene->AddPath(tour.Get());
}
