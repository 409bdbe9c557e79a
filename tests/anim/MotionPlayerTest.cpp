// Motion players on the scheduler: the play-state table, the clock's time
// source and scheme, fades, the once-player's deferred stop, the saved state
// through files, the members, shared tracks and the builder.
#include "anim/MotionPlayer.h"
#include "anim/FakeMotionSceneAccess.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPath.h"
#include "anim/MotionTrack.h"
#include "foundation/LogCapture.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using S = CMotionPlayer::EPlayState;

// A track whose command (buffer 18, as the function tracks) records the
// clock's value on each run; without a player it records nothing.
class CProbeTrack : public CMotionTrack
{
public:
    CProbeTrack() { AddFastCall(this, &CProbeTrack::Apply, 18); }
    // Each run appends one normed clock value, so TakeValues holds one entry per frame the command
    // ran. A track with no player gets null from GetBaseCmd, and that run is only counted, which
    // SharedTracksAndDestruction checks.
    void Apply()
    {
        if (CMotionCmdBase* clock = GetBaseCmd())
            m_Values.push_back(clock->GetNormedValue());
        else
            ++m_RunsWithoutPlayer;
    }
    // Writes seconds even when it returns false: a duration of zero or less reports none.
    // CreateForObject's test sets 2.5 and expects a period of 2500 ms.
    bool GetDuration(f32& seconds) override
    {
        seconds = m_Duration;
        return m_Duration > 0.f;
    }
    // Records the flag the player passes on, so the mobil test can see that SetIsPhysics reaches
    // every track.
    void SetPhysics(bool physics) override { m_Physics = physics; }

    // Cleared by TakeValues through std::exchange, so each check sees only the values since the
    // previous take.
    std::vector<f32> m_Values;
    u32 m_RunsWithoutPlayer = 0;
    f32 m_Duration = 0.f;
    bool m_Physics = false;
};

// Every test starts with a stopped player, owned by a plain node, holding one probe track. The
// fake scene access is installed for the fixture's whole life.
class MotionPlayer : public CSchedulerFixture
{
protected:
    MotionPlayer()
        : m_Scope(m_Access), m_Owner(new CMwNod), m_Player(new CMotionPlayer), m_Track(new CProbeTrack)
    {
        // The owner is set before the track is added. ConstructionAndTheFrameTimeSource expects
        // the track to report the player's owner all the same.
        m_Player->SetOwner(m_Owner.Get());
        m_Player->AddTrack(m_Track.Get());
    }

    // Frames of 100 ms for ms (a whole number of them): frames short
    // enough that the timed steps catch the game time up whole.
    void Frames(u32 ms)
    {
        // ms / 100 truncates, so Frames(150) runs a single frame and Frames(900) runs nine.
        // Callers pass multiples of 100.
        for (u32 i = 0; i < ms / 100; ++i)
            Frame(100);
    }
    // Dereferences without a check. The constructor test shows every new player already holds its
    // own clock, with a reference count of 1.
    CMotionCmdBase& Clock() const { return *m_Player->GetBaseCmd(); }
    CMwCmdBuffer* Buffer(u32 scheme) const { return m_Core->GetSchemeBuffer(scheme); }
    // The values the track applied since the last call.
    std::vector<f32> TakeValues() { return std::exchange(m_Track->m_Values, {}); }

    // Declared before m_Scope, so it is built first and outlives the scope that is initialised
    // from it.
    CFakeMotionSceneAccess m_Access;
    CFakeMotionSceneAccessScope m_Scope;
    CMwNodRef<CMwNod> m_Owner;
    // Destroyed before m_Owner, because members are destroyed in reverse order, so the player
    // never outlives its owner node.
    CMwNodRef<CMotionPlayer> m_Player;
    CMwNodRef<CProbeTrack> m_Track;
};
} // namespace

TEST_F(MotionPlayer, ConstructionAndTheFrameTimeSource)
{
    CMwNodRef<CMotionPlayer> fresh(new CMotionPlayer);
    EXPECT_TRUE(fresh->IsStopped());
    EXPECT_EQ(fresh->GetSavePlayState(), u32(S::EPlayState_Stopped));
    EXPECT_EQ(fresh->GetWeight(), 1.f);
    EXPECT_EQ(fresh->GetBaseCmd()->GetOwnerPlayer(), fresh.Get());
    // The player holds the only reference to its clock.
    EXPECT_EQ(fresh->GetBaseCmd()->GetRefCount(), 1u);
    // The clock and the fade command both start in scheme 16's buffer, whatever the owner.
    EXPECT_EQ(fresh->GetBaseCmd()->GetBuffer(), Buffer(16));
    EXPECT_EQ(fresh->GetFadeCmd()->GetBuffer(), Buffer(16));
    EXPECT_EQ(fresh->GetBaseCmd()->GetTimeSource(), nullptr) << "no owner, no time";
    // The stop command is made lazily. OncePlayerStopsAtTheEndOfTheFrame shows it appear when a
    // once loop first ends.
    EXPECT_EQ(fresh->GetStopCmd(), nullptr);

    // Not a mobil: the frame's game time; the first owner only.
    EXPECT_EQ(Clock().GetTimeSource(), m_Core->GetClock().GetTime());
    EXPECT_EQ(m_Track->GetOwner(), m_Owner.Get());
    CMwNodRef<CMwNod> other(new CMwNod);
    // A second SetOwner is ignored, by both the player and its track.
    m_Player->SetOwner(other.Get());
    EXPECT_EQ(m_Player->GetOwner(), m_Owner.Get());
    EXPECT_EQ(m_Track->GetOwner(), m_Owner.Get());
}

TEST_F(MotionPlayer, MobilOwnersRunOnTheirOwnTimeOrTheStep)
{
    CMwNodRef<CMwNod> mobil(new CMwNod);
    u32 mobilTime = 777;
    m_Access.AddMobil(mobil.Get(), &mobilTime);
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    CMwNodRef<CProbeTrack> track(new CProbeTrack);
    player->AddTrack(track.Get());
    player->SetOwner(mobil.Get());
    CMotionCmdBase* clock = player->GetBaseCmd();
    // A mobil owner supplies the clock's time as the very word registered with AddMobil.
    EXPECT_EQ(clock->GetTimeSource(), &mobilTime);

    player->Play();
    ASSERT_TRUE(Buffer(16)->Contains(clock));
    // Switching to physics while the clock runs moves the clock and the fade command from 16 to
    // 133 and swaps the time source to the step time.
    player->SetIsPhysics(true);
    EXPECT_TRUE(track->m_Physics);
    EXPECT_EQ(clock->GetTimeSource(), m_Core->GetClock().GetStepTime());
    EXPECT_EQ(clock->GetBuffer(), Buffer(133));
    EXPECT_TRUE(Buffer(133)->Contains(clock)) << "a running clock moves to the step";
    EXPECT_FALSE(Buffer(16)->Contains(clock));
    EXPECT_EQ(player->GetFadeCmd()->GetBuffer(), Buffer(133));

    // Switching back restores the mobil's own word and buffer 16, and clears the flag on the
    // track.
    player->SetIsPhysics(false);
    EXPECT_EQ(clock->GetTimeSource(), &mobilTime);
    EXPECT_TRUE(Buffer(16)->Contains(clock));
    EXPECT_FALSE(track->m_Physics);

    // With no access installed every owner counts as not a mobil.
    SetMotionSceneAccess(nullptr);
    CMwNodRef<CMotionPlayer> plain(new CMotionPlayer);
    // Physics is set before the owner. Because the access is gone, the mobil is not recognised and
    // the clock falls back to the frame's game time.
    plain->SetIsPhysics(true);
    plain->SetOwner(mobil.Get());
    EXPECT_EQ(plain->GetBaseCmd()->GetTimeSource(), m_Core->GetClock().GetTime());
    // Puts the fake back for the rest of the fixture's life.
    SetMotionSceneAccess(&m_Access);
}

TEST_F(MotionPlayer, PlayStateTable)
{
    // One row per start state and operation: the expected state, whether the clock is installed,
    // and whether the tracks are active.
    struct SCase
    {
        u32 m_From;
        void (CMotion::*m_Op)();
        u32 m_To;
        bool m_ClockRuns;
        bool m_TracksRun;
    };
    // Stop always leaves both clock and tracks off. Pause keeps the tracks active with the clock
    // not running, even when starting from Stopped.
    const SCase cases[] = {
        {S::EPlayState_Stopped, &CMotion::Play, S::EPlayState_Playing, true, true},
        {S::EPlayState_Stopped, &CMotion::Pause, S::EPlayState_Paused, false, true},
        {S::EPlayState_Stopped, &CMotion::Stop, S::EPlayState_Stopped, false, false},
        {S::EPlayState_Playing, &CMotion::Play, S::EPlayState_Playing, true, true},
        {S::EPlayState_Playing, &CMotion::Pause, S::EPlayState_Paused, false, true},
        {S::EPlayState_Playing, &CMotion::Stop, S::EPlayState_Stopped, false, false},
        {S::EPlayState_Paused, &CMotion::Play, S::EPlayState_Playing, true, true},
        {S::EPlayState_Paused, &CMotion::Pause, S::EPlayState_Paused, false, true},
        {S::EPlayState_Paused, &CMotion::Stop, S::EPlayState_Stopped, false, false},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
        CMwNodRef<CProbeTrack> track(new CProbeTrack);
        player->SetOwner(m_Owner.Get());
        player->AddTrack(track.Get());
        // Paused is reached through Play, a frame, then Pause, so the clock has moved off its
        // start before the operation.
        if (c.m_From != S::EPlayState_Stopped)
            player->Play();
        // 130 ms of running gives the clock a resume position and phase worth comparing.
        Frame(130);
        if (c.m_From == S::EPlayState_Paused)
            player->Pause();
        const u32 resume = player->GetBaseCmd()->GetResumePosition();
        const f32 phase = player->GetBaseCmd()->GetPhase();
        (player.Get()->*c.m_Op)();
        const std::string what = std::to_string(c.m_From) + " -> " + std::to_string(c.m_To);
        EXPECT_EQ(player->GetPlayState(), c.m_To) << what;
        EXPECT_EQ(player->GetBaseCmd()->IsInstalled(), c.m_ClockRuns) << what;
        EXPECT_EQ(track->IsActive(), c.m_TracksRun) << what;
        // Same-state rows must be no-ops. For example, Play on a playing player must not restart
        // its position or phase.
        if (c.m_From == c.m_To)
        {
            EXPECT_EQ(player->GetBaseCmd()->GetResumePosition(), resume) << what << ": nothing changes";
            EXPECT_EQ(player->GetBaseCmd()->GetPhase(), phase) << what;
        }
        // Each player is stopped before its last reference goes at the end of the iteration.
        player->Stop();
    }
}

TEST_F(MotionPlayer, PausedTracksApplyTheFrozenValueAndPlayResumes)
{
    m_Player->Play();
    Frame(200);
    // Drops the values of the first frame so only steady frames are compared.
    TakeValues();
    Frame(200);
    Frame(100);
    const std::vector<f32> played = TakeValues();
    ASSERT_EQ(played.size(), 2u);
    // A 100 ms frame moves the normed value by 0.1; the resume check below reuses this step.
    EXPECT_NEAR(played[1] - played[0], 0.1f, 1e-4f);
    m_Player->Pause();
    Frame(200);
    Frame(200);
    // While paused, every frame still applies the value of the last played frame: two frames give
    // two copies of played[1].
    EXPECT_EQ(TakeValues(), std::vector<f32>({played[1], played[1]}));
    m_Player->Play();
    Frame(100);
    const std::vector<f32> resumed = TakeValues();
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_NEAR(resumed[0], played[1] + 0.1f, 1e-4f) << "the pause took no time off the clock";

    // Pause from Stopped: the tracks show the clock's value, the clock stays.
    m_Player->Stop();
    // The phase is set while stopped. Pause then makes the tracks apply exactly 0.3 once per frame
    // without starting the clock.
    Clock().SetPhase(0.3f);
    m_Player->Pause();
    Frame(200);
    EXPECT_EQ(TakeValues(), std::vector<f32>({0.3f}));
}

// The clock stops its once-player in buffer 35 of the frame in which the
// loop ended, after the tracks used Wave(1.0).
TEST_F(MotionPlayer, OncePlayerStopsAtTheEndOfTheFrame)
{
    Clock().SetOnce(true);
    std::vector<bool> playingBeforeRender;
    // The probe sits in scheme 34 and records IsPlaying each frame. It sees true in the ending
    // frame because the stop runs later, in buffer 35.
    CMwNodRef<CTestCmd> probe(
        new CTestCmd("probe", [&](CTestCmd&) { playingBeforeRender.push_back(m_Player->IsPlaying()); }));
    probe->SetScheme(34);
    probe->Install();
    m_Player->Play();
    // 900 ms in nine frames keeps the once loop short of its end.
    Frames(900);
    EXPECT_TRUE(m_Player->IsPlaying());
    EXPECT_EQ(m_Player->GetStopCmd(), nullptr) << "made on first use";
    playingBeforeRender.clear();
    // 900 + 150 = 1050 ms carries the clock past the end, and the player stops within this frame.
    Frame(150);
    EXPECT_TRUE(m_Player->IsStopped());
    // The last applied value is the loop's end, exactly 1.
    EXPECT_EQ(TakeValues().back(), 1.f);
    EXPECT_EQ(playingBeforeRender, std::vector<bool>({true}));
    ASSERT_NE(m_Player->GetStopCmd(), nullptr);
    EXPECT_EQ(m_Player->GetStopCmd()->GetBuffer(), Buffer(35));
    // After the stop has run, its command is no longer installed, and the tracks are deactivated.
    EXPECT_FALSE(m_Player->GetStopCmd()->IsInstalled());
    EXPECT_FALSE(m_Track->IsActive());

    // Played again: the same stop command serves the next end.
    CMwCmd* stop = m_Player->GetStopCmd();
    m_Player->Play();
    // Eleven frames, 1100 ms, reach the end again, and the stop command is reused rather than made
    // anew.
    Frames(1100);
    EXPECT_TRUE(m_Player->IsStopped());
    EXPECT_EQ(m_Player->GetStopCmd(), stop);
    probe->Uninstall();
}

TEST_F(MotionPlayer, Fades)
{
    // In: from 0 to 1 over the duration, the command left installed.
    m_Player->PlayFadeIn(1000);
    EXPECT_TRUE(m_Player->IsPlaying());
    // A fade-in starts at weight 0 at the moment of the call.
    EXPECT_EQ(m_Player->GetWeight(), 0.f);
    Frame(100);
    Frame(150);
    // 100 + 150 = 250 ms of a 1000 ms fade gives 0.25, so the fade counts from the call and not
    // from a frame boundary.
    EXPECT_NEAR(m_Player->GetWeight(), 0.25f, 1e-6f);
    Frames(1000);
    // The weight clamps at 1, while the command stays installed.
    EXPECT_EQ(m_Player->GetWeight(), 1.f);
    EXPECT_TRUE(m_Player->GetFadeCmd()->IsInstalled());
    // The track reads the same weight through its player.
    EXPECT_EQ(m_Track->GetPlayerWeight(), 1.f);

    // Out over 500 ms: half way at 250, stopped at 500.
    m_Player->StopFadeOut(500);
    Frame(100);
    Frame(150);
    // 250 ms into a 500 ms fade-out: 1 - 250/500 = 0.5, and the player is still playing.
    EXPECT_NEAR(m_Player->GetWeight(), 0.5f, 1e-6f);
    EXPECT_TRUE(m_Player->IsPlaying());
    Frame(100);
    Frame(150);
    EXPECT_EQ(m_Player->GetWeight(), 0.f);
    // At 500 ms the weight reaches 0, the player stops, and the fade command is uninstalled.
    EXPECT_TRUE(m_Player->IsStopped());
    EXPECT_FALSE(m_Player->GetFadeCmd()->IsInstalled());

    // A fade of 0 acts at once.
    m_Player->PlayFadeIn(0);
    EXPECT_TRUE(m_Player->IsPlaying());
    EXPECT_EQ(m_Player->GetWeight(), 1.f);
    m_Player->StopFadeOut(0);
    EXPECT_TRUE(m_Player->IsStopped());
}

// A physics player's fade counts the simulation step's time.
TEST_F(MotionPlayer, PhysicsFadeStartsAtTheStepTime)
{
    CMwNodRef<CMwNod> mobil(new CMwNod);
    u32 mobilTime = 5;
    m_Access.AddMobil(mobil.Get(), &mobilTime);
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    // Physics is set before the owner, so the clock starts out on the step time.
    player->SetIsPhysics(true);
    player->SetOwner(mobil.Get());
    player->Play();
    player->StopFadeOut(1000);
    // Ten frames of 50 ms make 500 ms of a 1000 ms fade, hence a weight near 0.5 within 0.06 of
    // it.
    for (int i = 0; i < 10; ++i)
        Frame(50);
    EXPECT_NEAR(player->GetWeight(), 0.5f, 0.06f) << "the step time, not the mobil's frozen word";
    EXPECT_TRUE(player->IsPlaying());
    // Stopped explicitly, since the fade has not finished.
    player->Stop();
}

TEST_F(MotionPlayer, SavedStatesThroughFiles)
{
    struct SCase
    {
        u32 m_Saved;
        bool m_Pause; // the state it is written in: paused, else playing
        u32 m_Read;
    };
    // Current writes the live state (Playing or Paused). An explicit state is read back as written
    // whatever the live state, so a paused player saved as Playing reads as Playing.
    const SCase cases[] = {
        {S::EPlayState_Paused, false, S::EPlayState_Paused},
        {S::EPlayState_Stopped, false, S::EPlayState_Stopped},
        {S::EPlayState_Current, false, S::EPlayState_Playing},
        {S::EPlayState_Current, true, S::EPlayState_Paused},
        {S::EPlayState_Playing, true, S::EPlayState_Playing},
    };
    CFuncRoundTrip trip;
    // Each case goes through both the binary form and the text form.
    for (bool text : {false, true})
        for (const SCase& c : cases)
        {
            CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
            CMwNodRef<CMotionTrack> track(new CMotionTrack);
            player->AddTrack(track.Get());
            player->SetIdName("Sway");
            player->GetBaseCmd()->SetPeriod(640);
            player->GetBaseCmd()->SetWaveType(CMotionCmdBase::EWave_Triangle);
            player->SetSavePlayState(c.m_Saved);
            player->Play();
            if (c.m_Pause)
                player->Pause();
            // Copy writes the player and reads it back as a new node; a null result fails the
            // case.
            CMwNodRef<CMotionPlayer> copy = trip.Copy(player.Get(), text);
            ASSERT_TRUE(copy) << text;
            EXPECT_EQ(copy->GetPlayState(), c.m_Read) << c.m_Saved << " " << text;
            EXPECT_EQ(copy->GetSavePlayState(), c.m_Saved);
            EXPECT_EQ(copy->GetMwIdPtr()->GetName().GetText(), std::string("Sway"));
            EXPECT_EQ(copy->GetBaseCmd()->GetPeriod(), 640u) << "the clock's body inline";
            EXPECT_EQ(copy->GetBaseCmd()->GetWaveType(), u32(CMotionCmdBase::EWave_Triangle));
            // Reading relinks the clock and the track to the copy itself.
            EXPECT_EQ(copy->GetBaseCmd()->GetOwnerPlayer(), copy.Get());
            ASSERT_EQ(copy->GetTrackCount(), 1u);
            EXPECT_EQ(copy->GetTrack(0)->GetPlayer(), copy.Get());

            // Read, it runs once its owner reinstalls it.
            EXPECT_FALSE(copy->GetBaseCmd()->IsInstalled());
            copy->SetOwner(m_Owner.Get());
            // Reinstall installs the clock only for Playing, and activates the tracks for any
            // state but Stopped.
            copy->Reinstall();
            EXPECT_EQ(copy->GetBaseCmd()->IsInstalled(), c.m_Read == S::EPlayState_Playing);
            EXPECT_EQ(copy->GetTrack(0)->IsActive(), c.m_Read != S::EPlayState_Stopped);
            copy->Stop();
            // Both the copy and the original are stopped before their references drop.
            player->Stop();
        }
}

TEST_F(MotionPlayer, FilesWithBadCountsOrReferences)
{
    // A track count the bytes cannot hold fails before anything is made.
    CMemoryArchive out;
    u32 chunk = CMotionPlayer::ClassId + 3;
    out.Get().WriteNat32(&chunk);
    // The stream is built by hand in the player's order: chunk id, inline clock body, saved state,
    // id, then track count.
    CMwNodRef<CMotionCmdBase> clock(new CMotionCmdBase);
    clock->Archive(out.Get());
    u32 state = S::EPlayState_Stopped;
    out.Get().WriteNat32(&state);
    MwId id;
    id.Archive(out.Get());
    // A count of 0x40000000 is far more than the few bytes after it could hold.
    u32 count = 0x40000000u;
    out.Get().WriteNat32(&count);
    CMemoryArchive in(out.Bytes());
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    // The reader throws, and the player is left with no tracks at all.
    EXPECT_THROW(player->Archive(in.Get()), CClassicBufferException);
    EXPECT_EQ(player->GetTrackCount(), 0u);

    // A track reference of another class fails the load.
    CFuncRoundTrip trip;
    CMwNodRef<CMotionPlayer> saved(new CMotionPlayer);
    CMwNodRef<CMotionTrack> track(new CMotionTrack);
    saved->AddTrack(track.Get());
    std::vector<u8> bytes = trip.Save(saved.Get(), false);
    // Exactly one track class id is rewritten to the clock's class, so the reference names the
    // wrong kind.
    ASSERT_EQ(ReplaceClassId(bytes, CMotionTrack::ClassId, CMotionCmdBase::ClassId), 1u);
    // Load reports failure instead of accepting a clock where a track belongs.
    EXPECT_FALSE(trip.Load(bytes));
}

TEST_F(MotionPlayer, Members)
{
    // Ten members, with IsPhysics at index 9.
    ASSERT_EQ(m_Player->GetMemberCount(), 10u);
    EXPECT_EQ(m_Player->GetMemberId(9), CMotionPlayer::MemberIsPhysics);
    CMwMemberPath path;
    CMwValueHolder out;
    path.SetFromMemberIds({CMotionPlayer::MemberPlay});
    // Play as a member acts without a value, so a null pointer is passed.
    ASSERT_EQ(m_Player->ParamSet(&path, nullptr), MwParam_Ok);
    EXPECT_TRUE(m_Player->IsPlaying());
    path.SetFromMemberIds({CMotionPlayer::MemberIsPlaying});
    ASSERT_EQ(m_Player->ParamGet(&path, &out), MwParam_Ok);
    EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 1u);
    Frame(200);
    path.SetFromMemberIds({CMotionPlayer::MemberBaseValue});
    ASSERT_EQ(m_Player->ParamGet(&path, &out), MwParam_Ok);
    // BaseValue reads the clock's current value after 200 ms of play.
    EXPECT_EQ(*static_cast<const f32*>(out.m_Value), Clock().GetValue());
    const f32 ignored = 9.f;
    path.SetFromMemberIds({CMotionPlayer::MemberBaseValue});
    EXPECT_EQ(m_Player->ParamSet(&path, &ignored), MwParam_Ok);

    // Base takes only a clock, and makes it this player's as the constructor
    // does; the old one is uninstalled and released.
    CMwNodRef<CMotionCmdBase> old(&Clock());
    CMwNodRef<CMotionCmdBase> clock(new CMotionCmdBase);
    CMwNodRef<CMwNod> foreign(new CMwNod);
    path.SetFromMemberIds({CMotionPlayer::MemberBase});
    // A node that is not a clock, and null, are both refused with NotFound, leaving the old clock
    // in place.
    EXPECT_EQ(m_Player->ParamSet(&path, foreign.Get()), MwParam_NotFound);
    path.SetFromMemberIds({CMotionPlayer::MemberBase});
    EXPECT_EQ(m_Player->ParamSet(&path, nullptr), MwParam_NotFound);
    EXPECT_EQ(m_Player->GetBaseCmd(), old.Get());
    path.SetFromMemberIds({CMotionPlayer::MemberBase});
    ASSERT_EQ(m_Player->ParamSet(&path, clock.Get()), MwParam_Ok);
    EXPECT_EQ(m_Player->GetBaseCmd(), clock.Get());
    // The new clock gets what the constructor gives its own: this player as owner, the frame's
    // game time, buffer 16, and installation because the player is playing.
    EXPECT_EQ(clock->GetOwnerPlayer(), m_Player.Get());
    EXPECT_EQ(clock->GetTimeSource(), m_Core->GetClock().GetTime());
    EXPECT_EQ(clock->GetBuffer(), Buffer(16));
    EXPECT_TRUE(clock->IsInstalled()) << "the player plays";
    EXPECT_FALSE(old->IsInstalled());
    EXPECT_EQ(old->GetOwnerPlayer(), nullptr);
    Frame(10); // the buffer lets go of it
    // Only the reference held by old remains.
    EXPECT_EQ(old->GetRefCount(), 1u);
    // A two-id path is passed on into the clock's own member.
    path.SetFromMemberIds({CMotionPlayer::MemberBase, CMotionCmdBase::MemberIsOnce});
    const u32 once = 1;
    ASSERT_EQ(m_Player->ParamSet(&path, &once), MwParam_Ok);
    EXPECT_TRUE(clock->IsOnce()) << "a longer path goes on in the clock";

    path.SetFromMemberIds({CMotionPlayer::MemberIsPhysics});
    ASSERT_EQ(m_Player->ParamSet(&path, &once), MwParam_Ok);
    // The clock moves to 133 even though this owner was never registered as a mobil.
    EXPECT_EQ(clock->GetBuffer(), Buffer(133));

    // Removing a track by index: beyond the count nothing.
    path.SetFromMemberIds({CMotionPlayer::MemberTracks});
    const u32 beyond = 1;
    // One track means index 1 is out of range, and nothing is removed.
    EXPECT_EQ(m_Player->ParamSub(&path, &beyond), MwParam_NullOrRange);
    EXPECT_EQ(m_Player->GetTrackCount(), 1u);
    const u32 first = 0;
    path.SetFromMemberIds({CMotionPlayer::MemberTracks});
    ASSERT_EQ(m_Player->ParamSub(&path, &first), MwParam_Ok);
    EXPECT_EQ(m_Player->GetTrackCount(), 0u);
    EXPECT_FALSE(m_Track->IsActive());
    EXPECT_EQ(m_Track->GetPlayer(), nullptr);
    // Removal deactivates the track, clears its player link, and releases the player's reference.
    EXPECT_EQ(m_Track->GetRefCount(), 1u);
}

// A track shared by two players keeps the one that added it last; the
// destruction of a player uninstalls its tracks and clears the links that
// name it, and a track without a player does nothing when run.
TEST_F(MotionPlayer, SharedTracksAndDestruction)
{
    CMwNodRef<CMotionPlayer> second(new CMotionPlayer);
    second->SetOwner(m_Owner.Get());
    m_Player->Play();
    // The second player adds the track while the first one is playing.
    second->AddTrack(m_Track.Get());
    EXPECT_EQ(m_Track->GetPlayer(), second.Get());
    // Destroying the first player uninstalls the track while leaving the second player's link in
    // place.
    m_Player.Reset();
    EXPECT_EQ(m_Track->GetPlayer(), second.Get()) << "the first player's end leaves the link alone";
    EXPECT_FALSE(m_Track->IsActive());

    // Playing the second player reactivates the shared track.
    second->Play();
    EXPECT_TRUE(m_Track->IsActive());
    CMwNodRef<CMotionPlayer> third(new CMotionPlayer);
    third->AddTrack(m_Track.Get());
    // The third player was the track's last adder, so its destruction clears the link and
    // deactivates the track.
    third.Reset();
    EXPECT_EQ(m_Track->GetPlayer(), nullptr);
    EXPECT_FALSE(m_Track->IsActive());
    m_Track->InstallAll();
    // Run by hand without a player for one frame, the track counts one run, sees no clock, and
    // reads a weight of 0.
    Frame(100);
    EXPECT_EQ(m_Track->m_RunsWithoutPlayer, 1u);
    EXPECT_EQ(m_Track->GetBaseCmd(), nullptr);
    EXPECT_EQ(m_Track->GetPlayerWeight(), 0.f);
    m_Track->UninstallAll();
    second.Reset();
    // After the second player goes, only m_Track holds the track.
    EXPECT_EQ(m_Track->GetRefCount(), 1u);
}

TEST_F(MotionPlayer, CreateForObject)
{
    // A bare track: a new player (no reference held) of that track, its
    // period the track's duration.
    CMwNodRef<CProbeTrack> track(new CProbeTrack);
    track->m_Duration = 2.5f;
    // Returns a raw pointer with a reference count of 0, which held adopts.
    CMotionPlayer* made = CMotionPlayer::CreateForObject(m_Owner.Get(), track.Get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRefCount(), 0u);
    CMwNodRef<CMotionPlayer> held(made);
    EXPECT_EQ(held->GetTrack(0), track.Get());
    EXPECT_EQ(held->GetOwner(), m_Owner.Get());
    EXPECT_EQ(track->GetOwner(), m_Owner.Get());
    // The period is the track's 2.5 s duration in milliseconds: 2500.
    EXPECT_EQ(held->GetBaseCmd()->GetPeriod(), 2500u);
    EXPECT_EQ(held->GetBaseCmd()->GetTimeSource(), m_Core->GetClock().GetTime());

    // A path: refused without an id (with the log line); with one, a player
    // of a path track on it, one length unit per second.
    CMwNodRef<CMotionPlayer> idHolder(new CMotionPlayer); // a node with an id field
    // Registers idHolder as a path of length 12.
    m_Access.AddPath(idHolder.Get(), 12.f);
    {
        CLogCapture log;
        EXPECT_EQ(CMotionPlayer::CreateForObject(m_Owner.Get(), idHolder.Get()), nullptr);
        // Without an id, one log line is written and null returned.
        EXPECT_EQ(log.Text(), "This path has no Id. It cannot be used for the motion.\r\n");
    }
    idHolder->SetIdName("Route");
    {
        CLogCapture log;
        CMwNodRef<CMotionPlayer> onPath(CMotionPlayer::CreateForObject(m_Owner.Get(), idHolder.Get()));
        ASSERT_TRUE(onPath);
        EXPECT_EQ(log.Text(), "");
        ASSERT_EQ(onPath->GetTrackCount(), 1u);
        ASSERT_TRUE(onPath->GetTrack(0)->IsKindOf(CMotionPath::ClassId));
        EXPECT_EQ(static_cast<CMotionPath*>(onPath->GetTrack(0))->GetPath(), idHolder.Get());
        // A length of 12 at one unit per second gives a period of 12000 ms.
        EXPECT_EQ(onPath->GetBaseCmd()->GetPeriod(), 12000u);
    }
    // A node that is neither a track nor a known path gives null, as does null itself.
    EXPECT_EQ(CMotionPlayer::CreateForObject(m_Owner.Get(), m_Owner.Get()), nullptr);
    EXPECT_EQ(CMotionPlayer::CreateForObject(m_Owner.Get(), nullptr), nullptr);
}

namespace
{
// A track that answers the forwarded questions as it is told.
class CAnsweringTrack : public CMotionTrack
{
public:
    CAnsweringTrack(bool moves, bool pitchin, CMwNod* skel) : m_Moves(moves), m_Pitchin(pitchin), m_Skel(skel)
    {
    }
    // Adds a skeleton only when one was given.
    void CollectSkel(CFastBuffer<CMwNod*>& skels) override
    {
        if (m_Skel)
            skels.Add(m_Skel);
    }
    bool MovesOwner() const override { return m_Moves; }
    bool IsPitchinTrack() const override { return m_Pitchin; }
    // Records each forwarded pair in order.
    void OnPlayerEvent(void* a, void* b) override { m_Events.push_back({a, b}); }

    bool m_Moves;
    bool m_Pitchin;
    CMwNod* m_Skel;
    std::vector<std::pair<void*, void*>> m_Events;
};
} // namespace

TEST_F(MotionPlayer, ForwardingToTracks)
{
    CMwNodRef<CMwNod> skel(new CMwNod);
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    // With no tracks, MovesOwner is false.
    EXPECT_FALSE(player->MovesOwner()) << "no track moves it";
    CMwNodRef<CAnsweringTrack> still(new CAnsweringTrack(false, false, skel.Get()));
    CMwNodRef<CAnsweringTrack> pitching(new CAnsweringTrack(true, true, nullptr));
    player->AddTrack(still.Get());
    EXPECT_FALSE(player->MovesOwner());
    EXPECT_FALSE(player->HasPitchinTrack());
    // One track that answers true is enough to make both answers true.
    player->AddTrack(pitching.Get());
    EXPECT_TRUE(player->MovesOwner());
    EXPECT_TRUE(player->HasPitchinTrack());
    CFastBuffer<CMwNod*> skels;
    player->CollectSkels(skels);
    // Only the first track contributes a skeleton, so the count is 1.
    ASSERT_EQ(skels.GetCount(), 1u);
    EXPECT_EQ(skels[0], skel.Get());
    int a = 0, b = 0;
    // Every track receives the same pair of pointers, unchanged.
    player->ForwardToTracks(&a, &b);
    using Event = std::pair<void*, void*>;
    EXPECT_EQ(still->m_Events, std::vector<Event>({{&a, &b}}));
    EXPECT_EQ(pitching->m_Events, std::vector<Event>({{&a, &b}}));
    // Neither track asks for a camera render, so the player does not either.
    EXPECT_FALSE(player->WantsCameraRender());
}
