/*
 * Holds the owner, the player and one dependency link shared by every kind of track; derived
 * tracks reach the clock and the fade weight through the player. LinkTo keeps the target's
 * dependants in step with m_Target, and both dependency callbacks clear the link before the
 * container sees the node.
 */
#include "anim/MotionTrack.h"

#include "anim/MotionPlayer.h"

MW_REGISTER_CLASS(CMotionTrack, CMwCmdContainer)

struct CMotionTrack::SMwMembers
{
    using C = CMotionTrack;
    static inline CMwMemberInfoClass Owner =
        MwMemberClass(MemberOwner, "Owner", MW_FIELD(C, m_Owner), "Owner", MwAccess_Read, MwToolFlags_Default,
                      &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Owner};
};
MW_REGISTER_MEMBERS(CMotionTrack, CMotionTrack::SMwMembers::Table)

CMotionTrack::~CMotionTrack()
{
    // Leaving the target's dependants keeps that node from calling back into a track that no
    // longer exists.
    LinkTo(m_Target, nullptr);
}

void CMotionTrack::CollectSkel(CFastBuffer<CMwNod*>&) {}

bool CMotionTrack::GetDuration(f32&)
{
    return false;
}

void CMotionTrack::SetPhysics(bool) {}

void CMotionTrack::OnPlayerEvent(void*, void*) {}

CMotionCmdBase* CMotionTrack::GetBaseCmd() const
{
    return m_Player ? m_Player->GetBaseCmd() : nullptr;
}

f32 CMotionTrack::GetPlayerWeight() const
{
    return m_Player ? m_Player->GetWeight() : 0.0f;
}

void CMotionTrack::OnDependencyDestroyed(CMwNod* nod)
{
    // Clears every link to the node. The loop ends because a cleared link no longer matches, and
    // FindLinkTo answers null for a null node, so a null m_Target is never matched.
    while (CMwNod** link = FindLinkTo(nod))
        *link = nullptr;
    CMwCmdContainer::OnDependencyDestroyed(nod);
}

void CMotionTrack::OnDependencyReleased(CMwNod* nod)
{
    // One entry of the node's dependants per call: a node linked twice is
    // told twice.
    if (CMwNod** link = FindLinkTo(nod))
        *link = nullptr;
    CMwCmdContainer::OnDependencyReleased(nod);
}

void CMotionTrack::LinkTo(CMwNod*& link, CMwNod* nod)
{
    // For the same node there is nothing to do, and the dependant entry is not removed and then
    // added again.
    if (link == nod)
        return;
    if (link)
        link->DependantRemoveIfPresent(this);
    link = nod;
    if (nod)
        nod->DependantAdd(this);
}

CMwNod** CMotionTrack::FindLinkTo(const CMwNod* nod)
{
    return nod && m_Target == nod ? &m_Target : nullptr;
}
