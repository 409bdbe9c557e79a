/*
 * Moves the owner mobil by the change in keyed location between runs, rather than setting it to
 * the keyed location. The constructor registers Run. InstallAll seeds m_LastKeyed from the clock.
 * Each Run evaluates the keys, carries the value over the clock's loop count, applies the change
 * through the scene access and keeps V for the next run. m_Cursor is passed to every evaluation of
 * the keys, so it carries over from one call to the next.
 */
#include "anim/MotionTrackMobilMove.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionSceneAccess.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionTrackMobilMove, CMotionTrack)

struct CMotionTrackMobilMove::SMwMembers
{
    using C = CMotionTrackMobilMove;
    static inline CMwMemberInfoClass KeysTransQuat =
        MwMemberClass(MemberKeysTransQuat, "KeysTransQuat", MW_FIELD(C, m_KeysTransQuat), "KeysTransQuat",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CFuncKeysTransQuat::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&KeysTransQuat};
};
MW_REGISTER_MEMBERS(CMotionTrackMobilMove, CMotionTrackMobilMove::SMwMembers::Table)

namespace
{
// Whole loops beyond this are carried by squaring the loop's move.
constexpr u32 StepwiseLoops = 64;
} // namespace

CMotionTrackMobilMove::CMotionTrackMobilMove()
{
    // m_LastKeyed is the identity until install, so a run before any install measures its move
    // from the identity.
    m_LastKeyed.SetIdentity();
    AddFastCall(this, &CMotionTrackMobilMove::Run, RunScheme);
}

bool CMotionTrackMobilMove::KeyedAt(f32 t, GmIso4& out)
{
    TransQuat value;
    // Fails without keys or when the keys give no value at t; out is then left untouched.
    if (!m_KeysTransQuat || !m_KeysTransQuat->GetValue(t, value, m_Cursor))
        return false;
    out.SetQuatTrans(value);
    return true;
}

void CMotionTrackMobilMove::InstallAll()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    // Without a clock or an owner, the old last value stays and the next run measures from it.
    if (clock && GetOwner())
        KeyedAt(clock->GetNormedValue(), m_LastKeyed);
    CMotionTrack::InstallAll();
}

bool CMotionTrackMobilMove::GetDuration(f32& seconds)
{
    // No keys, or keys with no key, give no length. A single key gives 0. With key times 0.5, 2
    // and 3.5 the length is 3.
    if (!m_KeysTransQuat || m_KeysTransQuat->GetKeyCount() == 0)
        return false;
    const CExactArray<f32>& xs = m_KeysTransQuat->GetXs();
    seconds = xs[xs.GetCount() - 1] - xs[0];
    return true;
}

void CMotionTrackMobilMove::Run()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    CMwNod* owner = GetOwner();
    CMotionSceneAccess* access = GetMotionSceneAccess();
    if (!clock || !owner || !access || !access->IsMobil(owner))
        return;
    GmIso4 v;
    if (!KeyedAt(clock->GetNormedValue(), v))
        return;
    GmIso4 m = v;
    const u32 loops = clock->GetLoopCount();
    TransQuat first;
    TransQuat last;
    const u32 keyCount = m_KeysTransQuat->GetKeyCount();
    // Both end keys must be read; otherwise M stays V, as it does with no loops.
    if (loops > 0 && keyCount != 0 && m_KeysTransQuat->GetKey(0, first) &&
        m_KeysTransQuat->GetKey(keyCount - 1, last))
    {
        GmIso4 k0;
        GmIso4 kl;
        k0.SetQuatTrans(first);
        kl.SetQuatTrans(last);
        if (loops <= StepwiseLoops)
        {
            // Traced for loops = 2: the product is first K0^-1 V, then K0^-1 Kl K0^-1 V inside the
            // loop, and finally Kl K0^-1 Kl K0^-1 V, which is (Kl K0^-1)^2 V.
            m.PreMultiplyInverse(k0);
            for (u32 i = 1; i < loops; ++i)
            {
                m.PreMultiply(kl);
                m.PreMultiplyInverse(k0);
            }
            m.PreMultiply(kl);
        }
        else
        {
            // (Kl K0^-1)^n by squaring.
            GmIso4 step;
            step.SetInverse(k0);
            step.PreMultiply(kl);
            GmIso4 power;
            power.SetIdentity();
            // Binary powering, traced for loops = 5 (binary 101): power takes step; after two
            // squarings step is step^4; power then becomes step^5. Powers of one step commute, so
            // post-multiplying gives the same result as the stepwise branch.
            for (u32 n = loops; n != 0; n >>= 1)
            {
                if (n & 1)
                    power.PostMultiply(step);
                const GmIso4 once = step;
                step.PostMultiply(once);
            }
            m.PreMultiply(power);
        }
    }
    GmIso4 delta = m;
    // delta = (last V)^-1 M. m_LastKeyed keeps the unlooped V, not M, for the next run.
    delta.PreMultiplyInverse(m_LastKeyed);
    m_LastKeyed = v;
    // A run that moves nothing (the clock standing, as while a played move
    // fades out) leaves the item alone: placing it again would take a body
    // back to where it was drawn and hold it there against its own motion.
    if (delta.IsNear(GmIso4Identity))
        return;
    access->ApplyRelativeLocation(owner, delta);
}

u32 CMotionTrackMobilMove::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkKeys)
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    // On read, the archive fills nod and the setter takes it, counting the new keys.
    CMwNod* nod = m_KeysTransQuat.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncKeysTransQuat::ClassId);
    if (!ar.IsWriting())
        SetKeysTransQuat(static_cast<CFuncKeysTransQuat*>(nod));
    return 0;
}

u32 CMotionTrackMobilMove::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberKeysTransQuat)
        return CMotionTrack::VirtualSet(path, value);
    // The local counted copy keeps the keys alive while the path is forwarded to them.
    CMwNodRef<CFuncKeysTransQuat> keys = m_KeysTransQuat;
    u32 result = MwParam_Ok;
    // A path that goes past this member is set on the keys, and their result is the answer.
    if (MwForwardPastNod(path, keys.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null clears the keys. A node of another class is refused and the keys stay unchanged.
    if (nod && !nod->IsKindOf(CFuncKeysTransQuat::ClassId))
        return MwParam_NullOrRange;
    SetKeysTransQuat(static_cast<CFuncKeysTransQuat*>(nod));
    return MwParam_Ok;
}
