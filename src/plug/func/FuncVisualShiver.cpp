/*
 * Implements the shiver deformation: member registration, archive chunks, normal normalisation and
 * the per-vertex wave in Apply. Apply reads each vertex from the visual's rest copy and writes
 * only the new position into the live vertices, so repeated calls never add up. When the visual
 * has a function link, its stamp is compared with the scheduler tick, and a second call in the
 * same tick returns early. GetDamping multiplies the per-plane factors from PlaneDamping.
 * VirtualSet and SetPlaneNormal make plane normals unit length, while ArchiveChunk keeps them as
 * read.
 */
#include "plug/func/FuncVisualShiver.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParamStruct.h"
#include "plug/visual/PlugVisual3D.h"

#include <cmath>

MW_REGISTER_CLASS(CFuncVisualShiver, CFuncVisual)

namespace
{
constexpr f32 Pi = 3.1415927f;
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
// Indexed by EShiverType: 0 names Normal, 1 names Axis.
constexpr const char* ShiverTypeNames[] = {"Normal", "Axis"};

// The damping of one plane: 0 within minDist of it, 1 - e^-(dist - minDist) beyond.
f32 PlaneDamping(const GmVec3& p, const GmVec3& point, const GmVec3& normal, f32 minDist)
{
    // The distance is the absolute projection of p - point on the normal, so it is a true distance
    // only while the normal is unit length; e.g. normal (0,1,0), point at the origin, p.y = -3 and
    // minDist 1 give dist 3 and damping 1 - e^-2, about 0.86.
    const f32 dist = std::fabs(normal.Dot(p - point));
    return dist > minDist ? 1.f - std::exp(-(dist - minDist)) : 0.f;
}
} // namespace

// Each entry binds a member id to its field; only the two plane normals also carry
// MwAccess_VirtualSet, so writes to them go through VirtualSet.
struct CFuncVisualShiver::SMwMembers
{
    using C = CFuncVisualShiver;
    static inline CMwMemberInfo Amplitude = MwMemberValue(EMwType_Real, Member_Amplitude, "Amplitude",
                                                          MW_FIELD(C, m_Amplitude), "Amplitude", Plain);
    static inline CMwMemberInfoVec3 OffsetPlane =
        MwMemberVec3(Member_OffsetPlane, "OffsetPlane", MW_FIELD(C, m_OffsetPlane), "OffsetPlane", Plain);
    static inline CMwMemberInfoEnum ShiverType =
        MwMemberEnum(Member_ShiverType, "ShiverType", MW_FIELD(C, m_ShiverType), "Type", Plain,
                     MwToolFlags_Default, "EShiverType", ShiverTypeNames);
    static inline CMwMemberInfoVec3 Axis =
        MwMemberVec3(Member_Axis, "Axis", MW_FIELD(C, m_Axis), "Axis", Plain);
    static inline CMwMemberInfo UsePlane =
        MwMemberValue(EMwType_Bool, Member_UsePlane, "UsePlane", MW_FIELD(C, m_UsePlane), "UsePlane1", Plain);
    static inline CMwMemberInfoVec3 PlanePoint =
        MwMemberVec3(Member_PlanePoint, "PlanePoint", MW_FIELD(C, m_PlanePoint), "Plane1Point", Plain);
    static inline CMwMemberInfoVec3 PlaneNormal =
        MwMemberVec3(Member_PlaneNormal, "PlaneNormal", MW_FIELD(C, m_PlaneNormal), "Plane1Normal",
                     Plain | MwAccess_VirtualSet);
    static inline CMwMemberInfo PlaneMinDist =
        MwMemberValue(EMwType_Real, Member_PlaneMinDist, "PlaneMinDist", MW_FIELD(C, m_PlaneMinDist),
                      "Plane1MinDist", Plain);
    static inline CMwMemberInfo UsePlane2 = MwMemberValue(EMwType_Bool, Member_UsePlane2, "UsePlane2",
                                                          MW_FIELD(C, m_UsePlane2), "UsePlane2", Plain);
    static inline CMwMemberInfoVec3 Plane2Point =
        MwMemberVec3(Member_Plane2Point, "Plane2Point", MW_FIELD(C, m_Plane2Point), "Plane2Point", Plain);
    static inline CMwMemberInfoVec3 Plane2Normal =
        MwMemberVec3(Member_Plane2Normal, "Plane2Normal", MW_FIELD(C, m_Plane2Normal), "Plane2Normal",
                     Plain | MwAccess_VirtualSet);
    static inline CMwMemberInfo Plane2MinDist =
        MwMemberValue(EMwType_Real, Member_Plane2MinDist, "Plane2MinDist", MW_FIELD(C, m_Plane2MinDist),
                      "Plane2MinDist", Plain);
    // The table order follows the member id enumeration, Amplitude first and Plane2MinDist last.
    static inline CMwMemberInfo* const Table[] = {&Amplitude, &OffsetPlane, &ShiverType,   &Axis,
                                                  &UsePlane,  &PlanePoint,  &PlaneNormal,  &PlaneMinDist,
                                                  &UsePlane2, &Plane2Point, &Plane2Normal, &Plane2MinDist};
};
MW_REGISTER_MEMBERS(CFuncVisualShiver, CFuncVisualShiver::SMwMembers::Table)

CFuncVisualShiver::CFuncVisualShiver() = default;

CFuncVisualShiver::~CFuncVisualShiver() = default;

void CFuncVisualShiver::SetPlaneNormal(u32 i, const GmVec3& normal)
{
    // Index 0 selects the first plane; any other index selects the second.
    GmVec3& stored = i == 0 ? m_PlaneNormal : m_Plane2Normal;
    stored = normal;
    // A near-zero normal (squared length at most 1e-10) is stored unscaled rather than divided by
    // about zero; e.g. (0,3,4) has squared length 25 and becomes (0,0.6,0.8).
    if (stored.GetSquaredLength() > 1e-10f)
        stored *= 1.f / std::sqrt(stored.GetSquaredLength());
}

u32 CFuncVisualShiver::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_PlaneNormal && id != Member_Plane2Normal)
        return CFuncVisual::VirtualSet(path, value);
    // A null value is refused before the path is consumed.
    if (!value)
        return MwParam_NullOrRange;
    const u32 plane = id == Member_PlaneNormal ? 0 : 1;
    // Starts from the current normal, so a write of one component keeps the other two.
    GmVec3 normal = GetPlaneNormal(plane);
    // Drops the member step, so the rest of the path (empty for the whole vector, or one
    // component) is resolved by StructSet over the three floats.
    path->Pop(nullptr);
    const u32 status = CMwParamStruct::StructSet(&normal.x, 3, path, value);
    // The stored normal changes only on success, and is then normalised.
    if (status == MwParam_Ok)
        SetPlaneNormal(plane, normal);
    return status;
}

void CFuncVisualShiver::ArchivePlane(CClassicArchive& ar, u32& use, f32& minDist, GmVec3& point,
                                     GmVec3& normal)
{
    // Field order within a plane: use flag, minimum distance, point, normal.
    ar.ArchiveBool(&use);
    ar.ArchiveReal(&minDist);
    ar.ArchiveReal(&point.x, 3);
    ar.ArchiveReal(&normal.x, 3);
}

u32 CFuncVisualShiver::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Both chunk forms share the leading fields; the two-plane form adds plane 2 after them, so
    // reading the one-plane form leaves plane 2 as it was.
    if (chunkId != ChunkOnePlane && chunkId != ChunkTwoPlanes)
        return CFuncVisual::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_ShiverType);
    ar.ArchiveReal(&m_Amplitude);
    ar.ArchiveReal(&m_OffsetPlane.x, 3);
    ar.ArchiveReal(&m_Axis.x, 3);
    ArchivePlane(ar, m_UsePlane, m_PlaneMinDist, m_PlanePoint, m_PlaneNormal);
    if (chunkId == ChunkTwoPlanes)
        ArchivePlane(ar, m_UsePlane2, m_Plane2MinDist, m_Plane2Point, m_Plane2Normal);
    return 0;
}

f32 CFuncVisualShiver::GetDamping(const GmVec3& p) const
{
    // With no plane in use the factor stays 1; with both, the factors multiply, so a point within
    // either plane's minimum distance gets 0.
    f32 d = 1.f;
    if (m_UsePlane)
        d = PlaneDamping(p, m_PlanePoint, m_PlaneNormal, m_PlaneMinDist);
    if (m_UsePlane2)
        d *= PlaneDamping(p, m_Plane2Point, m_Plane2Normal, m_Plane2MinDist);
    return d;
}

void CFuncVisualShiver::Apply(f32 phase, CPlugVisual* visual, FuncApplyState&)
{
    if (!visual)
        return;
    u32 tick = 0;
    StoreSchedulerTick(&tick);
    if (CPlugVisualFuncLink* link = visual->GetFuncLink())
    {
        // Objects sharing the visual call Apply with the same tick, and only the first of them
        // deforms it.
        if (link->m_LastStamp == tick)
            return;
        link->m_LastStamp = tick;
    }
    if (!visual->IsKindOf(CPlugVisual3D::ClassId))
        return;
    CPlugVisual3D* target = static_cast<CPlugVisual3D*>(visual);
    // A visual without a function takes this one, and its link is stamped with this tick so later
    // calls in the same tick return early.
    if (!target->GetFuncVisual())
    {
        target->SetFuncVisual(this);
        target->GetFuncLink()->m_LastStamp = tick;
    }
    // The copy is made again when the visual's vertices changed in number
    // since it was taken: the walk below reads the copy at every vertex.
    const CPlugVisual* rest = target->GetRestCopy();
    if (!rest || !rest->IsKindOf(CPlugVisual3D::ClassId) ||
        rest->GetVertexCount() != target->GetVertexCount())
    {
        target->CreateRestCopy();
        rest = target->GetRestCopy();
    }
    // If even a fresh copy does not match the vertex count, nothing is deformed.
    if (!rest || !rest->IsKindOf(CPlugVisual3D::ClassId) ||
        rest->GetVertexCount() != target->GetVertexCount())
        return;
    const CPlugVertex* base = static_cast<const CPlugVisual3D*>(rest)->GetVertices();

    // The geometry is marked non-static before its positions are rewritten.
    if (target->HasFlag(CPlugVisual::Flag_IsGeometryStatic))
        target->SetIsGeometryStatic(false);

    CPlugVertex* vertices = target->GetVertices();
    const u32 count = target->GetVertexCount();
    // Phase 0 to 1 is one full cycle; e.g. phase 0.25 shifts the cosine by pi/2.
    const f32 wave = 2.f * Pi * phase;
    for (u32 i = 0; i < count; ++i)
    {
        const GmVec3& p = base[i].m_Position;
        // Worked value: OffsetPlane (0,0,1), p.z = 0, phase 0 and no plane give d = cos 0 = 1, so
        // type Normal moves the vertex by Amplitude (0.1 by default) along its rest normal.
        const f32 d = GetDamping(p) *
                      std::cos(p.x * m_OffsetPlane.x + p.y * m_OffsetPlane.y + p.z * m_OffsetPlane.z + wave);
        // A type other than Normal or Axis writes nothing for the vertex.
        if (m_ShiverType == EShiverType_Normal)
            vertices[i].m_Position = p + base[i].m_Normal * (m_Amplitude * d);
        else if (m_ShiverType == EShiverType_Axis)
            vertices[i].m_Position = p + m_Axis * (m_Amplitude * d);
    }
    target->AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
}
