// The game's own random generator and the replay actions of the game object:
// recording the race and watching a recording on its own clock.
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GamePlayer.h"
#include "game/GameReplay.h"
#include "geometry/GmRecordBytes.h"
#include "platform/Clock.h"
#include "regatta/OrqRegatta.h"
#include "regatta/Salvorin.h"
#include "scene/SceneMobil.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
u32 StepState(u32& state)
{
    state = state * 1164525u + 1013904223u;
    return state;
}

s32 GustRandomInt(void* context, s32 a, s32 b)
{
    return static_cast<s32>(
        static_cast<CSalvorin*>(context)->NextRandom(static_cast<u32>(a), static_cast<u32>(b)));
}

f32 GustRandomReal(void* context, f32 a, f32 b)
{
    return static_cast<CSalvorin*>(context)->NextRandomReal(a, b);
}

// The scheduler's real time of the frame (ms), which runs on while the game
// clock stands still.
u32 ReplayRealTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core != nullptr ? core->GetTimer().GetElapsedTime() : 0;
}

// The boats among a replay's recorded mobils, in their order.
std::vector<CSceneToyBoat*> RecordedBoats(const CGameReplay* replay)
{
    std::vector<CSceneToyBoat*> boats;
    if (replay != nullptr)
        for (CSceneMobil* mobil : replay->GetRecordedNods())
            if (mobil != nullptr && mobil->IsKindOf(CSceneToyBoat::ClassId))
                boats.push_back(static_cast<CSceneToyBoat*>(mobil));
    return boats;
}
} // namespace

u32 CSalvorin::NextRandom(u32 a, u32 b)
{
    const u32 state = StepState(m_RandomState);
    const u32 span = b - a + 1;
    // The whole 32-bit range: every state is a draw of its own.
    if (span == 0)
        return a + state;
    return a + state % span;
}

f32 CSalvorin::NextRandomReal(f32 a, f32 b)
{
    const u32 state = StepState(m_RandomState);
    return static_cast<f32>(a + (b - a) * (static_cast<f64>(state) / 4294967295.0));
}

void CSalvorin::SeedRandomFromClock()
{
    std::int64_t counter = 0;
    PlatformClock().QueryCounter(counter);
    const u32 low = static_cast<u32>(static_cast<std::uint64_t>(counter));
    GetMwRandom().Seed(low);
    m_RandomState = low;
}

void CSalvorin::InstallRandomSource()
{
    SetMeteoRandomHook(this, &GustRandomInt, &GustRandomReal);
}

void CSalvorin::RemoveRandomSource()
{
    SetMeteoRandomHook(nullptr, nullptr, nullptr);
}

CGameReplay* CSalvorin::GetReplay() const
{
    return static_cast<CGameReplay*>(m_Replay.Get());
}

void CSalvorin::StartReplayRecord()
{
    // A recording being watched ends first: the race is back as it was.
    EndReplayPlayback(true);
    m_ReplayPlayed = false;
    CGameReplay* replay = new CGameReplay;
    m_Replay = replay;
    // The boats' own records travel in the game's part of each sample.
    replay->SetGame(this);
    // What a replay of the race shows: the race's boats, in player order.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        if (CGamePlayer* player = GetPlayer(i); player != nullptr && player->GetMobil() != nullptr)
            replay->AddRecordedNod(player->GetMobil());
    replay->StartRecording();
    // The clock starts again with a recording made between races; a race
    // under way keeps its clock (its start time and its pause under the
    // in-game menu follow it).
    if (GetCurrentRegatta() == nullptr)
        RestartClock(false);
    // Asked for from the in-game menu: back to the race it records.
    if (IsInGameMenuShown())
        HideInGameMenu();
}

void CSalvorin::StopReplayRecord()
{
    if (m_ReplayPlaying)
    {
        EndReplayPlayback(true);
        m_ReplayPlayed = true;
    }
    if (CGameReplay* replay = GetReplay())
        replay->StopRecording();
    // Asked for from the in-game menu, which stays: its line says so.
    if (IsInGameMenuShown())
        ShowReplayState(*GetInGameMenu());
}

void CSalvorin::PlayReplay()
{
    CGameReplay* replay = GetReplay();
    if (replay == nullptr || replay->IsEmpty() || replay->GetRecordedNods().GetCount() == 0 ||
        m_ReplayPlaying || HasNetworkSession())
        return;
    replay->StopRecording();
    // The race goes on from the boats' states of now once the recording
    // has been watched.
    m_ReplayResume.clear();
    for (CSceneToyBoat* boat : RecordedBoats(replay))
    {
        CBoatNetState& state = m_ReplayResume.emplace_back();
        state.m_Boat = boat;
        state.Capture();
    }
    // The boats follow the recording, no longer their own simulation.
    for (CSceneMobil* mobil : replay->GetRecordedNods())
        mobil->SetZombie(true);
    for (CSceneToyBoat* boat : RecordedBoats(replay))
        boat->SetFollowsRecording(true);
    m_ReplayPlaying = true;
    m_ReplayPlayed = false;
    m_ReplayPlayedMs = 0;
    m_ReplayRealTime = ReplayRealTime();
    m_ReplayRaceClock = 0.f;
    replay->RewindPlayback();
    if (!replay->PlayAt(0))
    {
        EndReplayPlayback(true);
        return;
    }
    if (IsInGameMenuShown())
        HideInGameMenu();
    else
        ApplyRaceTimeSpeed();
}

CSalvorin::EReplayState CSalvorin::GetReplayState() const
{
    if (m_ReplayPlaying)
        return ReplayState_Playing;
    const CGameReplay* replay = GetReplay();
    if (replay == nullptr || replay->GetRecordedNods().GetCount() == 0)
        return ReplayState_None;
    if (replay->IsRunning())
        return ReplayState_Recording;
    if (m_ReplayPlayed)
        return ReplayState_Played;
    return replay->IsEmpty() ? ReplayState_None : ReplayState_Stopped;
}

void CSalvorin::StepReplayPlayback()
{
    CGameReplay* replay = GetReplay();
    if (!m_ReplayPlaying || replay == nullptr)
        return;
    // The recording's own clock: the frames' real time, the game's clock
    // standing still (a second step in one frame adds nothing); it waits
    // under the in-game menu.
    const u32 now = ReplayRealTime();
    if (!IsInGameMenuShown())
        m_ReplayPlayedMs += now - m_ReplayRealTime;
    m_ReplayRealTime = now;
    if (!replay->IsPastEnd(m_ReplayPlayedMs) && replay->PlayAt(m_ReplayPlayedMs))
        return;
    EndReplayPlayback(true);
    m_ReplayPlayed = true;
    if (GetInGameMenu() != nullptr)
        ShowInGameMenu();
}

void CSalvorin::EndReplayPlayback(bool restoreBoats)
{
    if (!m_ReplayPlaying)
        return;
    m_ReplayPlaying = false;
    if (restoreBoats)
        for (CBoatNetState& state : m_ReplayResume)
        {
            CSceneToyBoat* boat = state.m_Boat;
            boat->SetFollowsRecording(false);
            boat->SetZombie(false);
            state.Apply();
        }
    m_ReplayResume.clear();
    ApplyRaceTimeSpeed();
}

void CSalvorin::ApplyRaceTimeSpeed()
{
    if (HasNetworkSession())
        return;
    const bool stopped = m_ReplayPlaying || IsInGameMenuShown();
    if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
        core->SetTimeSpeed(stopped ? 0.0f : 1.0f);
}

void CSalvorin::WriteReplayState(CClassicBuffer* stream, u32)
{
    CClassicBufferMemory* memory = dynamic_cast<CClassicBufferMemory*>(stream);
    if (memory == nullptr)
        return;
    const std::vector<CSceneToyBoat*> boats = RecordedBoats(GetReplay());
    u8 head[8];
    GmStoreU32(head, static_cast<u32>(boats.size()));
    const COrqRegatta* regatta = GetRaceRegatta();
    GmStoreF32(head + 4, regatta != nullptr ? regatta->GetRemainingTime() : 0.f);
    memory->Write(head, sizeof(head));
    for (CSceneToyBoat* boat : boats)
        boat->WriteNetState(memory);
}

void CSalvorin::ReadReplayState(CClassicBuffer* stream, u32 stateSlot, u32)
{
    CClassicBufferMemory* memory = dynamic_cast<CClassicBufferMemory*>(stream);
    if (memory == nullptr)
        return;
    const std::vector<CSceneToyBoat*> boats = RecordedBoats(GetReplay());
    u8 head[8];
    if (memory->Read(head, sizeof(head)) != sizeof(head) || GmLoadU32(head) != boats.size())
        throw CClassicBufferException();
    const f32 raceClock = GmLoadF32(head + 4);
    if (stateSlot != 0 && std::isfinite(raceClock))
        m_ReplayRaceClock = raceClock;
    for (CSceneToyBoat* boat : boats)
        boat->ReadState(*memory, stateSlot, 0);
}
