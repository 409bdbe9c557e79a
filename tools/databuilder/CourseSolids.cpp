/*
 * Builds the course's solids from meshes made in code. SCourseMesh gathers flat quads, boxes and
 * surfaces of revolution into one triangle list of white vertices. NewCoursePart turns a mesh into
 * a named, rooted tree node drawn in one colour. NewSolid hangs those parts under a named, rooted
 * root, adds an optional collision surface and wraps the root in a new CPlugSolid. NewCourseSolid
 * picks the builder for each ECourseSolid, GetCourseSolidName gives the matching file name, and
 * coordinates are world units with y up.
 */
#include "CourseSolids.h"

#include "geometry/GmSurf.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace
{
// Divisions around the axis of every surface of revolution; each band gets Segments + 1 columns,
// so the seam at 2 pi closes with its own vertex pair.
constexpr u32 Segments = 16;

// Indices are 16-bit, so one mesh must stay under 65536 vertices for the u16 casts of base to
// hold; vertices are white and the part's shader gives the colour.
struct SCourseMesh
{
    std::vector<CPlugVertex> m_Vertices;
    std::vector<u16> m_Indices;

    // The two triangles are corners 0, 1, 2 and 0, 2, 3, so the corners must go round the quad in
    // order; sharing one normal keeps the face flat.
    void Quad(const GmVec3 (&corners)[4], const GmVec3& normal)
    {
        const u16 base = static_cast<u16>(m_Vertices.size());
        for (const GmVec3& p : corners)
            m_Vertices.push_back(CPlugVertex{p, normal, {1.f, 1.f, 1.f, 1.f}});
        for (u16 i : {0, 1, 2, 0, 2, 3})
            m_Indices.push_back(static_cast<u16>(base + i));
    }

    // A surface of revolution about the vertical axis through (x, z), from
    // the profile's (radius, height) points; each band is flat-shaded along
    // the profile and smooth around the axis.
    void Revolve(const std::vector<std::pair<f32, f32>>& profile, f32 x = 0.f, f32 z = 0.f)
    {
        for (size_t b = 0; b + 1 < profile.size(); ++b)
        {
            const auto [r0, y0] = profile[b];
            const auto [r1, y1] = profile[b + 1];
            // Turning the profile step (dr, dy) a quarter turn gives its normal: a side from (1,
            // -0.6) to (1, 1.2) gets (1, 0), a floor from (0, -0.6) to (1, -0.6) gets (0, -1), so
            // the profile's direction decides which side faces out.
            GmVec3 slope{y1 - y0, -(r1 - r0), 0.f}; // outward in the (radius, height) plane
            const f32 length = std::sqrt(slope.x * slope.x + slope.y * slope.y);
            // Two equal profile points would give a zero normal, so such a step adds no band.
            if (length < 1e-6f)
                continue;
            slope.x /= length;
            slope.y /= length;
            const u16 base = static_cast<u16>(m_Vertices.size());
            for (u32 k = 0; k <= Segments; ++k)
            {
                const f32 a = 2.f * std::numbers::pi_v<f32> * static_cast<f32>(k) / Segments;
                const f32 c = std::cos(a);
                const f32 s = std::sin(a);
                const GmVec3 normal{slope.x * c, slope.y, slope.x * s};
                m_Vertices.push_back(CPlugVertex{{x + r0 * c, y0, z + r0 * s}, normal, {1.f, 1.f, 1.f, 1.f}});
                m_Vertices.push_back(CPlugVertex{{x + r1 * c, y1, z + r1 * s}, normal, {1.f, 1.f, 1.f, 1.f}});
            }
            for (u32 k = 0; k < Segments; ++k)
            {
                // Each column holds an (r0, r1) pair, so the quad takes r0 at k, r0 at k+1, r1 at
                // k+1, r1 at k; a band adds 34 vertices and 96 indices.
                const u16 a = static_cast<u16>(base + 2 * k);
                for (u16 i : {0, 2, 3, 0, 3, 1})
                    m_Indices.push_back(static_cast<u16>(a + i));
            }
        }
    }

    void Box(const GmVec3& lo, const GmVec3& hi)
    {
        const f32 x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
        Quad({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1.f, 0.f, 0.f});
        Quad({{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}}, {-1.f, 0.f, 0.f});
        Quad({{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, {0.f, 1.f, 0.f});
        Quad({{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}}, {0.f, -1.f, 0.f});
        Quad({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0.f, 0.f, 1.f});
        Quad({{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}, {0.f, 0.f, -1.f});
    }
};

CPlugVisualIndexedTriangles* NewCourseVisual(const SCourseMesh& mesh)
{
    auto* visual = new CPlugVisualIndexedTriangles;
    CPlugVertex* vertices = new CPlugVertex[mesh.m_Vertices.size()];
    std::copy(mesh.m_Vertices.begin(), mesh.m_Vertices.end(), vertices);
    u16* indices = new u16[mesh.m_Indices.size()];
    std::copy(mesh.m_Indices.begin(), mesh.m_Indices.end(), indices);
    visual->SetGeometry(static_cast<u32>(mesh.m_Vertices.size()), vertices,
                        static_cast<u32>(mesh.m_Indices.size()), indices);
    visual->UpdateBBox();
    return visual;
}

// A rooted, named node drawing the mesh in one lit colour.
CPlugTree* NewCoursePart(const char* name, const SCourseMesh& mesh, const f32 (&rgba)[4])
{
    const CMwNodRef<CPlugVisualIndexedTriangles> visual(NewCourseVisual(mesh));
    const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    shader->SetColors(rgba, true, true);
    auto* tree = new CPlugTree; // owned by its parent
    tree->SetIdName(name);
    tree->SetIsRooted(true);
    tree->SetVisual(visual.Get(), shader.Get(), false);
    return tree;
}

// The solid: a rooted root of that name over the parts, with the collision
// surface on the root.
CPlugSolid* NewSolid(const char* name, std::vector<CPlugTree*> parts, CPlugSurfaceGeom* surface)
{
    auto* root = new CPlugTree;
    root->SetIdName(name);
    root->SetIsRooted(true);
    for (CPlugTree* part : parts)
        root->AddChild(part);
    // The indicators pass no surface and get no collision shape.
    if (surface)
    {
        const CMwNodRef<CPlugSurfaceGeom> held(surface);
        root->SetSurface(surface);
    }
    root->UpdateBBox(true);
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

constexpr f32 Orange[4] = {1.f, 0.42f, 0.05f, 1.f};
constexpr f32 White[4] = {0.95f, 0.95f, 0.95f, 1.f};
constexpr f32 Navy[4] = {0.1f, 0.16f, 0.38f, 1.f};
constexpr f32 Grey[4] = {0.55f, 0.55f, 0.55f, 1.f};
constexpr f32 Red[4] = {0.9f, 0.1f, 0.08f, 1.f};
constexpr f32 Green[4] = {0.1f, 0.8f, 0.2f, 1.f};
constexpr f32 Yellow[4] = {1.f, 0.85f, 0.1f, 1.f};

// An inflatable mark: a squat cylinder with a cone on top, 2 units across.
CPlugSolid* NewBuoy()
{
    SCourseMesh body;
    // Floor at -0.6 out to radius 1, side up to 1.2, then a cone to a point at 2.4: the buoy
    // stands 3 tall, inside the collision sphere of radius 1.2.
    body.Revolve({{0.f, -0.6f}, {1.f, -0.6f}, {1.f, 1.2f}});
    SCourseMesh top;
    top.Revolve({{1.f, 1.2f}, {0.f, 2.4f}});
    auto* surface = new CPlugSurfaceGeom;
    surface->SetSurfType(GmSurfType_Sphere);
    surface->SetRadius(1.2f);
    return NewSolid("Bouee", {NewCoursePart("Body", body, Orange), NewCoursePart("Top", top, White)},
                    surface);
}

// The committee boat: a motor boat 11 long (bow towards +z) with a
// wheelhouse and a signal mast.
CPlugSolid* NewCommittee()
{
    SCourseMesh hull;
    // The box ends at z = 4; the cylinder of radius 1.8 centred there puts its front half out to
    // 5.8, rounding the bow and making the hull about 11.3 long.
    hull.Box({-1.8f, -0.6f, -5.5f}, {1.8f, 1.f, 4.f});
    hull.Revolve({{1.8f, -0.6f}, {1.8f, 1.f}}, 0.f, 4.f); // a round bow
    SCourseMesh house;
    house.Box({-1.3f, 1.f, -3.f}, {1.3f, 2.8f, 1.f});
    SCourseMesh mast;
    // The mast rises from the wheelhouse roof at 2.8 to 7; the second box is a thin panel 1.2 high
    // reaching from it towards the bow.
    mast.Box({-0.08f, 2.8f, -1.2f}, {0.08f, 7.f, -1.04f});
    mast.Box({-0.04f, 5.6f, -1.04f}, {0.04f, 6.8f, 0.6f});
    auto* surface = new CPlugSurfaceGeom;
    surface->SetSurfType(GmSurfType_Ellipsoid);
    surface->SetRadii({1.9f, 1.6f, 6.f});
    return NewSolid("Comite",
                    {NewCoursePart("Hull", hull, White), NewCoursePart("House", house, Navy),
                     NewCoursePart("Mast", mast, Grey)},
                    surface);
}

// An arrow pointing down at what it shows, its tip at the origin.
CPlugSolid* NewIndicator(const char* name, const f32 (&rgba)[4])
{
    SCourseMesh arrow;
    // From the tip up the head's cone to radius 1.5 at 2.5, in along an upward-facing shoulder to
    // the shaft of radius 0.5, up to 5 and in to close the top.
    arrow.Revolve({{0.f, 0.f}, {1.5f, 2.5f}, {0.5f, 2.5f}, {0.5f, 5.f}, {0.f, 5.f}});
    return NewSolid(name, {NewCoursePart("Arrow", arrow, rgba)}, nullptr);
}

// Indexed by ECourseSolid, so the order must follow the enum; the static_assert catches a wrong
// count but not a swapped pair.
const char* const s_Names[] = {"Bouee.Solid.Knv", "Comite.Solid.Knv", "PassingIndicatorLeft.Solid.Knv",
                               "PassingIndicatorRight.Solid.Knv", "FinishIndicator.Solid.Knv"};
static_assert(std::size(s_Names) == static_cast<size_t>(ECourseSolid::Count));
} // namespace

const char* GetCourseSolidName(ECourseSolid solid)
{
    // No bounds check: solid must be one of the five values before Count.
    return s_Names[static_cast<u32>(solid)];
}

CPlugSolid* NewCourseSolid(ECourseSolid solid)
{
    switch (solid)
    {
    case ECourseSolid::Buoy:
        return NewBuoy();
    case ECourseSolid::Committee:
        return NewCommittee();
    case ECourseSolid::LeftIndicator:
        return NewIndicator("PassingIndicatorLeft", Red);
    case ECourseSolid::RightIndicator:
        return NewIndicator("PassingIndicatorRight", Green);
    case ECourseSolid::FinishIndicator:
        return NewIndicator("FinishIndicator", Yellow);
    // Count is no solid and, like any value outside the enum, gives nullptr.
    case ECourseSolid::Count:
        break;
    }
    return nullptr;
}
