// The records a viewport keeps on its five stacks and hands to the renderer
// to turn into device form: the view, the frustum, the projection, the view
// rectangle and the model state, plus the clear settings of a viewport or a
// camera and the record stack itself.
//
// Locations are GmIso4 applied to column vectors; a location maps a thing's
// own space into its zone's space, a view transform (the inverse of a camera
// location) maps zone space into camera space, where the camera looks along
// +z. Screen rectangles are normalised: x and y run from -1 to 1 over the
// window, y upwards.
#pragma once

#include "foundation/base/FastBucketBuffer.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso3.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat4.h"
#include "geometry/GmPlane.h"
#include "geometry/GmVec3.h"
#include "geometry/GmVec4.h"

#include <cmath>

// A view rectangle: the normalised rectangle, the 2D transform that maps it
// onto -1..1 (CHmsViewport::ComputeRectTransform), the depth range and the
// pixel rectangle that the renderer computes for it (x1 is the larger x and
// lies at the left pixel column counted from the right, y1 at the top row).
struct CHmsViewRect
{
    CHmsViewRect() { SetWhole(); }

    // The whole target: (-1, -1)-(1, 1), depths 0 to 1, identity 2D transform.
    void SetWhole()
    {
        m_X0 = -1.f;
        m_Y0 = -1.f;
        m_X1 = 1.f;
        m_Y1 = 1.f;
        m_Transform2D.SetIdentity();
        m_ZMin = 0.f;
        m_ZMax = 1.f;
    }

    f32 m_X0 = -1.f;
    f32 m_Y0 = -1.f;
    f32 m_X1 = 1.f;
    f32 m_Y1 = 1.f;
    // sx, 0, 0, sy, then ox, oy.
    GmIso3 m_Transform2D;
    f32 m_ZMin = 0.f;
    f32 m_ZMax = 1.f;
    // In pixels, filled by the renderer.
    u32 m_Left = 0;
    u32 m_Top = 0;
    u32 m_Width = 0;
    u32 m_Height = 0;
    f32 m_MinDepth = 0.f;
    f32 m_MaxDepth = 1.f;
    bool m_IsChanged = true;
};

// A view: the parity (1 for an ordinary view, exclusive-or 1 for each mirror
// crossed), the view transform (zone space to camera space), the camera
// location (its inverse) and the device matrix UpdateView fills.
struct CHmsView
{
    s32 m_MirrorParity = 1;
    GmIso4 m_InverseLocation = GmIso4Identity; // the view transform
    GmIso4 m_Location = GmIso4Identity;        // the camera location
    GmMat4 m_Matrix = GmMat4Identity;
    bool m_IsChanged = true;
};

// A frustum: the view volume in camera space, its six planes (near, far and
// the four sides) carried into zone space by the camera location of the view
// that goes with it, and the absolute values of each plane's normal for box
// tests. A point is inside a plane's half-space when its signed distance is
// not above zero.
struct CHmsFrustum
{
    enum : u32
    {
        PlaneCount = 6,
    };

    CHmsFrustum() = default;
    // The record of a frustum, its planes in camera space.
    CHmsFrustum(const GmFrustum& frustum) { Set(frustum, nullptr); }

    // Copies the frustum and computes the planes carried by the location.
    void Set(const GmFrustum& frustum, const GmIso4* location)
    {
        m_Frustum = frustum;
        SetPlanes(location);
    }
    // The planes of the frustum already there, carried by the location
    // (none: identity), and their absolute normals.
    void SetPlanes(const GmIso4* location)
    {
        m_Frustum.GetPlanes(m_Planes, location);
        for (u32 i = 0; i < PlaneCount; ++i)
        {
            const GmVec3& n = m_Planes[i].m_Normal;
            m_AbsNormals[i] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
        }
    }

    GmFrustum m_Frustum{0, -1.f, -1.f, 0.f, 1.f, 1.f, 1.f};
    GmPlane m_Planes[PlaneCount] = {};
    GmVec3 m_AbsNormals[PlaneCount] = {};
};

// The projection of a frustum and its transpose, computed by the renderer's
// UpdateProjection.
struct CHmsProjectionMatrix
{
    GmMat4 m_Matrix = GmMat4Identity;
    GmMat4 m_Transposed = GmMat4Identity;
    bool m_IsChanged = true;
};

// What is drawn: its location (object space to zone space), its model-view
// (view transform * location: object space to camera space), the device
// matrix UpdateModel fills and the sprite vector (the scale of
// camera-facing sprites, read by sprite vertex programs).
struct CHmsModelState
{
    GmIso4 m_WorldLocation = GmIso4Identity;  // the location
    GmIso4 m_CameraLocation = GmIso4Identity; // the model-view
    GmMat4 m_Matrix = GmMat4Identity;
    GmVec4 m_SpriteVector{1.f, 1.f, 1.f, 1.f};
    bool m_IsChanged = true;
};

// Clear settings of a viewport or a camera: the colour, depth and stencil
// flags, then the colour's red, green, blue and alpha (0..1).
struct SHmsClearRecord
{
    u32 m_ClearColor = 0;
    u32 m_ClearDepth = 0;
    u32 m_ClearStencil = 0;
    f32 m_Red = 0.f;
    f32 m_Green = 0.f;
    f32 m_Blue = 0.f;
    f32 m_Alpha = 0.f;
};
static_assert(sizeof(SHmsClearRecord) == 28, "SHmsClearRecord is seven 32-bit words");

// A stack of records over a growing buffer: the top is the last record. The
// buffer keeps its capacity from frame to frame and grows only (to the larger
// of one more record and one and a half times its capacity); a pop marks the
// new top changed (records that have the flag) so that the renderer sends it
// again.
template <class T>
class CHmsRecordStack
{
public:
    explicit CHmsRecordStack(u32 capacity) { m_Records.Reserve(capacity); }

    // The record is taken by value: it may be one of this stack's own, which
    // the growth would move.
    T& Push(T record) { return m_Records.Add(record); }
    // Drops the top (nothing when empty); the new top is marked changed.
    void Pop()
    {
        if (m_Records.GetCount() == 0)
            return;
        m_Records.RemoveLast();
        if constexpr (requires(T & record) { record.m_IsChanged; })
            if (m_Records.GetCount() != 0)
                back().m_IsChanged = true;
    }
    // Keeps the first count records (nothing when there are fewer).
    void CutTo(u32 count)
    {
        if (count < m_Records.GetCount())
            m_Records.SetCount(count);
    }
    // Exactly one record: the record given.
    T& SetOnly(const T& record)
    {
        m_Records.SetCount(0);
        return m_Records.Add(record);
    }

    u32 size() const { return m_Records.GetCount(); }
    bool empty() const { return m_Records.GetCount() == 0; }
    u32 GetCapacity() const { return m_Records.GetCapacity(); }
    T& back() { return m_Records[m_Records.GetCount() - 1]; }
    const T& back() const { return m_Records[m_Records.GetCount() - 1]; }
    T& front() { return m_Records[0]; }
    const T& front() const { return m_Records[0]; }
    T& operator[](u32 index) { return m_Records[index]; }
    const T& operator[](u32 index) const { return m_Records[index]; }
    T* Top() { return empty() ? nullptr : &back(); }
    const T* Top() const { return empty() ? nullptr : &back(); }

private:
    CFastBuffer<T> m_Records;
};

class CHmsCamera;
class CHmsZone;

// The zones a frame visits: one bucket per zone, in the order the zones were
// first met, each holding who sees the zone: the camera (none for a zone
// carried by an item) and, for the camera's own zone only, its position.
class CHmsZoneVisits
{
public:
    struct SVisit
    {
        CHmsCamera* m_Camera = nullptr;
        bool m_HasPosition = false;
        GmVec3 m_Position{0.f, 0.f, 0.f};
    };

    u32 GetZoneCount() const { return m_Zones.GetCount(); }
    CHmsZone* GetZone(u32 bucket) const { return m_Zones[bucket]; }
    const CHmsZone* const* begin() const { return m_Zones.begin(); }
    const CHmsZone* const* end() const { return m_Zones.end(); }
    CHmsZone* const* begin() { return m_Zones.begin(); }
    CHmsZone* const* end() { return m_Zones.end(); }
    u32 GetVisitCount(u32 bucket) const { return m_Visits.GetBucketSize(bucket); }
    const SVisit& GetVisit(u32 bucket, u32 index) const
    {
        return m_Visits.m_Elements[m_Visits.GetBucketStart(bucket) + index];
    }
    // The zone's bucket, or -1.
    s32 FindZone(const CHmsZone* zone) const
    {
        for (u32 b = 0; b < m_Zones.GetCount(); ++b)
            if (m_Zones[b] == zone)
                return static_cast<s32>(b);
        return -1;
    }
    // The zone's bucket, added last when the zone is new.
    u32 AddZone(CHmsZone* zone)
    {
        const s32 found = FindZone(zone);
        if (found >= 0)
            return static_cast<u32>(found);
        m_Zones.Add(zone);
        m_Visits.SetBucketCount(m_Zones.GetCount());
        return m_Zones.GetCount() - 1;
    }
    void Add(CHmsZone* zone, const SVisit& visit) { m_Visits.AddToBucket(visit, AddZone(zone)); }
    // No zone left; the storage stays.
    void Clear()
    {
        m_Zones.SetCount(0);
        m_Visits.RemoveAll();
        m_Visits.SetBucketCount(1);
    }
    // The same zones and visits as other, in the storage already there.
    void CopyFrom(const CHmsZoneVisits& other)
    {
        CopyInPlace(m_Zones, other.m_Zones);
        CopyInPlace(m_Visits.m_Buckets, other.m_Visits.m_Buckets);
        CopyInPlace(m_Visits.m_Elements, other.m_Visits.m_Elements);
        m_Visits.ResetWalk();
    }

private:
    template <class T>
    static void CopyInPlace(CFastBuffer<T>& to, const CFastBuffer<T>& from)
    {
        to.SetCount(from.GetCount());
        for (u32 i = 0; i < from.GetCount(); ++i)
            to[i] = from[i];
    }

    CFastBuffer<CHmsZone*> m_Zones;
    CFastBucketBuffer<SVisit> m_Visits;
};
