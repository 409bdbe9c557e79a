// Fuzz target: the land-yacht mode's network forms read from outside bytes
// and applied to a small race of three players with bare land yachts. The
// first byte chooses (modulo 3):
//   0 an admin form's body, handled as a guest handles its host's forms
//     (this computer is player 1);
//   1 a game-state form's body, applied as a guest applies its host's
//     states (this computer simulates player 1);
//   2 a game-state form's body from the guest of player 1, applied and
//     relayed as the host does (this computer simulates player 0).
// A read may fail only with the stream's short read. Applying never throws,
// never touches the yacht this computer simulates, relays only records of
// the sender's player, and the player counts stay within the host and eight
// guests.
// The players and their yachts are made once a process (a player copies the
// yacht it is given, and a yacht loads its media) and added to each input's
// game; the system engine's data folder is an empty temporary folder, so
// that the game's and the yachts' media are looked up without a scan. A race
// name an admin form asks for leaves a file id in the data folder's tree
// (the file is missing); those are dropped after each input, so that every
// input starts from the same tree and the tree does not grow with the run.
#include "FuzzScheduler.h"
#include "NetFuzzCommon.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "game/GamePlayer.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinNetClient.h"
#include "game/modes/NetFormGalevinAdmin.h"
#include "game/modes/NetFormGalevinGameState.h"
#include "hms/HmsItem.h"
#include "platform/Clock.h"
#include "scene/toys/SceneToySandYacht.h"
#include "system/SystemFids.h"
#include "system/SystemFileSystem.h"
#include "system/SystemNodArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
constexpr u32 GalevinFuzzPlayers = 3;

bool ReadBody(CNetNod& form, const uint8_t* data, size_t size)
{
    CClassicBufferMemory body;
    body.Write(data, static_cast<u32>(size));
    body.Rewind();
    CClassicArchive ar;
    ar.OpenRead(&body, true);
    bool ok = true;
    try
    {
        form.Archive(ar);
    }
    catch (const CClassicBufferException&)
    {
        ok = false;
    }
    ar.CloseRead();
    return ok;
}

std::string g_Root;

void RemoveRoot()
{
    std::error_code ec;
    std::filesystem::remove_all(g_Root, ec);
}

// The players with their yachts, made once.
const CMwNodRef<CGamePlayer>* Players()
{
    static CMwNodRef<CGamePlayer> s_Players[GalevinFuzzPlayers];
    static const bool s_Ready = []
    {
        NetFuzzInitOnce();
        // A file name is matched without regard to case by listing each folder
        // of its path: a small parent (shared memory's folder rather than the
        // temporary one, which fuzzing fills) keeps a missing file cheap.
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::is_directory("/dev/shm", ec)
                                                 ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "salvorin_galevin_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_Root = pattern;
        std::atexit(&RemoveRoot);
        std::string folder = g_Root;
        for (char& c : folder)
            if (c == '/')
                c = '\\';
        GetSystemEngine()->GetFileSystem()->SetGameDataFolder(folder.c_str());
        for (CMwNodRef<CGamePlayer>& player : s_Players)
        {
            player = new CGamePlayer;
            const CMwNodRef<CSceneToySandYacht> yacht(new CSceneToySandYacht);
            player->SetMobil(yacht.Get());
        }
        return true;
    }();
    (void)s_Ready;
    return s_Players;
}

// The data folder's tree back to the empty one of the start.
void ForgetDataFileIds()
{
    CSystemFids* data = GetSystemEngine()->GetGameDataFolder();
    if (data != nullptr && (data->GetLeafCount() != 0 || data->GetTreeCount() != 0))
        data->DeleteAll();
}

void MakeRace(CGalevin& game, u32 local)
{
    game.m_LocalPlayerIndex = local;
    const CMwNodRef<CGamePlayer>* players = Players();
    for (u32 i = 0; i < GalevinFuzzPlayers; ++i)
    {
        game.AddPlayer(players[i].Get());
        game.GetYacht(i)->SetZombie(i != local);
    }
    game.m_PlayerCount = GalevinFuzzPlayers;
}

void CheckState(CGalevin& game, u32 local, const uint8_t* data, size_t size, bool host)
{
    CMwNodRef<CNetFormGalevinGameState> form(new CNetFormGalevinGameState);
    if (!ReadBody(*form, data, size))
        return;
    CSceneToySandYacht* own = game.GetYacht(local);
    own->m_StateSpeed[0] = 12345.f;
    const u32 ownTime = own->GetItem()->GetStateTime(0);
    CMwNodRef<CNetFormGalevinGameState> relay(new CNetFormGalevinGameState);
    ApplyGalevinGameState(game, *form, host ? 1 : -1, host ? relay.Get() : nullptr);
    if (own->m_StateSpeed[0] != 12345.f || own->GetItem()->GetStateTime(0) != ownTime)
        std::abort();
    // What a host relays holds only whole records of its sender's player.
    CClassicBufferMemory& records = relay->m_Records;
    records.Rewind();
    while (records.GetRemaining() != 0)
    {
        u32 index = 0;
        if (records.GetRemaining() < 10)
            std::abort();
        records.Read(&index, 4);
        if (index != 1)
            std::abort();
        records.SetPosition(records.GetPosition() + 6);
    }
}

void CheckAdmin(CGalevin& game, const uint8_t* data, size_t size)
{
    CMwNodRef<CNetFormGalevinAdmin> form(new CNetFormGalevinAdmin);
    if (!ReadBody(*form, data, size))
        return;
    game.m_GameKind = GalevinGame_Guest;
    game.BuildSessionPage(CGalevin::MenuPage_Pilots);
    const CMwNodRef<CGalevinNetClient> client(new CGalevinNetClient(&game));
    // Several in a row, as a host would send them.
    for (u32 i = 0; i < 12; ++i)
        client->OnFormReceived(form.Get());
    if (game.m_LobbyPlayerCount > 9 || game.m_PlayerCount > 9 || game.GetSelectingPlayer() > 9 ||
        game.GetMenuSelection() >= CGalevin::PilotCount)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Players();
    if (size == 0 || size > NetDefaultPacketLimit)
        return 0;
    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    FuzzStartScheduler();
    {
        const u32 mode = data[0] % 3u;
        const u32 local = mode == 2 ? 0u : 1u;
        const CMwNodRef<CGalevin> game(new CGalevin);
        MakeRace(*game, local);
        if (mode == 0)
            CheckAdmin(*game, data + 1, size - 1);
        else
            CheckState(*game, local, data + 1, size - 1, mode == 2);
        game->SetRace(nullptr);
        game->RemoveAllPlayers();
    }
    ForgetDataFileIds();
    CMwCmdBufferCore::DeleteInstance();
    return 0;
}
