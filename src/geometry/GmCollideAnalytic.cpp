/*
 * Implements the analytic pair routines and the helpers that turn an ellipsoid into a unit sphere.
 * Sphere-sphere and sphere-ellipsoid both go through CollideSpheres, the latter with the largest
 * radius. Ellipsoid-polygon maps the polygon into the ellipsoid's unit space with
 * GmGetEllipsoidUnitMap, runs GmCollideSpherePolygon on a unit sphere there, and carries the
 * contact back with GmMapEllipsoidContacts.
 */
#include "geometry/GmCollideAnalytic.h"

#include <algorithm>
#include <cmath>

#include "geometry/GmBox.h"
#include "geometry/GmMath.h"
#include "geometry/GmSurf.h"

namespace
{

// Sphere of radius rA at cA against sphere of radius rB at cB.
s32 CollideSpheres(f32 rA, const GmVec3& cA, u16 materialA, f32 rB, const GmVec3& cB, u16 materialB,
                   GmContactList& list)
{
    const GmVec3 d = cB - cA;
    const f32 sq = d.GetSquaredLength();
    const f32 reach = rA + rB;
    // A negated less-than also rejects a NaN distance; a squared distance equal to reach² counts
    // as apart.
    if (!(sq < reach * reach))
        return 0;
    const f32 length = std::sqrt(sq);
    if (length > 0.00001f)
    {
        const GmVec3 u = d * (1.0f / length);
        // The point is on A's surface towards B and the penetration is u times the overlap.
        // Example: radii 1 and 1, centres 1.5 apart: overlap 0.5, point cA + u, penetration 0.5 u.
        GmAddContact(list, -u, u * (reach - length), cA + u * rA, materialA, materialB);
    }
    else
    {
        // Coincident centres give no direction, so a fixed -Y normal is used with the full depth
        // reach.
        GmAddContact(list, {0.0f, -1.0f, 0.0f}, {0.0f, reach, 0.0f}, cA, materialA, materialB);
    }
    return 1;
}

// The sphere's centre in the polygon's frame.
GmVec3 SphereCentreInPolygonFrame(const GmPlacedSurf& a, const GmPlacedSurf& b)
{
    GmVec3 c = {0.0f, 0.0f, 0.0f};
    if (a.m_Placed)
        c = a.m_Location->m_Trans;
    if (b.m_Placed)
        c.SetRotated(c - b.m_Location->m_Trans, *b.m_Location);
    return c;
}

} // namespace

s32 GmCollideSphereSphere(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    return CollideSpheres(a.m_Surf->m_Radius, a.m_Location->m_Trans, a.m_Surf->m_Material, b.m_Surf->m_Radius,
                          b.m_Location->m_Trans, b.m_Surf->m_Material, list);
}

s32 GmCollideSphereEllipsoid(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    const GmVec3 radii = b.m_Surf->m_Radii;
    return CollideSpheres(a.m_Surf->m_Radius, a.m_Location->m_Trans, a.m_Surf->m_Material,
                          std::max({radii.x, radii.y, radii.z}), b.m_Location->m_Trans, b.m_Surf->m_Material,
                          list);
}

s32 GmCollideSphereBox(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    const f32 r = a.m_Surf->m_Radius;
    const GmIso4& locB = *b.m_Location;
    GmVec3 L;
    L.SetRotated(a.m_Location->m_Trans - locB.m_Trans, locB);
    const GmVec3 lo = b.m_Surf->m_Box.GetMin();
    const GmVec3 hi = b.m_Surf->m_Box.GetMax();

    // The first axis on which the centre lies outside the box, and the face.
    u32 axis = 3;
    f32 face = 0.0f;
    // The search stops at the first axis the centre lies outside; a centre inside on every axis
    // leaves axis at 3 and gives no contact.
    for (u32 k = 0; k < 3 && axis == 3; ++k)
    {
        const f32 l = L.GetComponent(k);
        if (l < lo.GetComponent(k))
        {
            axis = k;
            face = lo.GetComponent(k);
        }
        else if (l > hi.GetComponent(k))
        {
            axis = k;
            face = hi.GetComponent(k);
        }
    }
    if (axis == 3)
        return 0;
    // w sums the squared distances from the centre to the closest box point P, outside axis first.
    // Example: box [-1, 1]³, L = (1.5, 2, 0), r = 1: w = 0.25, then y clamps to 1 and w = 1.25 >
    // 1, so no contact.
    f32 w = GmSquare(L.GetComponent(axis) - face);
    const f32 r2 = r * r;
    if (w > r2)
        return 0;
    GmVec3 P;
    P.SetComponent(axis, face);
    for (u32 k = 0; k < 3; ++k)
    {
        if (k == axis)
            continue;
        const f32 l = L.GetComponent(k);
        const f32 clamped = std::clamp(l, lo.GetComponent(k), hi.GetComponent(k));
        w += GmSquare(l - clamped);
        P.SetComponent(k, clamped);
    }
    if (w > r2)
        return 0;

    GmVec3 point;
    point.SetTransformed(P, locB);
    // The centre lies strictly outside on one axis, so length is positive; the penetration, normal
    // times length - r, points against the normal.
    const GmVec3 v = a.m_Location->m_Trans - point;
    const f32 length = v.GetLength();
    const GmVec3 normal = v * (1.0f / length);
    GmAddContact(list, normal, normal * (length - r), point, a.m_Surf->m_Material, b.m_Surf->m_Material);
    return 1;
}

s32 GmCollideSpherePolygon(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    const f32 r = a.m_Surf->m_Radius;
    const GmSurfPolygon& poly = b.m_Surf->m_Polygon;
    const GmVec3 n = poly.m_Normal;
    const GmVec3* V = poly.m_Vertices;
    const u32 count = poly.m_Count;
    const GmVec3 c = SphereCentreInPolygonFrame(a, b);

    // d is the centre's signed distance from the polygon's plane along n, measured from vertex 0.
    const f32 d = (c - V[0]).Dot(n);
    // Behind the plane only a two-sided polygon collides, and only while the
    // sphere still reaches the plane.
    if (d > r || (d < 0.0f && (poly.m_TwoSided == 0 || d < -r)))
        return 0;
    // q is the centre dropped onto the plane and rho the radius of the circle in which the sphere
    // cuts the plane.
    const GmVec3 q = c - n * d;
    const f32 rho = std::sqrt(std::max(r * r - d * d, 0.0f));

    GmVec3 normal = n;
    GmVec3 penetration;
    GmVec3 point;
    bool found = false;
    // For each edge, s is q's distance past the edge line along m = e × n. Past rho the circle
    // misses the polygon; at or below zero the next edge is tried; the first edge with q past it
    // picks vertex vi, the foot on the edge, or vertex vj.
    for (u32 i = 0; i < count && !found; ++i)
    {
        const GmVec3 vi = V[i];
        const GmVec3 vj = V[(i + 1) % count];
        GmVec3 e = vj - vi;
        e.Normalize();
        const GmVec3 m = e.Cross(n);
        const f32 s = (q - vi).Dot(m);
        if (s > rho)
            return 0;
        if (s <= 0.0f)
            continue;
        if (d < 0.0f)
            return 0;
        GmVec3 f;
        bool vertex = true;
        if ((q - vi).Dot(e) < 0.0f)
        {
            f = vi;
        }
        else if ((q - vj).Dot(e) <= 0.0f)
        {
            f = q - m * s;
            vertex = false;
        }
        else
        {
            f = vj;
        }
        const GmVec3 w = c - f;
        const f32 length = w.GetLength();
        // Only a vertex is checked against r: an edge foot lies at distance √(d² + s²) ≤ √(d² +
        // rho²) = r.
        if (vertex && length > r)
            return 0;
        // The depth length - r is scaled by the cosine w·n / length, keeping only its share along
        // n, while the normal stays n.
        penetration = n * (w.Dot(n) * (length - r) / length);
        point = f;
        found = true;
    }
    if (!found)
    {
        point = q;
        if (d > 0.0f)
        {
            penetration = n * (d - r);
        }
        else
        {
            // The back side mirrors the front: normal -n, depth r + d.
            normal = -n;
            penetration = n * (r + d);
        }
    }
    if (b.m_Placed)
    {
        point.SetTransformed(point, *b.m_Location);
        normal.Rotate(*b.m_Location);
        penetration.Rotate(*b.m_Location);
    }
    GmAddContact(list, normal, penetration, point, a.m_Surf->m_Material, b.m_Surf->m_Material);
    return 1;
}

s32 GmCollideEllipsoidPolygon(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    const GmVec3 radii = a.m_Surf->m_Radii;
    const GmSurfPolygon& poly = b.m_Surf->m_Polygon;
    const GmVec3 c = SphereCentreInPolygonFrame(a, b);
    const f32 d = (c - poly.m_Vertices[0]).Dot(poly.m_Normal);
    if (!(d <= std::max({radii.x, radii.y, radii.z}) && (d >= 0.0f || poly.m_TwoSided != 0)))
        return 0;

    // T = S⁻¹ M carries the polygon's frame into the ellipsoid's unit space.
    GmIso4 M = b.m_Placed ? *b.m_Location : GmIso4Identity;
    if (a.m_Placed)
        M.PreMultiplyInverse(*a.m_Location);
    const GmIso4 T = GmGetEllipsoidUnitMap(M, radii);

    // The polygon is rebuilt with its normal recomputed, since a non-uniform scale does not keep
    // the old normal perpendicular to the mapped polygon.
    GmSurf unitPoly;
    unitPoly.InitPolygon(poly.m_Count);
    unitPoly.m_Material = b.m_Surf->m_Material;
    unitPoly.m_Polygon.m_TwoSided = poly.m_TwoSided;
    for (u32 i = 0; i < poly.m_Count; ++i)
        unitPoly.m_Polygon.m_Vertices[i].SetTransformed(poly.m_Vertices[i], T);
    unitPoly.ComputePolygonNormal();
    GmSurf unitSphere;
    unitSphere.InitSphere();
    unitSphere.m_Material = a.m_Surf->m_Material;
    unitSphere.m_Radius = 1.0f;

    const u32 count0 = list.GetCount();
    const GmPlacedSurf sphere = {&unitSphere, &GmIso4Identity, 0};
    const GmPlacedSurf polygon = {&unitPoly, &GmIso4Identity, 0};
    if (GmCollideSpherePolygon(sphere, polygon, list) == 0)
        return 0;
    GmMapEllipsoidContacts(list, count0, radii, *a.m_Location);
    return 1;
}

s32 GmCollideBoxBox(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    GmIso4 R = *b.m_Location;
    R.PreMultiplyInverse(*a.m_Location);
    if (!GmBox::IntersectsPlacedBox(a.m_Surf->m_Box, b.m_Surf->m_Box, R))
        return 0;
    // Only overlap is reported: a fixed +X normal, no penetration, and a's origin as point.
    GmAddContact(list, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, a.m_Location->m_Trans, a.m_Surf->m_Material,
                 b.m_Surf->m_Material);
    return 1;
}

GmIso4 GmGetEllipsoidUnitMap(const GmIso4& m, const GmVec3& radii)
{
    GmIso4 T;
    // Dividing row i of the rotation and component i of the translation by radius i applies S⁻¹ on
    // the left. Example: radii (2, 1, 1) halve the first row and the x translation.
    for (u32 i = 0; i < 3; ++i)
    {
        const f32 inv = 1.0f / radii.GetComponent(i);
        T.m_Rot.SetRow(i, m.m_Rot.GetRow(i) * inv);
        T.m_Trans.SetComponent(i, m.m_Trans.GetComponent(i) * inv);
    }
    return T;
}

void GmMapEllipsoidContacts(GmContactList& list, u32 first, const GmVec3& radii, const GmIso4& location)
{
    const GmVec3 inv = {1.0f / radii.x, 1.0f / radii.y, 1.0f / radii.z};
    for (u32 i = first; i < list.GetCount(); ++i)
    {
        GmContact* contact = list.GetContact(i);
        const GmVec3 p = contact->m_Point;
        const GmVec3 pen = contact->m_Penetration;
        const GmVec3 n = contact->m_Normal;
        // Points and penetrations scale by the radii on leaving the unit space; normals scale by
        // their inverses, a diagonal scale's inverse transpose, and so must be renormalised.
        contact->m_Point.SetTransformed({p.x * radii.x, p.y * radii.y, p.z * radii.z}, location);
        contact->m_Penetration.SetInverseRotated({pen.x * radii.x, pen.y * radii.y, pen.z * radii.z},
                                                 location);
        contact->m_Normal.SetInverseRotated({n.x * inv.x, n.y * inv.y, n.z * inv.z}, location);
        contact->m_Normal.Normalize();
    }
}
