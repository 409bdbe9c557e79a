#include "anim/Motions.h"

MW_REGISTER_CLASS(CMotions, CMotion)

void CMotions::Play()
{
    for (CMwNodRef<CMotion>& motion : m_Motions)
        motion->Play();
}

void CMotions::Stop()
{
    for (CMwNodRef<CMotion>& motion : m_Motions)
        motion->Stop();
}

bool CMotions::IsPlaying() const
{
    for (const CMwNodRef<CMotion>& motion : m_Motions)
        if (motion->IsPlaying())
            return true;
    return false;
}

void CMotions::SetOwner(CMwNod* owner)
{
    CMotion::SetOwner(owner);
    for (CMwNodRef<CMotion>& motion : m_Motions)
        motion->SetOwner(owner);
}

void CMotions::CollectSkels(CFastBuffer<CMwNod*>& skels)
{
    for (CMwNodRef<CMotion>& motion : m_Motions)
        motion->CollectSkels(skels);
}

bool CMotions::MovesOwner() const
{
    for (const CMwNodRef<CMotion>& motion : m_Motions)
        if (motion->MovesOwner())
            return true;
    return false;
}

void CMotions::Reinstall()
{
    for (CMwNodRef<CMotion>& motion : m_Motions)
        motion->Reinstall();
}

void CMotions::AddMotion(CMotion* motion)
{
    if (!motion)
        return;
    m_Motions.Add(CMwNodRef<CMotion>(motion));
    motion->SetOwner(m_Owner);
}
