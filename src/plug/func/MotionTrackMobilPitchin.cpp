/*
 * Makes the owner of the track ride the sea through one per-frame fast call chosen by the mode. In
 * Normal mode, RunNormal samples the sea under each distinct vertex of the owner's solid tree
 * "Assiette". It fits a plane to those heights, then lifts or drops the owner and tilts it toward
 * that plane at limited rates. In Simple mode, RunSimple rocks the owner about x and z on sines of
 * its base command's normed time. SetMode swaps the call and SetOwner re-applies the stored mode,
 * so a mode read from an archive only takes effect once the owner is known.
 */
#include "plug/func/MotionTrackMobilPitchin.h"

#include "anim/FuncKeysArchive.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "anim/MotionSceneAccess.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/time/MwGameClock.h"
#include "geometry/GmIso4.h"
#include "geometry/GmQuat.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual3D.h"

#include <cmath>

MW_REGISTER_CLASS(CMotionTrackMobilPitchin, CMotionTrack)

namespace
{
constexpr u32 PitchinPlain = MwAccess_Read | MwAccess_Write;
// Members with VirtualSet access (PitchinMode, Sea) are routed through VirtualSet, so setting them
// goes through SetMode or SetSea instead of a plain field write.
constexpr u32 PitchinSetComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
const char* const s_ModeNames[] = {"Normal", "Simple"};

constexpr f32 TwoPi = 6.2831855f;
// A variance this near 0 gives no slope along its axis.
constexpr f32 FlatVariance = 0.00001f;
// Guards normalization: a vector whose squared length is at or below this is left as it is.
constexpr f32 Tiny = 1e-10f;

f32 Clamp(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The asin of a column's height, its argument clamped to [-1, 1].
f32 SafeAsin(f32 v)
{
    return std::asin(Clamp(v, -1.0f, 1.0f));
}

// The game time this frame advanced, in seconds; 0 without a running clock.
f32 FrameSeconds()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core || !core->GetClock().m_Timer)
        return 0.0f;
    const CMwGameClock& clock = core->GetClock();
    // The clock counts milliseconds: a frame that starts at 1000 with the time now 1016 gives
    // 0.016 seconds.
    return static_cast<f32>(*clock.GetTime() - clock.GetFrameStartTime()) * 0.001f;
}

GmVec3 Times(const GmMat3& m, const GmVec3& v)
{
    // Multiplies a column vector by the matrix, one row dot product per component.
    return {m.GetRow(0).Dot(v), m.GetRow(1).Dot(v), m.GetRow(2).Dot(v)};
}

// v turned by the angle about the horizontal direction of the axis (the
// axis itself when it has no horizontal part).
GmVec3 TurnAboutHorizontal(const GmVec3& v, const GmVec3& axis, f32 angle)
{
    GmVec3 horizontal = {axis.x, 0.0f, axis.z};
    if (horizontal.GetSquaredLength() > Tiny)
        horizontal.Normalize();
    GmQuat q;
    q.SetAxisAngle(angle, horizontal);
    GmMat3 turn;
    turn.SetFromQuat(q);
    return Times(turn, v);
}
} // namespace

struct CMotionTrackMobilPitchin::SMwMembers
{
    using C = CMotionTrackMobilPitchin;
    static inline CMwMemberInfoEnum PitchinMode =
        MwMemberEnum(MemberPitchinMode, "PitchinMode", MW_FIELD(C, m_PitchinMode), "Pitchin Mode",
                     PitchinSetComputed, MwToolFlags_Default, "", s_ModeNames);
    static inline CMwMemberInfoClass Sea =
        MwMemberClass(MemberSea, "Sea", MW_FIELD(C, m_Sea), "Sea", PitchinSetComputed, MwToolFlags_Default,
                      &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo Flottaison = MwMemberValue(
        EMwType_Real, MemberFlottaison, "Flottaison", MW_FIELD(C, m_fFlottaison), "Flottaison", PitchinPlain);
    static inline CMwMemberInfo Tangage = MwMemberValue(EMwType_Real, MemberTangage, "Tangage",
                                                        MW_FIELD(C, m_fCoefTangage), "Tangage", PitchinPlain);
    static inline CMwMemberInfo Roulis = MwMemberValue(EMwType_Real, MemberRoulis, "Roulis",
                                                       MW_FIELD(C, m_fCoefRoulis), "Roulis", PitchinPlain);
    static inline CMwMemberInfo OffsetHauteur =
        MwMemberValue(EMwType_Real, MemberOffsetHauteur, "OffsetHauteur", MW_FIELD(C, m_fOffsetHauteur),
                      "OffsetHauteur", PitchinPlain);
    static inline CMwMemberInfo PeriodDelta =
        MwMemberValue(EMwType_Real, MemberPeriodDelta, "PeriodDelta", MW_FIELD(C, m_PeriodDelta),
                      "PeriodDelta", PitchinPlain);
    static inline CMwMemberInfo MaxAngle = MwMemberValue(EMwType_Real, MemberMaxAngle, "MaxAngle",
                                                         MW_FIELD(C, m_AngleMax), "AngleMax", PitchinPlain);
    static inline CMwMemberInfo* const Table[] = {&PitchinMode, &Sea,           &Flottaison,  &Tangage,
                                                  &Roulis,      &OffsetHauteur, &PeriodDelta, &MaxAngle};
};
MW_REGISTER_MEMBERS(CMotionTrackMobilPitchin, CMotionTrackMobilPitchin::SMwMembers::Table)

CMotionTrackMobilPitchin::~CMotionTrackMobilPitchin() = default;

CPlugTree* CMotionTrackMobilPitchin::GetHullTree() const
{
    // m_Target is linked to the "Assiette" tree by SetMode in Normal mode; otherwise it is null.
    return static_cast<CPlugTree*>(m_Target);
}

void CMotionTrackMobilPitchin::InstallAll()
{
    // Resets the angles kept for readers; RunNormal recomputes both from the location before using
    // them.
    m_CurrentPitch = 0.0f;
    m_CurrentRoll = 0.0f;
    CMotionTrack::InstallAll();
}

void CMotionTrackMobilPitchin::SetOwner(CMwNod* owner)
{
    CMotionTrack::SetOwner(owner);
    // Re-applies the stored mode: Normal needs the owner to find its hull, and a mode read by
    // ArchiveChunk installs its command here.
    SetMode(m_PitchinMode);
}

bool CMotionTrackMobilPitchin::GetDuration(f32& seconds)
{
    seconds = Duration;
    return true;
}

void CMotionTrackMobilPitchin::SetMode(u32 mode)
{
    if (m_ModeCmd)
    {
        // m_ModeCmd is cleared before RemoveCmd, so it never names a command that has been
        // removed.
        CMwCmdFastCall* old = m_ModeCmd;
        m_ModeCmd = nullptr;
        RemoveCmd(old);
    }
    // Hull points and the target are dropped for every mode; Simple and unknown modes leave them
    // empty, which RunNormal treats as nothing to do.
    m_HullPoints.clear();
    LinkTo(m_Target, nullptr);
    if (mode == EMode_Normal)
    {
        CMwNod* owner = GetOwner();
        CMotionSceneAccess* access = GetMotionSceneAccess();
        // Only a mobil whose solid is a CPlugSolid yields a hull, found by the tree Id "Assiette".
        CMwNod* solid = owner && access && access->IsMobil(owner) ? access->GetMobilSolid(owner) : nullptr;
        CPlugTree* hull =
            solid && solid->IsKindOf(CPlugSolid::ClassId)
                ? static_cast<CPlugSolid*>(solid)->FindTreeById(MwId::CreateFromName("Assiette"))
                : nullptr;
        if (hull)
        {
            LinkTo(m_Target, hull);
            CollectHullPoints();
            m_ModeCmd = AddFastCall(this, &CMotionTrackMobilPitchin::RunNormal, RunScheme);
        }
        else
        {
            // Without a hull, Normal installs no command; the mode is still stored below.
            LogLine.Clear();
            LogLine.Append("TreeSurface not found !\r\n");
            LogFlush();
        }
    }
    else if (mode == EMode_Simple)
        m_ModeCmd = AddFastCall(this, &CMotionTrackMobilPitchin::RunSimple, RunScheme);
    // Any value is stored; a value that is neither mode (e.g. 2) runs nothing.
    m_PitchinMode = mode;
}

void CMotionTrackMobilPitchin::CollectHullPoints()
{
    CPlugTree* hull = GetHullTree();
    // Walks every node under the hull tree until the counter comes back as -1; nodes without a 3D
    // visual or vertices add nothing.
    s32 counter = hull->WalkAllBegin();
    while (counter != -1)
    {
        CPlugTree* node = hull->WalkAllNext(counter);
        CPlugVisual* visual = node ? node->GetVisual() : nullptr;
        if (!visual || !visual->IsKindOf(CPlugVisual3D::ClassId))
            continue;
        const auto* visual3d = static_cast<const CPlugVisual3D*>(visual);
        const CPlugVertex* vertices = visual3d->GetVertices();
        const u32 count = vertices ? visual3d->GetVertexCount() : 0;
        for (u32 i = 0; i < count; ++i)
        {
            const GmVec3& p = vertices[i].m_Position;
            bool known = false;
            // Vertices near an already kept point are skipped, so a position shared by several
            // vertices or visuals weighs once in the fit.
            for (const SHullPoint& q : m_HullPoints)
                if (p.IsNear(GmVec3{q.m_X, q.m_Y, q.m_Z}))
                {
                    known = true;
                    break;
                }
            if (!known)
                m_HullPoints.push_back({p.x, p.y, p.z, 0.0f});
        }
    }
    // Means and variances of x and z are taken in the hull's local space, once per collection. For
    // example, x = -2, 0, 2 gives mean 0 and variance 8/3.
    m_MeanX = m_MeanZ = m_VarianceX = m_VarianceZ = 0.0f;
    if (m_HullPoints.empty())
        return;
    const f32 n = static_cast<f32>(m_HullPoints.size());
    for (const SHullPoint& p : m_HullPoints)
    {
        m_MeanX += p.m_X;
        m_MeanZ += p.m_Z;
    }
    m_MeanX /= n;
    m_MeanZ /= n;
    for (const SHullPoint& p : m_HullPoints)
    {
        m_VarianceX += (p.m_X - m_MeanX) * (p.m_X - m_MeanX);
        m_VarianceZ += (p.m_Z - m_MeanZ) * (p.m_Z - m_MeanZ);
    }
    m_VarianceX /= n;
    m_VarianceZ /= n;
}

bool CMotionTrackMobilPitchin::SetSea(CMwNod* sea)
{
    CMotionSceneAccess* access = GetMotionSceneAccess();
    // A sea that is a model instance is refused; the current sea stays and the caller gets false.
    if (sea && access && access->IsModelInstance(sea))
    {
        LogLine.Clear();
        LogLine.Append(
            "Warning : The sea as a model please it must be save in the scene and not in an external "
            "file to be linked properly\r\n");
        LogFlush();
        return false;
    }
    m_Sea = sea;
    m_CurrentPitch = 0.0f;
    m_CurrentRoll = 0.0f;
    // A new sea restarts the track's player, if it has one.
    if (CMotionPlayer* player = GetPlayer())
        player->Play();
    return true;
}

void CMotionTrackMobilPitchin::RunNormal()
{
    CMwNod* owner = GetOwner();
    CMotionSceneAccess* access = GetMotionSceneAccess();
    if (!m_Sea || !owner || !access || !access->GetSector(owner) || m_HullPoints.empty())
        return;
    const GmIso4* at = access->GetLocation(owner, nullptr);
    if (!at)
        return;
    GmIso4 location = *at;

    // The sea under each hull point, placed horizontally in the world.
    const GmVec3 row0 = location.m_Rot.GetRow(0);
    const GmVec3 row2 = location.m_Rot.GetRow(2);
    const f32 n = static_cast<f32>(m_HullPoints.size());
    f32 sum = 0.0f;
    for (SHullPoint& p : m_HullPoints)
    {
        const GmVec3 local = {p.m_X, p.m_Y, p.m_Z};
        f32 h = 0.0f;
        access->GetSeaHeight(m_Sea.Get(), location.m_Trans.x + row0.Dot(local),
                             location.m_Trans.z + row2.Dot(local), h);
        p.m_Height = h;
        sum += h;
    }
    // n is at least 1 here because empty hull points returned above.
    m_MeanHeight = sum / n;

    // The plane that fits the heights, as slopes along z and x.
    f32 cz = 0.0f;
    f32 cx = 0.0f;
    for (const SHullPoint& p : m_HullPoints)
    {
        cz += (p.m_Height - m_MeanHeight) * (p.m_Z - m_MeanZ);
        cx += (p.m_Height - m_MeanHeight) * (p.m_X - m_MeanX);
    }
    cz /= n;
    cx /= n;
    // When all points line up across an axis, there is no slope to fit along it, so that angle is
    // 0.
    const f32 az = std::fabs(m_VarianceZ) <= FlatVariance ? 0.0f : std::atan(cz / m_VarianceZ);
    const f32 ax = std::fabs(m_VarianceX) <= FlatVariance ? 0.0f : std::atan(cx / m_VarianceX);
    const f32 dt = FrameSeconds();

    // Heave: rising limited, sinking at once.
    if (m_fFlottaison != 0.0f)
    {
        const f32 target = m_MeanHeight + m_fOffsetHauteur;
        const f32 gap = target - location.m_Trans.y;
        if (gap > 0.0f)
            location.m_Trans.y += gap < dt * m_fFlottaison ? gap : dt * m_fFlottaison;
        else
            location.m_Trans.y = target;
    }

    GmVec3 x = location.m_Rot.GetColumn(0);
    GmVec3 z = location.m_Rot.GetColumn(2);
    // Pitch is read from the height of the z column and roll from the height of the x column.
    m_CurrentPitch = SafeAsin(-z.y);
    m_CurrentRoll = SafeAsin(x.y);
    if (m_fCoefTangage != 0.0f)
    {
        const f32 limit = dt * m_fCoefTangage;
        // Pitch turns toward -az by at most dt × coefficient. With az 0.3, pitch 0, dt 0.02 and
        // coefficient 5, the turn is clamped to -0.1 rad.
        z = TurnAboutHorizontal(z, x, Clamp(-az - m_CurrentPitch, -limit, limit));
    }
    if (m_fCoefRoulis != 0.0f)
    {
        const f32 limit = dt * m_fCoefRoulis;
        // Roll turns x about the z just turned for pitch, so the order of the two steps matters.
        x = TurnAboutHorizontal(x, z, Clamp(ax - m_CurrentRoll, -limit, limit));
    }
    if (m_fCoefTangage != 0.0f || m_fCoefRoulis != 0.0f)
    {
        // Rebuilds the frame so that y stays perpendicular to z and x, and x to y and z, after the
        // separate turns.
        GmVec3 y = z.Cross(x);
        if (y.GetSquaredLength() > Tiny)
            y.Normalize();
        x = y.Cross(z);
        location.m_Rot.SetColumn(0, x);
        location.m_Rot.SetColumn(1, y);
        location.m_Rot.SetColumn(2, z);
    }
    // The location is written even when only the height changed.
    access->SetLocation(owner, location, nullptr);
}

void CMotionTrackMobilPitchin::RunSimple()
{
    CMwNod* owner = GetOwner();
    CMotionSceneAccess* access = GetMotionSceneAccess();
    const CMotionCmdBase* clock = GetBaseCmd();
    if (!owner || !access || !clock || !access->GetSector(owner))
        return;
    const GmIso4* at = access->GetLocation(owner, nullptr);
    if (!at)
        return;
    // Degrees to radians: 0.0027777778 is 1/360, so an AngleMax of 10 gives 10 × 2π / 360 ≈ 0.1745
    // rad.
    const f32 a = m_AngleMax * TwoPi * 0.0027777778f;
    // One full sine per period of the base command; the z rocking leads by PeriodDelta radians.
    const f32 u = clock->GetNormedValue() * TwoPi;
    const f32 w = u + m_PeriodDelta;
    // The rotation is built from identity, so only the x then z tilt remains; the position is
    // kept.
    GmIso4 location;
    location.m_Rot.SetIdentity();
    location.m_Rot.RotateX(a * std::sin(u));
    location.m_Rot.RotateZ(a * std::sin(w));
    location.m_Trans = at->m_Trans;
    access->SetLocation(owner, location, nullptr);
}

void CMotionTrackMobilPitchin::ReadSea(CClassicArchive& ar)
{
    CMwNod* nod = nullptr;
    ar.ArchiveNodRef(nod);
    CMotionSceneAccess* access = GetMotionSceneAccess();
    // A null reference is accepted and clears the sea; anything the access does not call a sea, or
    // any reference without an access, fails the read.
    if (nod && (!access || !access->IsSea(nod)))
        FuncThrowRead("Pitching track", "sea reference of another class:", nod->GetClassId());
    SetSea(nod);
}

u32 CMotionTrackMobilPitchin::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Both older chunks are read only: ChunkSea carries the sea before the four reals, and
    // ChunkReals has the reals alone.
    case ChunkReals:
    case ChunkSea:
        if (chunkId == ChunkSea)
            ReadSea(ar);
        ar.ReadReal(&m_fFlottaison);
        ar.ReadReal(&m_fCoefTangage);
        ar.ReadReal(&m_fCoefRoulis);
        ar.ReadReal(&m_fOffsetHauteur);
        return 0;
    // The current chunk, read and written: sea, the four reals, mode, phase delta and angle.
    case ChunkMode:
        if (ar.IsWriting())
        {
            CMwNod* sea = m_Sea.Get();
            ar.ArchiveNodRef(sea);
        }
        else
            ReadSea(ar);
        ar.ArchiveReal(&m_fFlottaison);
        ar.ArchiveReal(&m_fCoefTangage);
        ar.ArchiveReal(&m_fCoefRoulis);
        ar.ArchiveReal(&m_fOffsetHauteur);
        // Stored as read: the command follows when the owner is set.
        ar.ArchiveNat32(&m_PitchinMode);
        ar.ArchiveReal(&m_PeriodDelta);
        ar.ArchiveReal(&m_AngleMax);
        return 0;
    default:
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    }
}

u32 CMotionTrackMobilPitchin::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == MemberPitchinMode)
    {
        u32 mode = 0;
        // A value that cannot be taken as a number is refused before the mode changes.
        if (!MwTakeValue(path, value, mode))
            return MwParam_NullOrRange;
        SetMode(mode);
        return MwParam_Ok;
    }
    if (id != MemberSea)
        return CMotionTrack::VirtualSet(path, value);
    // Keeps the sea counted while a path that goes past the Sea member is forwarded to the sea's
    // own ParamSet.
    CMwNodRef<CMwNod> sea = m_Sea;
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, sea.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    // Otherwise the value is the new sea node itself; null clears the sea, and a node that is not
    // a sea is refused.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    CMotionSceneAccess* access = GetMotionSceneAccess();
    if (nod && (!access || !access->IsSea(nod)))
        return MwParam_NullOrRange;
    return SetSea(nod) ? MwParam_Ok : MwParam_NullOrRange;
}
