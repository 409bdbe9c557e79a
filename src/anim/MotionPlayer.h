// CMotionPlayer: plays a list of tracks for an owner. Least form: the play
// state (stopped at creation), the tracks (counted, in order) and the owner
// handed down to them, and the clock the player owns (made with it); the
// tracks' commands run while it plays.
#pragma once

#include "anim/Motion.h"
#include "anim/MotionCmdBase.h"

class CMotionTrack;

class CMotionPlayer : public CMotion
{
    MW_DECLARE_CLASS(CMotionPlayer, 0x08034000)
public:
    enum EPlayState : u32
    {
        EPlayState_Playing = 0,
        EPlayState_Paused = 1,
        EPlayState_Stopped = 2,
    };

    CMotionPlayer();
    ~CMotionPlayer() override;

    void Play() override;
    void Stop() override;
    bool IsPlaying() const override { return m_PlayState == EPlayState_Playing; }
    void SetOwner(CMwNod* owner) override;
    bool MovesOwner() const override;
    void Reinstall() override;

    // Appends the track (counted), gives it the owner and starts it when the
    // player plays.
    void AddTrack(CMotionTrack* track);
    // Stops the track at the index, releases and removes it; nothing out of range.
    void RemoveTrack(u32 index);
    u32 GetTrackCount() const { return m_Tracks.GetCount(); }
    CMotionTrack* GetTrack(u32 index) const { return m_Tracks[index].Get(); }
    // The player's clock.
    CMotionCmdBase* GetBaseCmd() const { return m_BaseCmd.Get(); }

private:
    u32 m_PlayState = EPlayState_Stopped;
    CFastBuffer<CMwNodRef<CMotionTrack>> m_Tracks;
    CMwNodRef<CMotionCmdBase> m_BaseCmd;
};

// Wraps a node into a new player for the owner: a bare track becomes a
// player of that one track. A scene path (as the installed scene access
// tells) without an id is refused with a log line; a path gives no player
// yet. Answers null for any other node.
CMotionPlayer* MakeMotionPlayer(CMwNod* owner, CMwNod* nod);
