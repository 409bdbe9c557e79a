// View volume looking along +Z: a perspective pyramid with its apex at the
// origin, given by slopes (x/z, y/z) and two depths, or an orthographic box.
//
// Seven words: the orthographic flag, then six floats. Flag 0: min slope x,
// min slope y, near, max slope x, max slope y, far. Any other flag: the six
// floats are a GmBox (centre x, y, z, half-size x, y, z) in view space.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmBox.h"
#include "geometry/GmVec3.h"

struct GmBoxOriented;
struct GmIso4;
struct GmPlane;

struct GmFrustum
{
    u32 m_IsOrtho;
    f32 m_MinSlopeX;
    f32 m_MinSlopeY;
    f32 m_Near;
    f32 m_MaxSlopeX;
    f32 m_MaxSlopeY;
    f32 m_Far;

    // Returns whether the six floats hold a box.
    bool IsOrtho() const { return m_IsOrtho != 0; }
    // Returns the six floats read as a box (meaningful when orthographic).
    GmBox GetBox() const { return {{m_MinSlopeX, m_MinSlopeY, m_Near}, {m_MaxSlopeX, m_MaxSlopeY, m_Far}}; }

    // Copies the flag and the six floats.
    void Copy(const GmFrustum& src) { *this = src; }
    // Perspective from its slopes (note the order: slopes first), near and far.
    void SetPerspective(f32 minX, f32 minY, f32 maxX, f32 maxY, f32 near, f32 far);
    // Perspective of full vertical angle fovY (degrees) and width/height ratio.
    void SetPerspectiveFov(f32 fovY, f32 ratio, f32 near, f32 far);
    // Orthographic view of box.
    void SetOrtho(const GmBox& box);
    // Perspective whose window is the near face of a view-space box.
    void SetPerspectiveFromBox(const GmBox& box);
    // As SetPerspectiveFromBox, widened to slopes symmetric about the axis.
    void SetSymmetricFromBox(const GmBox& box);
    // Perspective from the origin enclosing the eight corners of obox.
    void SetAroundBox(const GmBoxOriented& obox);
    // As SetAroundBox, widened to slopes symmetric about the axis.
    void SetSymmetricAroundBox(const GmBoxOriented& obox);
    // Scales the x extent by ax and the y extent by ay about their middles.
    void SetZoom(f32 ax, f32 ay);
    // Sets the x extent to r times the y extent, about its middle.
    void SetRatio(f32 r);
    // Perspective whose x slopes are -1/max and -1/min slope x of src
    // (a half-angle a becomes 90 degrees - a); depths and y slopes kept.
    void SetReciprocalX(const GmFrustum& src);
    // As SetReciprocalX with y in place of x.
    void SetReciprocalY(const GmFrustum& src);

    // Returns the least and greatest depth of the volume (orthographic: the
    // box's z range).
    void GetDepths(f32& near, f32& far) const;
    // Returns whether the view-space point is inside, bounds included.
    bool ContainsPoint(f32 x, f32 y, f32 z) const;
    // Returns whether a view-space box may overlap the volume (conservative);
    // noFar skips the far test.
    bool IntersectsBox(const GmBox& box, bool noFar) const;
    // Returns through near and far the depth range at (x, y); orthographic:
    // the box's z range.
    void GetDepthRangeAt(f32 x, f32 y, f32& near, f32& far) const;
    // Returns through out the view-space point of normalised screen
    // coordinates (-1..1) at depth z.
    GmVec3& GetPointAtDepth(f32 sx, f32 sy, f32 z, GmVec3& out) const;
    // Returns through out the view-space point of normalised screen
    // coordinates at depth ratio t (0 near, 1 far), linear in z or projective.
    GmVec3& GetPointAtDepthRatio(f32 sx, f32 sy, f32 t, GmVec3& out, bool linear) const;
    // Returns the six planes, normals out, in the order near, far, right,
    // left, top, bottom; placed by iso when it is not null.
    void GetPlanes(GmPlane* planes, const GmIso4* iso) const;
};

static_assert(sizeof(GmFrustum) == 28, "GmFrustum is a flag and six floats");
