/*
 * Runs a list of tracks on one clock, m_BaseCmd, for one owner, with play states, fades and a
 * deferred stop. Play installs the clock and every track, Pause takes only the clock out so the
 * tracks stay installed while the clock does not run, and Stop uninstalls everything. The clock's
 * time source follows the owner: a mobil's own time, or the command core's step time or plain
 * time. The player holds each track by one count in m_Tracks and gives it the owner, itself and
 * the physics flag. The file also builds a player for a single object and reads and writes several
 * chunk layouts.
 */
#include "anim/MotionPlayer.h"

#include "anim/FuncKeysArchive.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncKeysTransQuat.h"
#include "anim/FuncLight.h"
#include "anim/MotionLight.h"
#include "anim/MotionPath.h"
#include "anim/MotionSceneAccess.h"
#include "anim/MotionTrack.h"
#include "anim/MotionTrackMobilMove.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/time/MwGameClock.h"

#include <algorithm>

MW_REGISTER_CLASS(CMotionPlayer, CMotion)

namespace
{
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
constexpr u32 ReadComputed = MwAccess_Read | MwAccess_VirtualGet;
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 SetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 ListAccess =
    MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub;

const char* const s_PlayStateNames[] = {"Playing", "Paused", "Stopped", "Current"};

// Set through SetSkelTrackMaker; while null, CreateForObject makes no player for skeleton keys.
CMotionPlayer::SkelTrackMaker g_SkelTrackMaker = nullptr;

// A play state from a file: an unknown value stops the player.
u32 ReadPlayState(CClassicArchive& ar, u32 highest)
{
    u32 state = CMotionPlayer::EPlayState_Stopped;
    ar.ReadNat32(&state);
    // The caller passes the largest value it accepts: Current for the saved state, Stopped for the
    // play state itself.
    return state <= highest ? state : u32{CMotionPlayer::EPlayState_Stopped};
}
} // namespace

struct CMotionPlayer::SMwMembers
{
    using C = CMotionPlayer;
    static inline CMwMemberInfoAction Play =
        MwMemberAction(MemberPlay, "Play", MW_ACTION(C, Play), "Play", MwAccess_Write);
    static inline CMwMemberInfoAction Pause =
        MwMemberAction(MemberPause, "Pause", MW_ACTION(C, Pause), "Pause", MwAccess_Write);
    static inline CMwMemberInfoAction Stop =
        MwMemberAction(MemberStop, "Stop", MW_ACTION(C, Stop), "Stop", MwAccess_Write);
    static inline CMwMemberInfo IsPlaying =
        MwMemberValue(EMwType_Bool, MemberIsPlaying, "IsPlaying", MW_NO_FIELD, "IsPlaying", ReadComputed);
    static inline CMwMemberInfoClass Base =
        MwMemberClass(MemberBase, "Base", MW_FIELD(C, m_BaseCmd), "Base", SetByNod, MwToolFlags_Default,
                      &CMotionCmdBase::s_MwClassInfo);
    static inline CMwMemberInfo BaseValue =
        MwMemberValue(EMwType_Real, MemberBaseValue, "BaseValue", MW_NO_FIELD, "BaseValue", ByNod);
    static inline CMwMemberInfoEnum SavePlayState =
        MwMemberEnum(MemberSavePlayState, "SavePlayState", MW_FIELD(C, m_SavePlayState), "SavedPlayState",
                     Plain, MwToolFlags_Default, "", s_PlayStateNames);
    static inline CMwMemberInfoContainer Tracks = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), MemberTracks, "Tracks", MW_FIELD(C, m_Tracks),
        "Tracks", ListAccess, MwToolFlags_Default, MwAccess_Read, "Track", &CMotionTrack::s_MwClassInfo);
    // IsPhysics goes through VirtualSet, so a change also moves the clock, the fade and the tracks
    // to the matching buffer.
    static inline CMwMemberInfo IsPhysics = MwMemberValue(EMwType_Bool, MemberIsPhysics, "IsPhysics",
                                                          MW_FIELD(C, m_IsPhysics), "IsPhysics", SetByNod);
    static inline CMwMemberInfo* const Table[] = {&Play,      &Pause,         &Stop,   &IsPlaying, &Base,
                                                  &BaseValue, &SavePlayState, &Tracks, &IsPhysics};
};
MW_REGISTER_MEMBERS(CMotionPlayer, CMotionPlayer::SMwMembers::Table)

CMotionPlayer::CMotionPlayer() : m_FadeCmd(new CMwCmdFastCall(this, &CMotionPlayer::UpdateFade))
{
    // The player starts with its own counted clock, which knows its player.
    MwStoreRef(m_BaseCmd, new CMotionCmdBase);
    m_BaseCmd->SetOwnerPlayer(this);
    // Places the clock and the fade command in the frame scheme from the start.
    SetIsPhysics(false);
}

CMotionPlayer::~CMotionPlayer()
{
    // Tracks go first: each is uninstalled and loses its player before the clock is released.
    ReleaseTracks();
    // The owner may be going: the clock reads its time no more.
    m_BaseCmd->SetTimeSource(nullptr);
    m_BaseCmd->Uninstall();
    // A clock that another player has taken meanwhile keeps that player.
    if (m_BaseCmd->GetOwnerPlayer() == this)
        m_BaseCmd->SetOwnerPlayer(nullptr);
    MwStoreRef(m_BaseCmd, nullptr);
    m_FadeCmd->Uninstall();
    m_FadeCmd.Reset();
    if (m_StopCmd)
    {
        m_StopCmd->Uninstall();
        m_StopCmd.Reset();
    }
}

void CMotionPlayer::ReleaseTracks()
{
    CExactArray<CMotionTrack*> tracks;
    // m_Tracks is swapped out first, so the player's array is already empty while the tracks are
    // uninstalled and released.
    std::swap(tracks, m_Tracks);
    for (CMotionTrack* track : tracks)
    {
        // Adopt takes over the count that the array held; the track is released at the end of each
        // iteration.
        CMwNodRef<CMotionTrack> held = CMwNodRef<CMotionTrack>::Adopt(track);
        held->UninstallAll();
        if (held->GetPlayer() == this)
            held->SetPlayer(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Play states

void CMotionPlayer::InstallTracks()
{
    for (u32 i = 0; i < m_Tracks.GetCount(); ++i)
        m_Tracks[i]->InstallAll();
}

void CMotionPlayer::UninstallTracks()
{
    for (u32 i = 0; i < m_Tracks.GetCount(); ++i)
        m_Tracks[i]->UninstallAll();
}

void CMotionPlayer::Play()
{
    // Already playing: the loop count is not reset.
    if (m_PlayState == EPlayState_Playing)
        return;
    m_BaseCmd->Install();
    // The loop count starts at zero, so a trigger track's first run sees no loop end.
    m_BaseCmd->SetLoopCount(0);
    InstallTracks();
    m_PlayState = EPlayState_Playing;
}

void CMotionPlayer::Pause()
{
    if (m_PlayState == EPlayState_Paused)
        return;
    // From Playing only the clock leaves; from Stopped the tracks are installed without the clock.
    if (m_PlayState == EPlayState_Playing)
        m_BaseCmd->Uninstall();
    else
        InstallTracks();
    m_PlayState = EPlayState_Paused;
}

void CMotionPlayer::Stop()
{
    if (m_PlayState == EPlayState_Stopped)
        return;
    if (m_PlayState == EPlayState_Playing)
        m_BaseCmd->Uninstall();
    // A running fade ends with the stop.
    m_FadeCmd->Uninstall();
    UninstallTracks();
    m_PlayState = EPlayState_Stopped;
    if (m_StopCmd)
        m_StopCmd->Uninstall();
}

void CMotionPlayer::Reinstall()
{
    // Puts back what the current state has installed: the clock only when playing, the tracks when
    // playing or paused, nothing when stopped.
    if (m_PlayState == EPlayState_Playing)
        m_BaseCmd->Install();
    if (m_PlayState == EPlayState_Playing || m_PlayState == EPlayState_Paused)
        InstallTracks();
}

void CMotionPlayer::RequestStop()
{
    if (!m_StopCmd)
    {
        // Made once in StopScheme and reused; it calls Stop through CMotion, so the stop happens
        // when that buffer runs, not in the caller.
        m_StopCmd = new CMwCmdFastCall(static_cast<CMotion*>(this), &CMotion::Stop);
        m_StopCmd->SetScheme(StopScheme);
    }
    m_StopCmd->Install();
}

// ---------------------------------------------------------------------------
// Owner, clock and time source

const u32* CMotionPlayer::ChooseTimeSource() const
{
    // No owner or no command core gives no source. A mobil outside physics reads its own time, a
    // mobil in physics the core clock's step time, and any other owner the core clock's plain
    // time.
    if (!m_Owner)
        return nullptr;
    CMotionSceneAccess* access = GetMotionSceneAccess();
    const bool mobil = access && access->IsMobil(m_Owner);
    if (mobil && !m_IsPhysics)
        return access->GetMobilTime(m_Owner);
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core)
        return nullptr;
    return mobil ? core->GetClock().GetStepTime() : core->GetClock().GetTime();
}

u32 CMotionPlayer::Now() const
{
    const u32* time = m_BaseCmd->GetTimeSource();
    // With no source the time reads as 0.
    return time ? *time : 0u;
}

void CMotionPlayer::BindClock(CMotionCmdBase* clock)
{
    clock->SetOwnerPlayer(this);
    // Out of its buffer at once (its place kept), into the new one.
    const bool installed = clock->IsInstalled();
    clock->Uninstall();
    // False leaves the clock uninstalled here; it goes back below only if it was installed before.
    clock->ChangeScheme(m_IsPhysics ? PhysicsScheme : FrameScheme, false);
    // Without an owner the clock keeps its current source.
    if (m_Owner)
        clock->SetTimeSource(ChooseTimeSource());
    if (installed)
        clock->Install();
}

void CMotionPlayer::SetOwner(CMwNod* owner)
{
    // Only a player without an owner takes one; a later call changes nothing.
    if (m_Owner)
        return;
    m_Owner = owner;
    if (m_Owner)
        m_BaseCmd->SetTimeSource(ChooseTimeSource());
    // Every track is given the same owner, null included.
    for (u32 i = 0; i < m_Tracks.GetCount(); ++i)
        m_Tracks[i]->SetOwner(owner);
}

void CMotionPlayer::SetIsPhysics(bool physics)
{
    m_IsPhysics = physics ? 1u : 0u;
    BindClock(m_BaseCmd);
    // The fade command keeps its installed state across the move.
    m_FadeCmd->ChangeScheme(physics ? PhysicsScheme : FrameScheme, m_FadeCmd->IsInstalled());
    for (u32 i = 0; i < m_Tracks.GetCount(); ++i)
        m_Tracks[i]->SetPhysics(physics);
}

bool CMotionPlayer::SetBaseCmd(CMotionCmdBase* clock)
{
    if (!clock)
        return false;
    // The same clock again changes nothing.
    if (clock == m_BaseCmd)
        return true;
    // The old clock is held until return, so it outlives its release from m_BaseCmd.
    CMwNodRef<CMotionCmdBase> old(m_BaseCmd);
    old->Uninstall();
    old->SetTimeSource(nullptr);
    if (old->GetOwnerPlayer() == this)
        old->SetOwnerPlayer(nullptr);
    MwStoreRef(m_BaseCmd, clock);
    BindClock(clock);
    // BindClock reinstalls only a clock that was installed; a playing player installs the new
    // clock in any case.
    if (m_PlayState == EPlayState_Playing)
        clock->Install();
    return true;
}

// ---------------------------------------------------------------------------
// Fades

void CMotionPlayer::PlayFadeIn(u32 ms)
{
    if (m_PlayState != EPlayState_Playing)
        Play();
    if (ms == 0)
    {
        // Acts at once.
        m_FadeCmd->Uninstall();
        m_Weight = 1.0f;
        return;
    }
    // The weight rises from 0 to 1 over ms from the current clock time; UpdateFade computes it
    // each run.
    m_FadeCmd->Install();
    m_FadeDuration = ms;
    m_FadeStart = Now();
    m_FadeDirection = 0;
    m_Weight = 0.0f;
}

void CMotionPlayer::StopFadeOut(u32 ms)
{
    if (ms == 0)
    {
        // Zero stops at once, without a fade.
        Stop();
        return;
    }
    m_FadeCmd->Install();
    m_FadeDuration = ms;
    m_FadeStart = Now();
    m_FadeDirection = 1;
    m_Weight = 1.0f;
}

void CMotionPlayer::UpdateFade()
{
    const u32* time = m_BaseCmd->GetTimeSource();
    // No time source, or no fade ever started, leaves the weight as it is.
    if (!time || m_FadeDuration == 0)
        return;
    const u64 start = m_FadeStart;
    const u64 end = start + m_FadeDuration;
    // Clamping keeps the time inside the fade, and u64 keeps start plus duration from wrapping.
    // Start 1000, 400 ms, time 1100: a fade in gives 0.25 and a fade out 0.75; a time of 1500
    // gives end, so 1 in or 0 out.
    const u64 now = std::clamp<u64>(*time, start, end);
    const f32 duration = static_cast<f32>(m_FadeDuration);
    if (m_FadeDirection == 0)
    {
        m_Weight = static_cast<f32>(now - start) / duration;
        return;
    }
    m_Weight = static_cast<f32>(end - now) / duration;
    // A fade out stops the player on reaching its end, and Stop uninstalls the fade command.
    if (now == end)
        Stop();
}

// ---------------------------------------------------------------------------
// Tracks

s32 CMotionPlayer::AddTrack(CMotionTrack* track)
{
    if (!track)
        return -1;
    // A track already in the list is not added twice; its index is answered.
    for (u32 i = 0; i < m_Tracks.GetCount(); ++i)
        if (m_Tracks[i] == track)
            return static_cast<s32>(i);
    // The track gets its player, owner and physics flag before it is stored; it is not installed
    // here, even while the player is playing.
    track->SetPlayer(this);
    track->SetOwner(m_Owner);
    track->SetPhysics(m_IsPhysics != 0);
    const u32 index = m_Tracks.GetCount();
    m_Tracks.SetCount(index + 1);
    // The array holds one count per track, taken here and given back through Adopt in RemoveTrack
    // and ReleaseTracks.
    m_Tracks[index] = CMwNodRef<CMotionTrack>(track).Detach();
    return static_cast<s32>(index);
}

void CMotionPlayer::RemoveTrack(u32 index)
{
    if (index >= m_Tracks.GetCount())
        return;
    CMwNodRef<CMotionTrack> track = CMwNodRef<CMotionTrack>::Adopt(m_Tracks[index]);
    // The entry leaves the list before the track is uninstalled and its count is dropped.
    m_Tracks[index] = nullptr;
    m_Tracks.RemoveRange(index, 1);
    track->UninstallAll();
    if (track->GetPlayer() == this)
        track->SetPlayer(nullptr);
}

void CMotionPlayer::CollectSkels(CFastBuffer<CMwNod*>& skels)
{
    for (u32 i = 0; i < m_Tracks.GetCount(); ++i)
        m_Tracks[i]->CollectSkel(skels);
}

bool CMotionPlayer::MovesOwner() const
{
    for (u32 i = 0; i < m_Tracks.GetCount(); ++i)
        if (m_Tracks[i]->MovesOwner())
            return true;
    return false;
}

bool CMotionPlayer::HasPitchinTrack() const
{
    for (u32 i = 0; i < m_Tracks.GetCount(); ++i)
        if (m_Tracks[i]->IsPitchinTrack())
            return true;
    return false;
}

void CMotionPlayer::ForwardToTracks(void* a, void* b)
{
    for (u32 i = 0; i < m_Tracks.GetCount(); ++i)
        m_Tracks[i]->OnPlayerEvent(a, b);
}

// ---------------------------------------------------------------------------
// The builder

void CMotionPlayer::SetSkelTrackMaker(SkelTrackMaker maker)
{
    g_SkelTrackMaker = maker;
}

CMotionPlayer::SkelTrackMaker CMotionPlayer::GetSkelTrackMaker()
{
    return g_SkelTrackMaker;
}

CMotionPlayer* CMotionPlayer::CreateForTrack(CMwNod* owner, CMotionTrack* track)
{
    // Answered at count 0: nothing here takes a reference on the player.
    auto* player = new CMotionPlayer;
    player->SetOwner(owner);
    f32 seconds = 0.0f;
    // The clock's period comes from the track's duration in ms, clamped: 2.5 s gives 2500. A track
    // without duration leaves the clock's period unchanged.
    if (track->GetDuration(seconds))
        player->GetBaseCmd()->SetPeriod(MwClampTimeMs(static_cast<f64>(seconds) * 1000.0));
    player->AddTrack(track);
    return player;
}

CMotionPlayer* CMotionPlayer::CreateForObject(CMwNod* owner, CMwNod* nod)
{
    if (!nod)
        return nullptr;
    if (nod->IsKindOf(CMotionTrack::ClassId))
        return CreateForTrack(owner, static_cast<CMotionTrack*>(nod));
    // The track made here is held until the player holds it.
    CMwNodRef<CMotionTrack> made;
    if (nod->IsKindOf(CFuncKeysSkel::ClassId))
    {
        // The skeleton track lives above this module: made through the hook.
        made = g_SkelTrackMaker ? g_SkelTrackMaker(static_cast<CFuncKeysSkel*>(nod)) : nullptr;
        if (!made)
            return nullptr;
        CMotionPlayer* player = CreateForTrack(owner, made.Get());
        // The player takes the skeleton keys' id.
        if (const MwId* id = nod->GetMwIdPtr())
            player->m_Id = *id;
        return player;
    }
    if (nod->IsKindOf(CFuncKeysTransQuat::ClassId))
    {
        auto* move = new CMotionTrackMobilMove;
        made = move;
        move->SetKeysTransQuat(static_cast<CFuncKeysTransQuat*>(nod));
        return CreateForTrack(owner, move);
    }
    if (nod->IsKindOf(CFuncLight::ClassId))
    {
        auto* light = new CMotionLight;
        made = light;
        light->SetFuncLight(static_cast<CFuncLight*>(nod));
        return CreateForTrack(owner, light);
    }
    CMotionSceneAccess* access = GetMotionSceneAccess();
    // A path needs an id, since the path track keeps its path by id while not resolved.
    if (access && access->IsPath(nod))
    {
        const MwId* id = nod->GetMwIdPtr();
        if (!id || id->IsUnassigned())
        {
            LogLine.Clear();
            LogLine.Append("This path has no Id. It cannot be used for the motion.\r\n");
            LogFlush();
            return nullptr;
        }
        auto* track = new CMotionPath;
        made = track;
        track->SetPath(nod);
        CMotionPlayer* player = CreateForTrack(owner, track);
        // One length unit per second.
        player->GetBaseCmd()->SetPeriod(MwClampTimeMs(static_cast<f64>(access->GetPathLength(nod)) * 1000.0));
        return player;
    }
    // Any other node gives no player.
    return nullptr;
}

// ---------------------------------------------------------------------------
// Chunks

void CMotionPlayer::ReadTracks(CClassicArchive& ar)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Motion player tracks");
    // Every reference is read and checked before any track is released, so a bad reference throws
    // with the old tracks still in place.
    CFastBuffer<CMwNod*> read;
    read.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        read[i] = nullptr;
    for (u32 i = 0; i < count; ++i)
    {
        ar.ArchiveNodRef(read[i]);
        if (read[i] && !read[i]->IsKindOf(CMotionTrack::ClassId))
            FuncThrowRead("Motion player tracks", "reference of a wrong class at", i);
    }
    ReleaseTracks();
    // A null entry holds no track: dropped.
    for (u32 i = 0; i < count; ++i)
        if (read[i])
            AddTrack(static_cast<CMotionTrack*>(read[i]));
}

void CMotionPlayer::ArchiveBody(CClassicArchive& ar, u32 chunkId)
{
    // Layout: the clock, the saved state, the play state only when the saved state is Current, the
    // physics flag only in chunk ClassId + 4, the id, then the track count and references.
    m_BaseCmd->Archive(ar);
    if (ar.IsWriting())
    {
        ar.WriteNat32(&m_SavePlayState);
        if (m_SavePlayState == EPlayState_Current)
            ar.WriteNat32(&m_PlayState);
        if (chunkId == ClassId + 4)
            ar.WriteBool(&m_IsPhysics);
        m_Id.Archive(ar);
        u32 count = m_Tracks.GetCount();
        ar.WriteNat32(&count);
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* track = m_Tracks[i];
            ar.ArchiveNodRef(track);
        }
        return;
    }
    m_SavePlayState = ReadPlayState(ar, EPlayState_Current);
    // Any saved state but Current becomes the play state, so saved Paused gives Paused; the state
    // is set without installing anything.
    m_PlayState =
        m_SavePlayState == EPlayState_Current ? ReadPlayState(ar, EPlayState_Stopped) : m_SavePlayState;
    if (chunkId == ClassId + 4)
    {
        u32 physics = 0;
        ar.ReadBool(&physics);
        // SetIsPhysics also rebinds the clock and the fade to the matching buffer.
        SetIsPhysics(physics != 0);
    }
    m_Id.Archive(ar);
    ReadTracks(ar);
}

u32 CMotionPlayer::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId + 4:
    case ClassId + 3:
        ArchiveBody(ar, chunkId);
        return 0;
    case ClassId + 2:
    {
        // Chunk ClassId + 2 starts with a reference that is read and not stored, then the same
        // body.
        CMwNod* dropped = nullptr;
        ar.ArchiveNodRef(dropped);
        ArchiveBody(ar, chunkId);
        return 0;
    }
    case ClassId + 1:
    case ClassId:
    {
        // Chunks ClassId and ClassId + 1 hold a flag, then, when it is set, a reference that is
        // not stored; ClassId + 1 adds the id.
        u32 present = 0;
        ar.ReadBool(&present);
        if (present)
        {
            CMwNod* dropped = nullptr;
            ar.ArchiveNodRef(dropped);
        }
        if (chunkId == ClassId + 1)
        {
            m_BaseCmd->SetOwnerPlayer(this);
            m_Id.Archive(ar);
        }
        return 0;
    }
    default:
        return CMotion::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------------------
// Members

u32 CMotionPlayer::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberIsPlaying:
        // IsPlaying is answered as a u32, 1 or 0.
        return MwAnswerValue<u32>(path, out, IsPlaying() ? 1u : 0u);
    case MemberBaseValue:
        // BaseValue is computed from the clock's current value.
        return MwAnswerValue<f32>(path, out, m_BaseCmd->GetValue());
    default:
        return CMotion::VirtualGet(path, out);
    }
}

u32 CMotionPlayer::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberBase:
    {
        path->Pop(nullptr);
        // The rest of the path goes on in the clock.
        if (path->HasCurrent())
            return m_BaseCmd->ParamSet(path, value);
        auto* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // Null or a node that is not a clock is refused as not found, and the old clock stays.
        if (!nod || !nod->IsKindOf(CMotionCmdBase::ClassId))
            return MwParam_NotFound;
        SetBaseCmd(static_cast<CMotionCmdBase*>(nod));
        return MwParam_Ok;
    }
    case MemberBaseValue:
        path->Pop(nullptr);
        return MwParam_Ok;
    case MemberIsPhysics:
    {
        u32 physics = 0;
        // A missing value is refused; any nonzero value turns physics on.
        if (!MwTakeValue(path, value, physics))
            return MwParam_NullOrRange;
        SetIsPhysics(physics != 0);
        return MwParam_Ok;
    }
    default:
        return CMotion::VirtualSet(path, value);
    }
}

u32 CMotionPlayer::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberTracks)
        return CMotion::VirtualAdd(path, value);
    path->Pop(nullptr);
    return MwParam_Ok;
}

u32 CMotionPlayer::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberTracks)
        return CMotion::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // The element index is taken from the path; an index past the last track is refused.
    if (!MwPopElementIndex(path, value, index))
        return MwParam_NullOrRange;
    if (index >= m_Tracks.GetCount())
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return m_Tracks[index]->ParamSub(path, value);
    RemoveTrack(index);
    return MwParam_Ok;
}
