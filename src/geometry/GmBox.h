// Axis-aligned box held as centre and half-size: [c - h, c + h] on each axis.
// Archived as its two corners (Archive) or as held (ArchiveRaw).
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

class CClassicArchive;
struct GmBoxOriented;
struct GmFrustum;
struct GmIso4;
struct GmRect;

struct GmBox
{
    GmVec3 m_Center;
    GmVec3 m_HalfSize;

    // c = (min + max) / 2, h = (max - min) / 2.
    void SetCorners(const GmVec3& min, const GmVec3& max);
    // Returns c - h through out.
    GmVec3& GetMin(GmVec3& out) const
    {
        out = m_Center - m_HalfSize;
        return out;
    }
    // Returns c + h through out.
    GmVec3& GetMax(GmVec3& out) const
    {
        out = m_Center + m_HalfSize;
        return out;
    }
    // Returns c - h.
    GmVec3 GetMin() const { return m_Center - m_HalfSize; }
    // Returns c + h.
    GmVec3 GetMax() const { return m_Center + m_HalfSize; }

    // Grows to the smallest box holding both boxes.
    void Add(const GmBox& other);
    // Returns whether this box lies within other on all axes, bounds included.
    bool IsInside(const GmBox& other) const;
    // Centre and half-size each (1 - t) a + t b.
    void SetLerp(const GmBox& a, const GmBox& b, f32 t);
    // The axis-aligned box around box moved by iso (box may be this).
    void SetTransformed(const GmBox& box, const GmIso4& iso);
    // The axis-aligned box around this box moved by iso.
    void Transform(const GmIso4& iso);
    // The axis-aligned box around an oriented box.
    void SetFromOriented(const GmBoxOriented& obox);

    // Returns whether the segment of midpoint mid and full vector d (end -
    // start) touches the box (separating-axis test, touching intersects).
    bool IntersectsSegment(const GmVec3& mid, const GmVec3& d) const;
    // Returns whether box b, placed by iso into the frame of box a, overlaps a
    // (fifteen-axis test, touching intersects).
    static bool IntersectsPlacedBox(const GmBox& a, const GmBox& b, GmIso4 iso);
    // Returns through out the normalised screen rectangle (-1..1) that a
    // view-space box covers in a view volume; the empty rectangle when the
    // box lies wholly before the near or beyond the far depth.
    static void GetProjectedRect(const GmBox& box, const GmFrustum& volume, GmRect& out);

    // Reads or writes min x, y, z, max x, y, z, one real each.
    void Archive(CClassicArchive& archive);
    // Reads or writes cx, cy, cz, hx, hy, hz, one real each.
    void ArchiveRaw(CClassicArchive& archive);
};

static_assert(sizeof(GmBox) == 24, "GmBox is six floats: centre then half-size");
