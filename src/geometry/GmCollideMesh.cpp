/*
 * Collides spheres, ellipsoids, boxes and meshes against triangle meshes. The single-shape
 * routines place the shape in the mesh's frame, take an axis-aligned query box around it and walk
 * the mesh's flat box tree, testing each reached triangle: sphere-mesh and ellipsoid-mesh add at
 * most one contact per triangle, box-mesh stops at the first overlapping one. Mesh-mesh descends
 * both trees together, carrying B's triangles into A's frame for GmTriTriIntersect, and stops at
 * the first crossing pair.
 */
#include "geometry/GmCollideMesh.h"

#include <algorithm>
#include <cmath>

#include "geometry/GmBox.h"
#include "geometry/GmCollideAnalytic.h"
#include "geometry/GmMath.h"
#include "geometry/GmSurf.h"

namespace
{

// Whether the boxes are apart on some axis (centre difference beyond the sum
// of half-sizes).
bool AreApart(const GmBox& a, const GmBox& b)
{
    const GmVec3 d = a.m_Center - b.m_Center;
    const GmVec3 s = a.m_HalfSize + b.m_HalfSize;
    // Strict comparisons: boxes that only touch are not apart, so their subtree is still walked.
    return GmAbs(d.x) > s.x || GmAbs(d.y) > s.y || GmAbs(d.z) > s.z;
}

// Walks the tree from node 0, skipping the subtrees whose box is apart from
// the query, and calls leaf(triangle) for every leaf reached until it
// returns true.
template <typename Leaf>
void WalkBox(const GmBoxTree& tree, const GmBox& query, Leaf&& leaf)
{
    const u32 count = tree.GetCount();
    u32 i = 0;
    while (i < count)
    {
        const GmBoxTreeNode& node = tree[i];
        if (AreApart(node.m_Box, query))
        {
            // Adding skip passes over the node's whole subtree; for a leaf it is 1, the next node.
            i += node.m_Skip;
            continue;
        }
        // A leaf whose callback returns false, like an inner node, moves on to the next node,
        // which for an inner node is its first child.
        if (node.IsLeaf() && leaf(static_cast<u32>(node.m_Item)))
            return;
        ++i;
    }
}

// The location M of the first surface in the mesh's frame: A's location (or
// the identity) expressed in B's frame when B is placed.
GmIso4 GetFrameInMesh(const GmPlacedSurf& a, const GmPlacedSurf& b)
{
    GmIso4 M = a.m_Placed ? *a.m_Location : GmIso4Identity;
    if (b.m_Placed)
        M.PreMultiplyInverse(*b.m_Location);
    return M;
}

// Returns vertex k of triangle tri of the mesh.
const GmVec3& Vertex(const GmSurf& mesh, const GmMeshTriangle& tri, u32 k)
{
    return mesh.m_Vertices[tri.m_Indices[k]];
}

} // namespace

s32 GmCollideSphereTriangle(const GmVec3& c, f32 r, const GmVec3& n, const GmVec3& v0, const GmVec3& v1,
                            const GmVec3& v2, u16 materialSphere, u16 materialTriangle, GmContactList& list)
{
    const f32 d = (c - v0).Dot(n);
    // Only a centre in front of the triangle and within r goes on; back faces never collide, and
    // the negated test rejects NaN.
    if (!(d >= 0.0f && d <= r))
        return 0;
    const GmVec3 q = c - n * d;
    const f32 rho = std::sqrt(r * r - d * d);
    const GmVec3 V[3] = {v0, v1, v2};
    for (u32 k = 0; k < 3; ++k)
    {
        const GmVec3 vk = V[k];
        const GmVec3 vl = V[(k + 1) % 3];
        GmVec3 e = vl - vk;
        e.Normalize();
        const GmVec3 m = e.Cross(n);
        // s is q's distance past edge k's line along m = e × n; beyond rho, the circle where the
        // sphere cuts the plane misses the triangle.
        const f32 s = (q - vk).Dot(m);
        if (s > rho)
            return 0;
        if (!(s > 0.0f))
            continue;
        GmVec3 f;
        bool vertex = true;
        // The feature is vk when q projects before the edge, vl when after it, else the foot of q
        // on the edge.
        if ((q - vk).Dot(e) < 0.0f)
        {
            f = vk;
        }
        else if ((q - vl).Dot(e) > 0.0f)
        {
            f = vl;
        }
        else
        {
            f = q - m * s;
            vertex = false;
        }
        const GmVec3 w = c - f;
        const f32 sq = w.GetSquaredLength();
        // A vertex must be within r with squared distance above GmEpsilon; an edge foot, within r
        // already since s ≤ rho, needs only above 0.00001. Both keep the division defined.
        if (vertex ? !(GmEpsilon < sq && sq <= r * r) : !(sq > 0.00001f))
            return 0;
        const f32 length = std::sqrt(sq);
        // The normal runs from the feature to the centre; the penetration is the depth length - r
        // scaled by the cosine between w and n, along n.
        GmAddContact(list, w * (1.0f / length), n * (w.Dot(n) * (length - r) / length), f, materialSphere,
                     materialTriangle);
        return 1;
    }
    // Inside all three edges, a centre exactly in the plane yields nothing; otherwise the face
    // contact at q has depth d - r. Example: r = 1, d = 0.4 gives -0.6 n.
    if (!(d > 0.0f))
        return 0;
    GmAddContact(list, n, n * (d - r), q, materialSphere, materialTriangle)->m_OnFace = 1;
    return 1;
}

s32 GmCollideSphereMesh(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    const f32 r = a.m_Surf->m_Radius;
    const u16 material = a.m_Surf->m_Material;
    const GmSurf& mesh = *b.m_Surf;
    const GmIso4 M = GetFrameInMesh(a, b);
    const GmVec3 c = M.m_Trans;
    const u32 count0 = list.GetCount();
    GmBox query;
    // The query is the box around the sphere's cube once moved into the mesh frame; c, the
    // sphere's centre there, is M's translation.
    query.SetTransformed({{0.0f, 0.0f, 0.0f}, {r, r, r}}, M);
    WalkBox(mesh.m_Tree, query,
            [&](u32 i)
            {
                const GmMeshTriangle& tri = mesh.m_Triangles[i];
                GmCollideSphereTriangle(c, r, tri.m_Normal, Vertex(mesh, tri, 0), Vertex(mesh, tri, 1),
                                        Vertex(mesh, tri, 2), material, tri.m_Material, list);
                // Returning false keeps the walk going, so each touched triangle adds its own
                // contact.
                return false;
            });
    const u32 count = list.GetCount();
    if (count == count0)
        return 0;
    const GmIso4& locB = *b.m_Location;
    // Contacts were made in the mesh frame; B's location carries point, normal and penetration to
    // the common frame.
    for (u32 i = count0; i < count; ++i)
    {
        GmContact* contact = list.GetContact(i);
        contact->m_Point.SetTransformed(contact->m_Point, locB);
        contact->m_Normal.Rotate(locB);
        contact->m_Penetration.Rotate(locB);
    }
    return 1;
}

s32 GmCollideEllipsoidMesh(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    const GmVec3 radii = a.m_Surf->m_Radii;
    const u16 material = a.m_Surf->m_Material;
    const GmSurf& mesh = *b.m_Surf;
    const GmIso4 M = GetFrameInMesh(a, b);
    const f32 largest = std::max({radii.x, radii.y, radii.z});
    GmBox query;
    // A cube of the largest radius holds the ellipsoid in any orientation, so the query box cannot
    // miss a triangle the ellipsoid reaches.
    query.SetTransformed({{0.0f, 0.0f, 0.0f}, {largest, largest, largest}}, M);

    // T = S⁻¹ M⁻¹ carries the mesh's frame into the ellipsoid's unit space.
    GmIso4 W;
    W.SetInverse(M);
    const GmIso4 T = GmGetEllipsoidUnitMap(W, radii);
    const GmIso4& locA = *a.m_Location;
    const u32 count0 = list.GetCount();
    WalkBox(mesh.m_Tree, query,
            [&](u32 i)
            {
                const GmMeshTriangle& tri = mesh.m_Triangles[i];
                GmVec3 p[3];
                for (u32 k = 0; k < 3; ++k)
                    p[k].SetTransformed(Vertex(mesh, tri, k), T);
                // The normal is rebuilt from the mapped corners, as the non-uniform scale does not
                // keep the stored one; a near-degenerate mapped triangle is skipped.
                GmVec3 n = (p[1] - p[0]).Cross(p[2] - p[0]);
                if (n.GetSquaredLength() <= GmEpsilon)
                    return false;
                n.Normalize();
                const u32 before = list.GetCount();
                if (GmCollideSphereTriangle({0.0f, 0.0f, 0.0f}, 1.0f, n, p[0], p[1], p[2], material,
                                            tri.m_Material, list) == 0)
                    return false;
                // This triangle's contact is mapped out at once, from index before, so contacts
                // already mapped are not mapped twice.
                GmMapEllipsoidContacts(list, before, radii, locA);
                return false;
            });
    return list.GetCount() > count0 ? 1 : 0;
}

// Separating-axis test of a triangle, given relative to the centre of a box of half-size h: three
// box axes, the triangle's plane and nine edge-axis crosses, touching counted as overlap.
bool GmTriBoxOverlap(const GmVec3& h, const GmVec3& v0, const GmVec3& v1, const GmVec3& v2)
{
    // The box's axes.
    for (u32 k = 0; k < 3; ++k)
    {
        const f32 a = v0.GetComponent(k);
        const f32 b = v1.GetComponent(k);
        const f32 c = v2.GetComponent(k);
        const f32 e = h.GetComponent(k);
        // Example: h.x = 1 and x-coordinates 1.5, 2, 3: the smallest, 1.5, exceeds 1, so the
        // triangle lies beyond the box on x.
        if (std::min({a, b, c}) > e || std::max({a, b, c}) < -e)
            return false;
    }
    // The triangle's plane: the corners most along and most against the
    // normal must not lie on one side.
    const GmVec3 edges[3] = {v1 - v0, v2 - v1, v0 - v2};
    const GmVec3 n = edges[0].Cross(edges[1]);
    GmVec3 vmin;
    GmVec3 vmax;
    for (u32 k = 0; k < 3; ++k)
    {
        const f32 e = h.GetComponent(k);
        const f32 p = v0.GetComponent(k);
        // vmin and vmax are the box corners lowest and highest along n, taken relative to v0; the
        // plane separates when even the lowest is above it or the highest below it.
        if (n.GetComponent(k) > 0.0f)
        {
            vmin.SetComponent(k, -e - p);
            vmax.SetComponent(k, e - p);
        }
        else
        {
            vmin.SetComponent(k, e - p);
            vmax.SetComponent(k, -e - p);
        }
    }
    if (n.Dot(vmin) > 0.0f || !(n.Dot(vmax) >= 0.0f))
        return false;
    // Each edge crossed with each of the box's axes.
    static const GmVec3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (const GmVec3& edge : edges)
        for (const GmVec3& axis : axes)
        {
            const GmVec3 a = edge.Cross(axis);
            const f32 p0 = a.Dot(v0);
            const f32 p1 = a.Dot(v1);
            const f32 p2 = a.Dot(v2);
            const f32 rad = GmAbs(a.x) * h.x + GmAbs(a.y) * h.y + GmAbs(a.z) * h.z;
            if (std::min({p0, p1, p2}) > rad || std::max({p0, p1, p2}) < -rad)
                return false;
        }
    return true;
}

s32 GmCollideBoxMesh(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    const GmBox& box = a.m_Surf->m_Box;
    const GmSurf& mesh = *b.m_Surf;
    const GmIso4 M = GetFrameInMesh(a, b);
    GmBox query;
    query.SetTransformed(box, M);
    GmIso4 inverse;
    inverse.SetInverse(M);
    s32 result = 0;
    WalkBox(mesh.m_Tree, query,
            [&](u32 i)
            {
                const GmMeshTriangle& tri = mesh.m_Triangles[i];
                GmVec3 p[3];
                for (u32 k = 0; k < 3; ++k)
                {
                    p[k].SetTransformed(Vertex(mesh, tri, k), inverse);
                    p[k] -= box.m_Center;
                }
                if (!GmTriBoxOverlap(box.m_HalfSize, p[0], p[1], p[2]))
                    return false;
                GmVec3 point;
                GmVec3 normal;
                // The contact uses the triangle's vertex 0 and normal with zero penetration;
                // returning true stops the walk, so at most one contact is added.
                point.SetTransformed(Vertex(mesh, tri, 0), *b.m_Location);
                normal.SetInverseRotated(tri.m_Normal, *b.m_Location);
                GmAddContact(list, normal, {0.0f, 0.0f, 0.0f}, point, a.m_Surf->m_Material, tri.m_Material);
                result = 1;
                return true;
            });
    return result;
}

// ---------------------------------------------------------------------------
// Triangle against triangle

bool GmTriTriCoplanar(const GmVec3& n, const GmVec3& v0, const GmVec3& v1, const GmVec3& v2, const GmVec3& u0,
                      const GmVec3& u1, const GmVec3& u2)
{
    // Project on the axis plane where the triangles are largest.
    const f32 ax = GmAbs(n.x);
    const f32 ay = GmAbs(n.y);
    const f32 az = GmAbs(n.z);
    u32 i0;
    u32 i1;
    // The axis of n's largest component is dropped and the other two kept. Example: n = (3, 1, 1)
    // keeps y and z; n = (0, 0, 5) keeps x and y.
    if (ax > ay)
    {
        if (ax > az)
        {
            i0 = 1;
            i1 = 2;
        }
        else
        {
            i0 = 0;
            i1 = 1;
        }
    }
    else if (az > ay)
    {
        i0 = 0;
        i1 = 1;
    }
    else
    {
        i0 = 0;
        i1 = 2;
    }
    struct P2
    {
        f32 x;
        f32 y;
    };
    auto flat = [&](const GmVec3& p) { return P2{p.GetComponent(i0), p.GetComponent(i1)}; };
    const P2 V[3] = {flat(v0), flat(v1), flat(v2)};
    const P2 U[3] = {flat(u0), flat(u1), flat(u2)};

    // Each edge of V against each edge of U: f is their 2-D cross product, and d and e place the
    // crossing along both edges scaled by f; they cross when both lie between 0 and f. Parallel
    // edges never count.
    for (u32 j = 0; j < 3; ++j)
    {
        const P2 A = {V[(j + 1) % 3].x - V[j].x, V[(j + 1) % 3].y - V[j].y};
        for (u32 k = 0; k < 3; ++k)
        {
            const P2 B = {U[k].x - U[(k + 1) % 3].x, U[k].y - U[(k + 1) % 3].y};
            const P2 C = {V[j].x - U[k].x, V[j].y - U[k].y};
            const f32 f = A.y * B.x - A.x * B.y;
            const f32 d = B.y * C.x - B.x * C.y;
            if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f))
            {
                const f32 e = A.x * C.y - A.y * C.x;
                if (f > 0.0f ? (e >= 0.0f && e <= f) : (e <= 0.0f && e >= f))
                    return true;
            }
        }
    }

    // One triangle inside the other.
    auto inside = [](const P2* P, const P2& Q)
    {
        f32 s[3];
        for (u32 k = 0; k < 3; ++k)
        {
            const P2& p = P[k];
            const P2& next = P[(k + 1) % 3];
            const f32 a = next.y - p.y;
            const f32 b = -(next.x - p.x);
            const f32 c = -a * p.x - b * p.y;
            s[k] = a * Q.x + b * Q.y + c;
        }
        // Q is inside when its values against all three edge lines share one sign; zero, on an
        // edge line, counts as outside.
        return s[0] * s[1] > 0.0f && s[0] * s[2] > 0.0f;
    };
    // One vertex of each suffices: with no edges crossing, a triangle is either wholly inside the
    // other or wholly apart from it.
    return inside(U, V[0]) || inside(V, U[0]);
}

namespace
{

// One triangle's interval on the planes' common line, without divisions:
// the interval is (a + b / x0, a + c / x1) scaled by x0 x1. Returns false when
// the triangle lies in the other's plane.
bool ComputeInterval(f32 p0, f32 p1, f32 p2, f32 d0, f32 d1, f32 d2, f32& a, f32& b, f32& c, f32& x0, f32& x1)
{
    const f32 d0d1 = d0 * d1;
    const f32 d0d2 = d0 * d2;
    // The lone vertex on one side of the other plane is the interval's origin.
    auto lone = [&](f32 pl, f32 dl, f32 pm, f32 dm, f32 pn, f32 dn)
    {
        a = pl;
        b = (pm - pl) * dl;
        c = (pn - pl) * dl;
        x0 = dl - dm;
        x1 = dl - dn;
    };
    // The vertex whose distance to the other plane differs in sign from the other two is the lone
    // one. Example: d = (1, 2, -1) gives d0 d1 = 2 > 0, so vertex 2 is lone.
    if (d0d1 > 0.0f)
        lone(p2, d2, p0, d0, p1, d1);
    else if (d0d2 > 0.0f)
        lone(p1, d1, p0, d0, p2, d2);
    else if (d1 * d2 > 0.0f || d0 != 0.0f)
        lone(p0, d0, p1, d1, p2, d2);
    else if (d1 != 0.0f)
        lone(p1, d1, p0, d0, p2, d2);
    else if (d2 != 0.0f)
        lone(p2, d2, p0, d0, p1, d1);
    else
        return false;
    return true;
}

} // namespace

bool GmTriTriIntersect(const GmVec3& a0, const GmVec3& a1, const GmVec3& a2, const GmVec3& b0,
                       const GmVec3& b1, const GmVec3& b2)
{
    const GmVec3 n1 = (a1 - a0).Cross(a2 - a0);
    const f32 d1 = -n1.Dot(a0);
    const f32 db0 = n1.Dot(b0) + d1;
    const f32 db1 = n1.Dot(b1) + d1;
    const f32 db2 = n1.Dot(b2) + d1;
    // B's vertices all strictly on one side of A's plane rule out contact; a vertex on the plane
    // makes a product zero and testing goes on.
    if (db0 * db1 > 0.0f && db0 * db2 > 0.0f)
        return false;

    const GmVec3 n2 = (b1 - b0).Cross(b2 - b0);
    const f32 d2 = -n2.Dot(b0);
    const f32 da0 = n2.Dot(a0) + d2;
    const f32 da1 = n2.Dot(a1) + d2;
    const f32 da2 = n2.Dot(a2) + d2;
    if (da0 * da1 > 0.0f && da0 * da2 > 0.0f)
        return false;

    // Project on the coordinate axis of the common line's largest component.
    const GmVec3 D = n1.Cross(n2);
    // Projecting on the coordinate axis where D is largest rather than onto D itself keeps the
    // intervals' order along the line. Example: D = (1, -4, 2) gives k = 1.
    u32 k = 0;
    if (GmAbs(D.y) > GmAbs(D.x))
        k = 1;
    if (GmAbs(D.z) > GmAbs(D.GetComponent(k)))
        k = 2;

    f32 a, b, c, x0, x1;
    // When A lies in B's plane, or below when B lies in A's, the 2-D test with A's normal decides.
    if (!ComputeInterval(a0.GetComponent(k), a1.GetComponent(k), a2.GetComponent(k), da0, da1, da2, a, b, c,
                         x0, x1))
        return GmTriTriCoplanar(n1, a0, a1, a2, b0, b1, b2);
    f32 d, e, f, y0, y1;
    if (!ComputeInterval(b0.GetComponent(k), b1.GetComponent(k), b2.GetComponent(k), db0, db1, db2, d, e, f,
                         y0, y1))
        return GmTriTriCoplanar(n1, a0, a1, a2, b0, b1, b2);

    const f32 xx = x0 * x1;
    const f32 yy = y0 * y1;
    const f32 xxyy = xx * yy;
    // Both intervals are multiplied by the same factor x0 x1 y0 y1, removing divisions; a negative
    // factor reverses both, which the sorts undo, and touching ends count as intersecting.
    f32 i1[2] = {a * xxyy + b * x1 * yy, a * xxyy + c * x0 * yy};
    f32 i2[2] = {d * xxyy + e * xx * y1, d * xxyy + f * xx * y0};
    if (i1[0] > i1[1])
        std::swap(i1[0], i1[1]);
    if (i2[0] > i2[1])
        std::swap(i2[0], i2[1]);
    return !(i1[1] < i2[0] || i2[1] < i1[0]);
}

// ---------------------------------------------------------------------------
// Mesh against mesh

namespace
{

struct SMeshMeshContext
{
    const GmBoxTree* m_TreeA;
    const GmBoxTree* m_TreeB;
    // B's frame in A's frame.
    GmIso4 m_R;
    s32 m_Result;
    const GmSurf* m_MeshA;
    const GmSurf* m_MeshB;
    GmContactList* m_List;
    const GmIso4* m_LocationA;
};

// Tests the triangles of leaves a and b; on a crossing appends the contact
// and sets the result.
void CollideLeaves(SMeshMeshContext& ctx, u32 a, u32 b)
{
    const GmSurf& meshA = *ctx.m_MeshA;
    const GmSurf& meshB = *ctx.m_MeshB;
    const GmMeshTriangle& ta = meshA.m_Triangles[static_cast<u32>((*ctx.m_TreeA)[a].m_Item)];
    const GmMeshTriangle& tb = meshB.m_Triangles[static_cast<u32>((*ctx.m_TreeB)[b].m_Item)];
    GmVec3 q[3];
    for (u32 k = 0; k < 3; ++k)
        q[k].SetTransformed(Vertex(meshB, tb, k), ctx.m_R);
    if (!GmTriTriIntersect(Vertex(meshA, ta, 0), Vertex(meshA, ta, 1), Vertex(meshA, ta, 2), q[0], q[1],
                           q[2]))
        return;
    GmVec3 point;
    GmVec3 normal;
    point.SetTransformed(Vertex(meshA, ta, 0), *ctx.m_LocationA);
    normal.SetInverseRotated(tb.m_Normal, ctx.m_R);
    normal.Rotate(*ctx.m_LocationA);
    GmAddContact(*ctx.m_List, normal, {0.0f, 0.0f, 0.0f}, point, ta.m_Material, tb.m_Material);
    ctx.m_Result = 1;
}

} // namespace

// The recursive step: node a of A's tree against node b of B's tree.
static void GmCollideMeshMeshNodes(SMeshMeshContext& ctx, u32 a, u32 b)
{
    const GmBoxTreeNode& na = (*ctx.m_TreeA)[a];
    const GmBoxTreeNode& nb = (*ctx.m_TreeB)[b];
    if (!GmBox::IntersectsPlacedBox(na.m_Box, nb.m_Box, ctx.m_R))
        return;
    if (na.IsLeaf() && nb.IsLeaf())
    {
        CollideLeaves(ctx, a, b);
        return;
    }
    // Split the larger subtree (ties to B); a leaf is never split.
    if (!nb.IsLeaf() && (na.IsLeaf() || na.m_Skip <= nb.m_Skip))
    {
        for (u32 child = b + 1; child < b + nb.m_Skip; child += (*ctx.m_TreeB)[child].m_Skip)
        {
            GmCollideMeshMeshNodes(ctx, a, child);
            if (ctx.m_Result)
                return;
        }
    }
    else
    {
        for (u32 child = a + 1; child < a + na.m_Skip; child += (*ctx.m_TreeA)[child].m_Skip)
        {
            GmCollideMeshMeshNodes(ctx, child, b);
            if (ctx.m_Result)
                return;
        }
    }
}

s32 GmCollideMeshMesh(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    const GmSurf& meshA = *a.m_Surf;
    const GmSurf& meshB = *b.m_Surf;
    if (meshA.m_Tree.GetCount() == 0 || meshB.m_Tree.GetCount() == 0)
        return 0;
    SMeshMeshContext ctx = {&meshA.m_Tree, &meshB.m_Tree, *b.m_Location, 0,
                            &meshA,        &meshB,        &list,         a.m_Location};
    ctx.m_R.PreMultiplyInverse(*a.m_Location);
    GmCollideMeshMeshNodes(ctx, 0, 0);
    return ctx.m_Result;
}
