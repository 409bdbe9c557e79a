/*
 * Turns the owner mobil by the share of LoopAngle that the clock advanced since the last run.
 * LoopAngle is stored in radians and shown through its member in degrees. The axis only chooses
 * which of x, y and z get the angle. IsLeftMult chooses between composing the turn into the
 * location's rotation and handing it to RotateCorpus.
 */
#include "anim/MotionTrackMobilRotate.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionSceneAccess.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmIso4.h"

MW_REGISTER_CLASS(CMotionTrackMobilRotate, CMotionTrack)

namespace
{
constexpr f32 Pi = 3.1415927f;
} // namespace

struct CMotionTrackMobilRotate::SMwMembers
{
    using C = CMotionTrackMobilRotate;
    static inline CMwMemberInfo LoopAngle =
        MwMemberValue(EMwType_Real, MemberLoopAngle, "LoopAngle", MW_FIELD(C, m_LoopAngle), "LoopAngle",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet);
    static inline CMwMemberInfoVec3 Axe =
        MwMemberVec3(MemberAxe, "Axe", MW_FIELD(C, m_Axe), "Axe", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo IsLeftMult =
        MwMemberValue(EMwType_Bool, MemberIsLeftMult, "IsLeftMult", MW_FIELD(C, m_IsLeftMult), "IsLeftMult",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&LoopAngle, &Axe, &IsLeftMult};
};
MW_REGISTER_MEMBERS(CMotionTrackMobilRotate, CMotionTrackMobilRotate::SMwMembers::Table)

CMotionTrackMobilRotate::CMotionTrackMobilRotate()
{
    AddFastCall(this, &CMotionTrackMobilRotate::Run, RunScheme);
}

void CMotionTrackMobilRotate::InstallAll()
{
    // Seeding the last value from the clock makes the first run after install turn by zero.
    if (const CMotionCmdBase* clock = GetBaseCmd())
        m_LastValue = clock->GetNormedValue();
    CMotionTrack::InstallAll();
}

void CMotionTrackMobilRotate::Run()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    CMwNod* owner = GetOwner();
    CMotionSceneAccess* access = GetMotionSceneAccess();
    if (!clock || !owner || !access)
        return;
    const f32 v = clock->GetNormedValue();
    // With LoopAngle 2 Pi and the clock going from 0.25 to 0.5, the turn is Pi/2.
    const f32 angle = (v - m_LastValue) * m_LoopAngle;
    // An axis component only switches its axis on: Axe (0, 0, 0.5) still turns z by the whole
    // angle.
    const f32 ax = m_Axe.x != 0.0f ? angle : 0.0f;
    const f32 ay = m_Axe.y != 0.0f ? angle : 0.0f;
    const f32 az = m_Axe.z != 0.0f ? angle : 0.0f;
    if (m_IsLeftMult)
    {
        // Without a location nothing turns, but the last value still moves on below.
        if (const GmIso4* location = access->GetLocation(owner, nullptr))
        {
            GmMat3 turn;
            turn.SetIdentity();
            turn.RotateX(ax);
            turn.RotateY(ay);
            turn.RotateZ(az);
            GmIso4 turned = *location;
            // The turn, built as X then Y then Z, is multiplied onto the rotation part only; the
            // translation is kept.
            turned.m_Rot.PostMultiply(turn);
            access->SetLocation(owner, turned, nullptr);
        }
    }
    else
    {
        const GmVec3 pivot = {1.0f, 0.0f, 0.0f};
        access->RotateCorpus(owner, nullptr, ax, ay, az, &pivot);
    }
    // Updated on every path past the early return, so a turn skipped for lack of a location is not
    // made up later.
    m_LastValue = v;
}

u32 CMotionTrackMobilRotate::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Only this chunk is written. It holds the angle, the three axis reals and the flag, in that
    // order.
    case ChunkLeftMult:
        ar.ArchiveReal(&m_LoopAngle);
        ar.ArchiveReal(&m_Axe.x, 3);
        ar.ArchiveBool(&m_IsLeftMult);
        return 0;
    case ChunkAxe:
        // Read only: the angle and the axis, leaving IsLeftMult as it was.
        ar.ReadReal(&m_LoopAngle);
        ar.ReadReal(&m_Axe.x, 3);
        return 0;
    case ChunkAngle:
        // Read only: the angle alone.
        ar.ReadReal(&m_LoopAngle);
        return 0;
    default:
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    }
}

u32 CMotionTrackMobilRotate::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) != MemberLoopAngle)
        return CMotionTrack::VirtualGet(path, out);
    // Radians to degrees: a stored Pi/2 reads as 90.
    return MwAnswerValue<f32>(path, out, m_LoopAngle * 180.0f / Pi);
}

u32 CMotionTrackMobilRotate::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberLoopAngle)
        return CMotionTrack::VirtualSet(path, value);
    f32 degrees = 0.0f;
    if (!MwTakeValue(path, value, degrees))
        return MwParam_NullOrRange;
    // Degrees to radians: writing 180 stores Pi.
    m_LoopAngle = degrees * Pi / 180.0f;
    return MwParam_Ok;
}
