/*
 * Fills a solid's mass record either from simple shapes (a ball of a given radius, a box, the
 * tree's bounding box) or by walking the solid's tree and summing over the collidable surfaces
 * that carry mass samples. ComputeFromSurfaces runs the centre pass before the inertia pass
 * because the inertia is taken about m_CentreOfMass. Both passes reach nodes through VisitTree and
 * the WeighingSurface filter, and both return without changes when the summed volume is below
 * LeastVolume. m_Tree is the record's only link to the tree, and CopyFrom keeps it, so a copied
 * record never points at another solid's tree.
 */
#include "plug/solid/GmMassProperties.h"

#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "plug/solid/PlugSurface.h"
#include "plug/tree/PlugTree.h"

namespace
{
constexpr f32 Pi = 3.1415927f;
// A summed volume below this counts as weighing nothing, so the passes return before dividing by
// it.
constexpr f32 LeastVolume = 0.00001f;

// A node whose surface takes part in the computations: collidable, with a
// surface that has at least one mass sample.
const CPlugSurface* WeighingSurface(const CPlugTree* node)
{
    const CPlugSurface* surface = node->GetSurface();
    // The sample-count test also keeps ComputeInertia from dividing a volume by zero samples.
    if (!surface || !node->HasFlag(CPlugTree::Flag_IsCollidable) || surface->GetSampleCount() == 0)
        return nullptr;
    return surface;
}

// Calls visit on the root, then on its descendants depth-first.
template <class Visit>
void VisitTree(const CPlugTree* node, Visit& visit)
{
    // Pre-order: a node is visited before its children, and null children are skipped.
    visit(node);
    const u32 count = node->GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (const CPlugTree* child = node->GetChild(i))
            VisitTree(child, visit);
}
} // namespace

GmMassProperties::GmMassProperties()
    : m_Mass(1.0f), m_LinearFluidFriction(0.1f), m_AngularFluidFriction(0.3f), m_MaxDistPerStep(0.3f),
      m_FourthFactor(1.0f), m_CentreOfMass{0.0f, 0.0f, 0.0f}, m_Tree(nullptr)
{
    // Runs after m_Mass is set to 1 because it divides by m_Mass; with radius 1 each diagonal
    // entry becomes 3/(4π) ≈ 0.2387.
    SetInverseInertiaFromRadius(1.0f);
}

void GmMassProperties::SetInverseInertiaFromRadius(f32 radius)
{
    m_InverseInertia.SetIdentity();
    // Example: radius 2 and mass 4 give 3/(4π·8) ≈ 0.02984 after this scaling, then ≈ 0.00746
    // after the next.
    m_InverseInertia.Scale(3.0f / (4.0f * Pi * radius * radius * radius));
    m_InverseInertia.Scale(1.0f / m_Mass);
}

void GmMassProperties::SetBoxInverseInertia(f32 mass, const GmVec3& h)
{
    const f32 x2 = (2.0f * h.x) * (2.0f * h.x);
    const f32 y2 = (2.0f * h.y) * (2.0f * h.y);
    const f32 z2 = (2.0f * h.z) * (2.0f * h.z);
    m_InverseInertia.SetIdentity();
    // A solid box's inertia about x is mass·(ly²+lz²)/12 with full sides l = 2h, and its inverse
    // goes on the diagonal; the identity leaves the off-diagonal entries zero. Example: mass 2 and
    // h = (1,1,1) give each squared side 4 and 12/2/8 = 0.75.
    m_InverseInertia.m[0] = 12.0f / mass / (z2 + y2);
    m_InverseInertia.m[4] = 12.0f / mass / (z2 + x2);
    m_InverseInertia.m[8] = 12.0f / mass / (x2 + y2);
}

void GmMassProperties::SetFromTreeBox()
{
    if (!m_Tree)
        return;
    const GmBox& box = m_Tree->GetBBox();
    m_CentreOfMass = box.m_Center;
    // Uses the record's current mass.
    SetBoxInverseInertia(m_Mass, box.m_HalfSize);
}

void GmMassProperties::ComputeFromSurfaces(f32 scale, bool weighted)
{
    ComputeCentreOfMass(weighted);
    ComputeInertia(scale);
}

void GmMassProperties::ComputeCentreOfMass(bool weighted)
{
    if (!m_Tree)
        return;
    f32 totalVolume = 0.0f;
    GmVec3 sum = {0.0f, 0.0f, 0.0f};
    u32 count = 0;
    auto visit = [&](const CPlugTree* node)
    {
        const CPlugSurface* surface = WeighingSurface(node);
        if (!surface)
            return;
        const f32 volume = surface->GetVolume();
        GmIso4 location;
        // Only the node's own translation counts toward the centre, not the positions of its
        // samples.
        node->GetGlobalLocation(location, true);
        totalVolume += volume;
        sum += weighted ? location.m_Trans * volume : location.m_Trans;
        ++count;
    };
    VisitTree(m_Tree, visit);
    if (totalVolume < LeastVolume || count == 0)
        return;
    // Example: nodes at x=0 with volume 1 and x=3 with volume 2 give a weighted centre of 6/3 = 2,
    // or a plain mean of 1.5.
    m_CentreOfMass = weighted ? sum * (1.0f / totalVolume) : sum * (1.0f / static_cast<f32>(count));
}

void GmMassProperties::ComputeInertia(f32 scale)
{
    if (!m_Tree)
        return;
    GmMat3 inertia;
    for (f32& element : inertia.m)
        element = 0.0f;
    f32 totalVolume = 0.0f;
    auto visit = [&](const CPlugTree* node)
    {
        const CPlugSurface* surface = WeighingSurface(node);
        if (!surface)
            return;
        const u32 samples = surface->GetSampleCount();
        const f32 volume = surface->GetVolume();
        totalVolume += volume;
        // Each sample carries an equal share of its surface's volume, so the weights sum to
        // totalVolume; for example, volume 2 over 4 samples gives 0.5.
        const f32 w = volume / static_cast<f32>(samples);
        GmIso4 location;
        node->GetGlobalLocation(location, true);
        for (u32 i = 0; i < samples; ++i)
        {
            GmVec3 local;
            surface->GetSample(i, local);
            GmVec3 p;
            p.SetTransformed(local, location);
            const GmVec3 d = p - m_CentreOfMass;
            // The diagonal (m[0], m[4], m[8]) gathers w times the squared distance from each axis,
            // and the off-diagonal entries gather the negative products, written in mirrored pairs
            // so the matrix stays symmetric.
            inertia.m[0] += w * (d.y * d.y + d.z * d.z);
            inertia.m[4] += w * (d.x * d.x + d.z * d.z);
            inertia.m[8] += w * (d.x * d.x + d.y * d.y);
            inertia.m[1] -= w * d.x * d.y;
            inertia.m[3] -= w * d.x * d.y;
            inertia.m[2] -= w * d.x * d.z;
            inertia.m[6] -= w * d.x * d.z;
            inertia.m[5] -= w * d.y * d.z;
            inertia.m[7] -= w * d.y * d.z;
        }
    };
    VisitTree(m_Tree, visit);
    if (totalVolume < LeastVolume)
        return;
    // Dividing by totalVolume turns the sums into per-unit-volume values, which are then scaled by
    // the mass and by scale. Example: one sample at d=(1,0,0) on a surface of volume 2 gives m[4]
    // = m[8] = 2; with scale 1 and mass 3 they become 3.
    inertia.Scale(scale / totalVolume * m_Mass);
    m_InverseInertia = inertia;
    m_InverseInertia.Invert();
}

void GmMassProperties::CopyFrom(const GmMassProperties& other)
{
    // Saved so that the whole-record assignment cannot replace this record's tree with the
    // other's.
    CPlugTree* tree = m_Tree;
    *this = other;
    m_Tree = tree;
}
