/*
 * Builds and applies the boat-state forms of a network race. OrqNetBuildGameState stamps the form
 * with the game clock and writes one entry per player, up to 255 entries so the count fits the
 * form's u8. Each entry is a low-byte-first u16 id followed by exactly OrqNetBoatStateBytes of the
 * control's state. Zeros replace the state when the control writes none or writes a different
 * size. OrqNetApplyGameState checks that the payload holds every entry, then hands each accepted
 * entry to its network control. After each entry it moves to the next record's fixed offset.
 */
#include "regatta/net/OrqNetGameStates.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameControlPlayer.h"
#include "game/GamePlayer.h"
#include "regatta/OrqControlPlayerNet.h"
#include "regatta/Salvorin.h"
#include "regatta/net/NetFormOrqGameState.h"
#include "regatta/net/OrqNetPayload.h"

#include <cstring>

u32 OrqNetGameTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // The game clock, unlike the frame timer read below; both answer 0 when no scheduler exists.
    return core != nullptr ? *core->GetClock().GetTime() : 0;
}

u32 OrqNetLiveTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core != nullptr ? *core->GetTimer().GetTime() : 0;
}

void OrqNetWritePlayerEntry(CGamePlayer& player, CClassicBufferMemory& payload)
{
    // The id is cut to 16 bits and written low byte first on any host. For example, id 0x0102
    // gives the bytes 02 01.
    const u16 id = static_cast<u16>(player.m_PlayerId);
    const u8 idBytes[2] = {static_cast<u8>(id & 0xFF), static_cast<u8>(id >> 8)};
    payload.Write(idBytes, 2);
    const u32 start = payload.GetPosition();
    if (CGameControlPlayer* control = player.GetControl())
        control->WriteNetState(&payload);
    const u32 written = payload.GetPosition() - start;
    if (written == OrqNetBoatStateBytes)
        return;
    // No record or an odd one: a record of zeros keeps the entry's size.
    payload.SetPosition(start);
    // Cutting the size removes a partial or oversized record before the zeros go in. A control
    // that wrote 10 bytes leaves an entry of 2 + 25 bytes all the same.
    payload.SetSize(start);
    const u8 zeros[OrqNetBoatStateBytes] = {};
    payload.Write(zeros, OrqNetBoatStateBytes);
}

void OrqNetBuildGameState(CSalvorin& game, CNetFormOrqGameState& form)
{
    form.m_StateTime = OrqNetGameTime();
    form.m_Payload.Clear();
    u32 count = 0;
    // Stops at 255 entries so that the count fits m_EntryCount's u8.
    for (u32 i = 0; i < game.GetPlayerCount() && count < 255; ++i)
    {
        CGamePlayer* player = game.GetPlayer(i);
        if (player == nullptr)
            continue;
        OrqNetWritePlayerEntry(*player, form.m_Payload);
        ++count;
    }
    form.m_EntryCount = static_cast<u8>(count);
    // Rewound so that the form's payload reads from its first entry.
    form.m_Payload.Rewind();
}

u32 OrqNetApplyGameState(CSalvorin& game, CNetFormOrqGameState& form, f32 dt, const OrqNetEntryFilter& accept)
{
    CClassicBufferMemory& payload = form.m_Payload;
    payload.Rewind();
    // A short payload applies nothing, so no entry is read past the data.
    if (!OrqNetIsGameStatePayloadWhole(payload, form.m_EntryCount))
        return 0;
    u32 applied = 0;
    for (u32 e = 0; e < form.m_EntryCount; ++e)
    {
        u8 idBytes[2] = {};
        payload.Read(idBytes, 2);
        // Rebuilds the id from the two bytes in the order OrqNetWritePlayerEntry wrote them.
        const u32 id = static_cast<u32>(idBytes[0]) | (static_cast<u32>(idBytes[1]) << 8);
        const u32 record = payload.GetPosition();
        CGamePlayer* player = game.FindPlayer(static_cast<s32>(id));
        CGameControlPlayer* control = player != nullptr ? player->GetControl() : nullptr;
        // The filter is called only for a found player whose control is a network control.
        if (player != nullptr && control != nullptr && control->IsKindOf(COrqControlPlayerNet::ClassId) &&
            accept(id, *player))
        {
            // An entry counts only when ApplyNetState answers true.
            if (static_cast<COrqControlPlayerNet*>(control)->ApplyNetState(&payload, dt))
                ++applied;
        }
        // Whatever the reader took, the next entry starts after this record.
        payload.SetPosition(record + OrqNetBoatStateBytes);
    }
    return applied;
}
