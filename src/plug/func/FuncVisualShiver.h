// CFuncVisualShiver: makes the vertices of a 3-D visual shiver. Each vertex
// moves along its normal (type Normal) or along a fixed axis (type Axis) by
// Amplitude x d x cos(OffsetPlane . p + 2 pi phase), a wave that travels
// through space; d damps the move near up to two planes (0 within a plane's
// minimum distance, 1 - e^-(dist - min) beyond it).
//
// The deformation always starts from the visual's undeformed copy (kept in
// its function link, made again when the visual's vertex count changed) and
// happens at most once per scheduler tick, however many objects share the
// visual. Only positions are written; the state slot is not used.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"
#include "plug/func/FuncVisual.h"

class CMwMemberPath;

class CFuncVisualShiver : public CFuncVisual
{
    MW_DECLARE_CLASS(CFuncVisualShiver, 0x0501D000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncVisual, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum EShiverType : u32
    {
        EShiverType_Normal = 0,
        EShiverType_Axis = 1,
    };
    enum : u32
    {
        Member_Amplitude = ClassId,
        Member_OffsetPlane,
        Member_ShiverType,
        Member_Axis,
        Member_UsePlane,
        Member_PlanePoint,
        Member_PlaneNormal,
        Member_PlaneMinDist,
        Member_UsePlane2,
        Member_Plane2Point,
        Member_Plane2Normal,
        Member_Plane2MinDist,
    };
    // One plane: the first form, then the second with plane 2.
    static constexpr u32 ChunkOnePlane = ClassId;
    static constexpr u32 ChunkTwoPlanes = ClassId + 1;

    CFuncVisualShiver();
    ~CFuncVisualShiver() override;

    // PlaneNormal and Plane2Normal (whole or one component): stored, then
    // that normal is made unit length when its squared length exceeds 1e-10.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Normals are stored as read.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    void Apply(f32 phase, CPlugVisual* visual, FuncApplyState& state) override;

    // The damping factor of a point at the planes in use (1 without a plane).
    f32 GetDamping(const GmVec3& p) const;

    u32 GetShiverType() const { return m_ShiverType; }
    void SetShiverType(u32 type) { m_ShiverType = type; }
    const GmVec3& GetAxis() const { return m_Axis; }
    void SetAxis(const GmVec3& axis) { m_Axis = axis; }
    f32 GetAmplitude() const { return m_Amplitude; }
    void SetAmplitude(f32 amplitude) { m_Amplitude = amplitude; }
    const GmVec3& GetOffsetPlane() const { return m_OffsetPlane; }
    void SetOffsetPlane(const GmVec3& offset) { m_OffsetPlane = offset; }
    // Plane i (0 or 1): whether it damps, its minimum distance, a point and
    // its normal (set with the member's normalisation).
    bool GetUsePlane(u32 i) const { return (i == 0 ? m_UsePlane : m_UsePlane2) != 0; }
    void SetUsePlane(u32 i, bool on) { (i == 0 ? m_UsePlane : m_UsePlane2) = on ? 1 : 0; }
    f32 GetPlaneMinDist(u32 i) const { return i == 0 ? m_PlaneMinDist : m_Plane2MinDist; }
    void SetPlaneMinDist(u32 i, f32 dist) { (i == 0 ? m_PlaneMinDist : m_Plane2MinDist) = dist; }
    const GmVec3& GetPlanePoint(u32 i) const { return i == 0 ? m_PlanePoint : m_Plane2Point; }
    void SetPlanePoint(u32 i, const GmVec3& point) { (i == 0 ? m_PlanePoint : m_Plane2Point) = point; }
    const GmVec3& GetPlaneNormal(u32 i) const { return i == 0 ? m_PlaneNormal : m_Plane2Normal; }
    void SetPlaneNormal(u32 i, const GmVec3& normal);

private:
    void ArchivePlane(CClassicArchive& ar, u32& use, f32& minDist, GmVec3& point, GmVec3& normal);

    u32 m_ShiverType = EShiverType_Normal;
    GmVec3 m_Axis = {0.f, 0.f, 1.f};
    f32 m_Amplitude = 0.1f;
    GmVec3 m_OffsetPlane = {0.f, 0.f, 1.f};
    u32 m_UsePlane = 0;
    f32 m_PlaneMinDist = 0.f;
    GmVec3 m_PlanePoint = {0.f, 0.f, 0.f};
    GmVec3 m_PlaneNormal = {0.f, 1.f, 0.f};
    u32 m_UsePlane2 = 0;
    f32 m_Plane2MinDist = 0.f;
    GmVec3 m_Plane2Point = {0.f, 0.f, 0.f};
    GmVec3 m_Plane2Normal = {0.f, 1.f, 0.f};
};
