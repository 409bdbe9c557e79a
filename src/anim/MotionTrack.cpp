#include "anim/MotionTrack.h"

MW_REGISTER_CLASS(CMotionTrack, CMwCmdContainer)

CMotionTrack::~CMotionTrack()
{
    LinkTo(m_Target, nullptr);
}

void CMotionTrack::OnDependencyDestroyed(CMwNod* nod)
{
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
