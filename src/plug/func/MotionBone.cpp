/*
 * Implements a bone that turns one tree node towards a target within yaw and pitch limits. Bind
 * finds the node by the bone's id. SetNode keeps a dependency link to it, so the destroy and
 * release callbacks clear the pointer, and Aim then returns at once. CaptureRest records the rest
 * location and rest frame from the node's current pose, and Aim combines the target with them. The
 * limits are stored in radians and turned into degrees only at the Min/Max members.
 */
#include "plug/func/MotionBone.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmMat3.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include <cmath>

MW_REGISTER_CLASS(CMotionBone, CMwNod)

namespace
{
constexpr f32 BonePi = 3.1415927f;
// Degrees to radians: 90 degrees gives about 1.5708.
constexpr f32 DegreesToRadians = BonePi * 0.0055555557f;
// These members have no field, so their reads and writes go through VirtualGet and VirtualSet.
constexpr u32 BoneByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

f32 Clamp(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A location as its rotation row by row, then its translation.
void ArchiveIso(CClassicArchive& ar, GmIso4& iso)
{
    // Nine rotation reals row by row, then three translation reals: twelve per location.
    ar.ArchiveReal(iso.m_Rot.m, 9);
    ar.ArchiveReal(&iso.m_Trans.x, 3);
}
} // namespace

struct CMotionBone::SMwMembers
{
    using C = CMotionBone;
    static inline CMwMemberInfo Id =
        MwMemberValue(EMwType_String, MemberId, "Id", MW_NO_FIELD, "Id", BoneByHandler);
    static inline CMwMemberInfo MinAlpha =
        MwMemberValue(EMwType_Real, MemberMinAlpha, "MinAlpha", MW_NO_FIELD, "Min Alpha", BoneByHandler);
    static inline CMwMemberInfo MaxAlpha =
        MwMemberValue(EMwType_Real, MemberMaxAlpha, "MaxAlpha", MW_NO_FIELD, "Max Alpha", BoneByHandler);
    static inline CMwMemberInfo MinBeta =
        MwMemberValue(EMwType_Real, MemberMinBeta, "MinBeta", MW_NO_FIELD, "Min Beta", BoneByHandler);
    static inline CMwMemberInfo MaxBeta =
        MwMemberValue(EMwType_Real, MemberMaxBeta, "MaxBeta", MW_NO_FIELD, "Max Beta", BoneByHandler);
    static inline CMwMemberInfo Active =
        MwMemberValue(EMwType_Bool, MemberActive, "Active", MW_FIELD(C, m_IsActive), "Active",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Id, &MinAlpha, &MaxAlpha, &MinBeta, &MaxBeta, &Active};
};
MW_REGISTER_MEMBERS(CMotionBone, CMotionBone::SMwMembers::Table)

CMotionBone::CMotionBone() : m_MaxAlpha(BonePi), m_MinAlpha(-BonePi), m_MaxBeta(BonePi), m_MinBeta(-BonePi)
{
    // Both start as identity, so Aim before CaptureRest uses the target in the parent's frame
    // unchanged.
    m_RestLocation.SetIdentity();
    m_RestFrame.SetIdentity();
}

CMotionBone::~CMotionBone()
{
    // Clearing the node removes this bone from the node's dependants before it goes away.
    SetNode(nullptr);
}

void CMotionBone::SetNode(CPlugTree* node)
{
    // Rebinding to the same node is skipped, so the bone is not added as a dependant twice.
    if (node == m_Node)
        return;
    // Leaves the old node's dependants first; the new node then reports its destruction or release
    // through the callbacks.
    if (m_Node)
        m_Node->DependantRemoveIfPresent(this);
    m_Node = node;
    if (node)
        node->DependantAdd(this);
}

void CMotionBone::OnDependencyDestroyed(CMwNod* nod)
{
    // Only the bound node is forgotten; the base still does its own handling of the event.
    if (nod && nod == m_Node)
        m_Node = nullptr;
    CMwNod::OnDependencyDestroyed(nod);
}

void CMotionBone::OnDependencyReleased(CMwNod* nod)
{
    if (nod && nod == m_Node)
        m_Node = nullptr;
    CMwNod::OnDependencyReleased(nod);
}

CPlugTree* CMotionBone::Bind(CPlugSolid* solid)
{
    // A null solid or an id not found leaves the bone unbound, dropping any previous node.
    SetNode(solid ? solid->FindTreeById(m_Id) : nullptr);
    return m_Node;
}

CPlugTree* CMotionBone::Bind(CPlugTree* tree)
{
    // An unassigned id binds nothing rather than searching.
    SetNode(tree && !m_Id.IsUnassigned() ? tree->FindById(m_Id) : nullptr);
    return m_Node;
}

void CMotionBone::CaptureRest(CPlugSolid* solid)
{
    // CaptureRest does not bind: m_Node keeps whatever Bind set.
    CPlugTree* node = solid ? solid->FindTreeById(m_Id) : nullptr;
    if (!node)
        return;
    m_RestLocation = node->GetLocation();
    GmIso4 global;
    node->GetGlobalLocation(global, true);
    m_RestFrame.SetIdentity();
    // The rest frame's rotation is the transpose of the node's global rotation, its inverse for an
    // orthonormal rotation, with zero translation.
    m_RestFrame.m_Rot.SetTranspose(global.m_Rot);
}

void CMotionBone::Aim(const GmIso4& target)
{
    if (!m_Node || !m_IsActive)
        return;
    // The target in the parent's frame, then the rest location's, then the
    // rest frame's.
    GmIso4 parent;
    m_Node->GetGlobalLocation(parent, false);
    GmIso4 local = target;
    local.PreMultiplyInverse(parent);
    local.PreMultiplyInverse(m_RestLocation);
    local.PreMultiplyInverse(m_RestFrame);
    // Only the translation of the local target is used, as a direction from the node.
    GmVec3 v = local.m_Trans;

    // Alpha is the yaw about y, measured from +z towards +x; e.g. v = (1,0,1) gives atan2(1,1), 45
    // degrees. The horizontal part is then rebuilt with the clamped angle and its original length.
    const f32 a = Clamp(std::atan2(v.x, v.z), m_MinAlpha, m_MaxAlpha);
    f32 r = std::sqrt(v.x * v.x + v.z * v.z);
    v.x = r * std::sin(a);
    v.z = r * std::cos(a);
    // The pitch is measured against the rebuilt z, so it follows the clamped yaw; rebuilding y and
    // z keeps their combined length.
    const f32 c = Clamp(std::atan2(v.y, v.z), m_MinBeta, m_MaxBeta);
    r = std::sqrt(v.y * v.y + v.z * v.z);
    v.y = r * std::sin(c);
    v.z = r * std::cos(c);

    GmMat3 aim;
    // The aim matrix is built from the clamped direction and the up vector (0,1,0).
    aim.SetFromDirUp(v, GmVec3{0.0f, 1.0f, 0.0f});
    // R_rest_location x R_rest_frame x M x transpose(R_rest_frame).
    GmMat3 rotation = m_RestFrame.m_Rot;
    rotation.PostMultiply(aim);
    GmMat3 back;
    back.SetTranspose(m_RestFrame.m_Rot);
    rotation.PostMultiply(back);
    rotation.PreMultiply(m_RestLocation.m_Rot);
    // Only the node's rotation is set; its translation stays.
    m_Node->SetLocationRotation(rotation);
}

u32 CMotionBone::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkId:
        m_Id.Archive(ar);
        return 0;
    // This order fixes the layout: id, rest frame, rest location, then max before min for each
    // angle, then Active.
    case ChunkRest:
        m_Id.Archive(ar);
        ArchiveIso(ar, m_RestFrame);
        ArchiveIso(ar, m_RestLocation);
        ar.ArchiveReal(&m_MaxAlpha);
        ar.ArchiveReal(&m_MinAlpha);
        ar.ArchiveReal(&m_MaxBeta);
        ar.ArchiveReal(&m_MinBeta);
        ar.ArchiveBool(&m_IsActive);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

u32 CMotionBone::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberId:
        // The text goes into a member buffer, so the answered pointer stays valid after the call.
        m_Id.GetNameInto(m_IdText);
        path->Pop(nullptr);
        if (out)
            out->m_Value = &m_IdText;
        return MwParam_Ok;
    case MemberMinAlpha:
        // Radians to degrees: the default -pi reads as -180.
        return MwAnswerValue<f32>(path, out, m_MinAlpha * 180.0f / BonePi);
    case MemberMaxAlpha:
        return MwAnswerValue<f32>(path, out, m_MaxAlpha * 180.0f / BonePi);
    case MemberMinBeta:
        return MwAnswerValue<f32>(path, out, m_MinBeta * 180.0f / BonePi);
    case MemberMaxBeta:
        return MwAnswerValue<f32>(path, out, m_MaxBeta * 180.0f / BonePi);
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CMotionBone::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == MemberId)
    {
        if (!value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        const char* text = static_cast<const CFastString*>(value)->GetText();
        // A null text gives an id made from the empty string.
        m_Id = MwId::CreateFromName(text ? text : "");
        return MwParam_Ok;
    }
    f32* field = id == MemberMinAlpha   ? &m_MinAlpha
                 : id == MemberMaxAlpha ? &m_MaxAlpha
                 : id == MemberMinBeta  ? &m_MinBeta
                 : id == MemberMaxBeta  ? &m_MaxBeta
                                        : nullptr;
    if (!field)
        return CMwNod::VirtualSet(path, value);
    f32 degrees = 0.0f;
    // Values arrive in degrees; e.g. 45 is stored as about 0.785 radians.
    if (!MwTakeValue(path, value, degrees))
        return MwParam_NullOrRange;
    *field = degrees * DegreesToRadians;
    return MwParam_Ok;
}
