#include "anim/MotionPlayer.h"

#include "anim/MotionSceneAccess.h"
#include "anim/MotionTrack.h"
#include "foundation/base/Log.h"

#include <utility>

MW_REGISTER_CLASS(CMotionPlayer, CMotion)

CMotionPlayer::CMotionPlayer() : m_BaseCmd(new CMotionCmdBase)
{
    m_BaseCmd->SetOwnerPlayer(this);
}

CMotionPlayer::~CMotionPlayer()
{
    m_BaseCmd->SetOwnerPlayer(nullptr);
    for (CMwNodRef<CMotionTrack>& track : m_Tracks)
    {
        track->UninstallAll();
        track->SetPlayer(nullptr);
    }
}

void CMotionPlayer::Play()
{
    m_PlayState = EPlayState_Playing;
    for (CMwNodRef<CMotionTrack>& track : m_Tracks)
        track->InstallAll();
}

void CMotionPlayer::Stop()
{
    m_PlayState = EPlayState_Stopped;
    for (CMwNodRef<CMotionTrack>& track : m_Tracks)
        track->UninstallAll();
}

void CMotionPlayer::SetOwner(CMwNod* owner)
{
    CMotion::SetOwner(owner);
    for (CMwNodRef<CMotionTrack>& track : m_Tracks)
        track->SetOwner(owner);
}

bool CMotionPlayer::MovesOwner() const
{
    for (const CMwNodRef<CMotionTrack>& track : m_Tracks)
        if (track->MovesOwner())
            return true;
    return false;
}

void CMotionPlayer::Reinstall()
{
    if (IsPlaying())
        Play();
}

void CMotionPlayer::AddTrack(CMotionTrack* track)
{
    if (!track)
        return;
    m_Tracks.Add(CMwNodRef<CMotionTrack>(track));
    track->SetPlayer(this);
    track->SetOwner(m_Owner);
    if (IsPlaying())
        track->InstallAll();
}

void CMotionPlayer::RemoveTrack(u32 index)
{
    if (index >= m_Tracks.GetCount())
        return;
    CMwNodRef<CMotionTrack> track = std::move(m_Tracks[index]);
    for (u32 i = index + 1; i < m_Tracks.GetCount(); ++i)
        m_Tracks[i - 1] = std::move(m_Tracks[i]);
    m_Tracks.RemoveLast();
    track->UninstallAll();
    track->SetPlayer(nullptr);
}

CMotionPlayer* MakeMotionPlayer(CMwNod* owner, CMwNod* nod)
{
    CMotionSceneAccess* access = GetMotionSceneAccess();
    if (nod && access && access->IsPath(nod))
    {
        // A path motion needs the path's id; the path motion itself is not
        // built yet, so a path gives no player either way.
        const MwId* id = nod->GetMwIdPtr();
        if (!id || id->IsUnassigned())
        {
            LogLine.Clear();
            LogLine.Append("This path has no Id. It cannot be used for the motion.\r\n");
            LogFlush();
        }
        return nullptr;
    }
    if (!nod || !nod->IsKindOf(CMotionTrack::ClassId))
        return nullptr;
    CMotionPlayer* player = new CMotionPlayer;
    player->SetOwner(owner);
    player->AddTrack(static_cast<CMotionTrack*>(nod));
    return player;
}
