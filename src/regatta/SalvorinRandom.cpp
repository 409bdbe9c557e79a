// The game's own random generator and the replay recording actions of the
// game object.
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwRandom.h"
#include "game/GamePlayer.h"
#include "game/GameReplay.h"
#include "geometry/GmRecordBytes.h"
#include "platform/Clock.h"
#include "regatta/Salvorin.h"
#include "scene/SceneMobil.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"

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
    if (CGameReplay* replay = GetReplay())
        replay->StopRecording();
}

void CSalvorin::PlayReplay()
{
    CGameReplay* replay = GetReplay();
    if (replay == nullptr || replay->IsEmpty() || replay->GetRecordedNods().GetCount() == 0)
        return;
    replay->StopRecording();
    // The boats follow the recording, no longer their own simulation.
    for (CSceneMobil* mobil : replay->GetRecordedNods())
        mobil->SetZombie(true);
    for (CSceneToyBoat* boat : RecordedBoats(replay))
        boat->SetFollowsRecording(true);
    replay->StartPlaybackNow();
    if (IsInGameMenuShown())
        HideInGameMenu();
}

void CSalvorin::WriteReplayState(CClassicBuffer* stream, u32)
{
    CClassicBufferMemory* memory = dynamic_cast<CClassicBufferMemory*>(stream);
    if (memory == nullptr)
        return;
    const std::vector<CSceneToyBoat*> boats = RecordedBoats(GetReplay());
    u8 count[4];
    GmStoreU32(count, static_cast<u32>(boats.size()));
    memory->Write(count, sizeof(count));
    for (CSceneToyBoat* boat : boats)
        boat->WriteNetState(memory);
}

void CSalvorin::ReadReplayState(CClassicBuffer* stream, u32 stateSlot, u32)
{
    CClassicBufferMemory* memory = dynamic_cast<CClassicBufferMemory*>(stream);
    if (memory == nullptr)
        return;
    const std::vector<CSceneToyBoat*> boats = RecordedBoats(GetReplay());
    u8 count[4];
    if (memory->Read(count, sizeof(count)) != sizeof(count) || GmLoadU32(count) != boats.size())
        throw CClassicBufferException();
    for (CSceneToyBoat* boat : boats)
        boat->ReadState(*memory, stateSlot, 0);
}
