// CMotionPlayer: plays a list of tracks for an owner on a periodic clock.
//
// The player owns its clock (a CMotionCmdBase made with it), a fade command
// and, from the first deferred stop on, a stop command. The clock and the
// fade run in per-frame buffer 16, or in timed buffer 133 (the simulation
// step) for a physics player; the tracks' commands run in later buffers and
// read the clock's value; the stop command runs in buffer 35, last in the
// frame, so a once-clock's player stops after its tracks used the final
// value.
//
// The clock's time source follows the owner, given once: an owner that is
// not a mobil (as the scene access answers) runs on the frame's game time,
// a mobil on its own time, a physics mobil on the simulation step's time.
//
// Play states (S): Play from Paused or Stopped installs the clock and every
// track; Pause from Playing uninstalls the clock (the tracks keep applying
// its frozen value), from Stopped installs the tracks without the clock;
// Stop uninstalls the clock, the fade, the tracks and the stop command.
// Each operation on its own state changes nothing.
#pragma once

#include "anim/Motion.h"
#include "anim/MotionCmdBase.h"
#include "foundation/base/ExactArray.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncKeysSkel;
class CMotionTrack;

class CMotionPlayer : public CMotion
{
    MW_DECLARE_CLASS(CMotionPlayer, 0x08034000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotion, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read}, {ClassId + 2, MwChunk_Read},
                  {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberPlay = ClassId;
    static constexpr u32 MemberPause = ClassId + 1;
    static constexpr u32 MemberStop = ClassId + 2;
    static constexpr u32 MemberIsPlaying = ClassId + 3;
    static constexpr u32 MemberBase = ClassId + 4;
    static constexpr u32 MemberBaseValue = ClassId + 5;
    static constexpr u32 MemberSavePlayState = ClassId + 6;
    static constexpr u32 MemberTracks = ClassId + 7;
    static constexpr u32 MemberIsPhysics = ClassId + 8;

    // The schemes of the clock and the fade: a frame buffer, or the
    // simulation step; the deferred stop's buffer.
    static constexpr u32 FrameScheme = 16;
    static constexpr u32 PhysicsScheme = 133;
    static constexpr u32 StopScheme = 35;

    enum EPlayState : u32
    {
        EPlayState_Playing = 0,
        EPlayState_Paused = 1,
        EPlayState_Stopped = 2,
        // Saved state only: the player keeps the play state it was written in.
        EPlayState_Current = 3,
    };

    // The clock (counted, this player its owner player) and the fade command
    // made; not physics, weight 1, Stopped, no owner, no tracks.
    CMotionPlayer();
    // Uninstalls and releases its tracks (a track that names this player
    // forgets it), the clock, the fade and the stop command.
    ~CMotionPlayer() override;

    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() const override { return m_PlayState == EPlayState_Playing; }
    bool IsPaused() const override { return m_PlayState == EPlayState_Paused; }
    bool IsStopped() const override { return m_PlayState == EPlayState_Stopped; }
    // Only the first owner is taken: the clock's time source follows it and
    // every track gets it.
    void SetOwner(CMwNod* owner) override;
    void CollectSkels(CFastBuffer<CMwNod*>& skels) override;
    bool MovesOwner() const override;
    // Runs a player read Playing or Paused again (after SetOwner).
    void Reinstall() override;
    virtual bool HasPitchinTrack() const;
    // Passes the two arguments on to every track's OnPlayerEvent.
    virtual void ForwardToTracks(void* a, void* b);

    // The track's index; a track already held answers its index, a new one
    // is bound (player, owner, physics), appended and counted. -1 for none.
    // A track added to a playing player runs from the next Play or Reinstall.
    s32 AddTrack(CMotionTrack* track);
    // Uninstalls, releases and removes the track at the index; the others
    // keep their order. Nothing out of range.
    void RemoveTrack(u32 index);
    // The clock and the fade move to the simulation step (or the frame), the
    // time source is chosen again and every track is told.
    void SetIsPhysics(bool physics);
    // Makes the clock this player's (counted, owner player, scheme, time
    // source), uninstalling and releasing the old one; a running player's
    // new clock is installed. None is refused (false).
    bool SetBaseCmd(CMotionCmdBase* clock);
    // Plays (unless playing) with the weight rising from 0 to 1 over ms.
    void PlayFadeIn(u32 ms);
    // The weight falls from 1 to 0 over ms, then the player stops; 0 stops now.
    void StopFadeOut(u32 ms);
    // One run of the fade command.
    void UpdateFade();
    // A once-clock reached its loop end: the stop command (made on first
    // use) stops the player in buffer 35 of this frame.
    void RequestStop();

    // Wraps a node into a new player for the owner: a bare track becomes a
    // player of that one track, its period the track's duration; skeleton
    // keys (through the skeleton track maker; none without it, the player
    // taking the keys' Id), translation-and-rotation keys and a light
    // function become such a player of a new skeleton, keyed-move or light
    // track; a scene path (as the installed scene access tells) a player of
    // a new path track, its period the path's length in seconds, and one
    // without an id is refused with a log line. Null for any other node. The
    // caller holds no reference on the player answered (count 0).
    static CMotionPlayer* CreateForObject(CMwNod* owner, CMwNod* nod);
    // Makes the track that plays skeleton keys (a module above this one
    // installs it at start-up); null by default.
    using SkelTrackMaker = CMotionTrack* (*)(CFuncKeysSkel* keys);
    static void SetSkelTrackMaker(SkelTrackMaker maker);
    static SkelTrackMaker GetSkelTrackMaker();

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    MwId* GetMwIdPtr() override { return &m_Id; }

    u32 GetTrackCount() const { return m_Tracks.GetCount(); }
    CMotionTrack* GetTrack(u32 index) const
    {
        return index < m_Tracks.GetCount() ? m_Tracks[index] : nullptr;
    }
    // The player's clock.
    CMotionCmdBase* GetBaseCmd() const { return m_BaseCmd; }
    CMwCmd* GetFadeCmd() const { return m_FadeCmd.Get(); }
    CMwCmd* GetStopCmd() const { return m_StopCmd.Get(); }
    u32 GetPlayState() const { return m_PlayState; }
    u32 GetSavePlayState() const { return m_SavePlayState; }
    void SetSavePlayState(u32 state) { m_SavePlayState = state; }
    bool IsPhysics() const { return m_IsPhysics != 0; }
    f32 GetWeight() const { return m_Weight; }
    // The share the mixer gives the player's poses (a running fade sets it
    // again at its next step).
    void SetWeight(f32 weight) { m_Weight = weight; }
    // The weight's address, for readers that follow it (the bone mixer).
    const f32* GetWeightAddress() const { return &m_Weight; }
    u32 GetKeptMark() const { return m_KeptMark; }
    void SetKeptMark(u32 mark) { m_KeptMark = mark; }

private:
    // A new player of the track for the owner (count 0), its period the
    // track's duration when it has one.
    static CMotionPlayer* CreateForTrack(CMwNod* owner, CMotionTrack* track);
    // The clock's scheme and time source for the owner and the physics flag.
    void BindClock(CMotionCmdBase* clock);
    const u32* ChooseTimeSource() const;
    u32 Now() const;
    void InstallTracks();
    void UninstallTracks();
    // Reads the chunks of the older forms and the current one.
    void ArchiveBody(CClassicArchive& ar, u32 chunkId);
    void ReadTracks(CClassicArchive& ar);
    // Releases every track, uninstalling it and clearing its player link.
    void ReleaseTracks();

    u32 m_KeptMark = 0;
    MwId m_Id;
    f32 m_Weight = 1.0f;
    u32 m_IsPhysics = 0;
    CMotionCmdBase* m_BaseCmd = nullptr; // counted (MwStoreRef): reflection reads it
    CMwNodRef<CMwCmdFastCall> m_FadeCmd;
    CMwNodRef<CMwCmdFastCall> m_StopCmd;
    u32 m_FadeDirection = 0; // 0 in, 1 out
    u32 m_FadeStart = 0;
    u32 m_FadeDuration = 0;
    u32 m_PlayState = EPlayState_Stopped;
    u32 m_SavePlayState = EPlayState_Stopped;
    CExactArray<CMotionTrack*> m_Tracks; // each counted (a CMwNodRef handed over): reflection reads them
};
