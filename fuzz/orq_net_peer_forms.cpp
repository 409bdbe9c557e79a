// Fuzz target: game forms from a peer, delivered to the game's host (as
// from a joined guest holding player 1) or to the game's guest (as from its
// host), over a small game: three players (0 the local human, 1 a remote
// boat in a scene, 2 a remote player without a boat), the lobby, the race
// description. The first byte chooses the side (bit 0) and its state (the
// bits above); the rest is a run of packets, each a u16 length and the
// packet. Nothing may crash, allocate without bound or give a guest's
// player list more than eight entries.
// The game, its scheduler and its scene are made for each input and
// destroyed after it (far cheaper than the leak checks libFuzzer runs after
// inputs that leave memory behind): no state of one input reaches the next,
// so a finding replays from its file alone.
#include "FuzzStream.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "net/NetClientSlot.h"
#include "net/NetConnection.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqControlPlayerNet.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
struct SPeerFormsGame
{
    CMwNodRef<CSalvorin> m_Game;
    CMwNodRef<COrqNetServerDesc> m_Desc;
    CMwNodRef<CScene3d> m_Scene;

    SPeerFormsGame()
    {
        CMwClassInfo::InitAll();
        CMwCmdBufferCore* core = CMwCmdBufferCore::CreateInstance();
        core->CreateBuffers();
        m_Game = new CSalvorin;
        m_Desc = new COrqNetServerDesc;
        m_Game->SetRaceDesc(m_Desc.Get());
        m_Scene = new CScene3d;
        CSceneSector* sector = m_Scene->AddNewSector(0);
        for (u32 id = 0; id < 3; ++id)
        {
            CMwNodRef<COrqPlayer> player(new COrqPlayer);
            if (id == 1)
            {
                CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
                sector->AddMobil(boat.Get(), GmIso4Identity);
                MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(boat.Get()));
            }
            CMwNodRef<CGameControlPlayer> control =
                id == 0 ? static_cast<CGameControlPlayer*>(new COrqControlPlayer)
                        : static_cast<CGameControlPlayer*>(new COrqControlPlayerNet);
            player->SetControl(control.Get());
            player->m_PlayerId = static_cast<s32>(id);
            player->SetPlayerInfo(m_Game->GetMenuParticipant(id));
            m_Game->GetMenuParticipant(id)->m_PlayerType =
                id == 0 ? EOrqPlayerType_Human : EOrqPlayerType_Net;
            m_Game->CGameApp::AddPlayer(player.Get());
        }
    }

    // The game (its players hold the boat) before the scene and the race
    // description, and all of them before the scheduler their commands use.
    ~SPeerFormsGame()
    {
        m_Game = nullptr;
        m_Scene = nullptr;
        m_Desc = nullptr;
        CMwCmdBufferCore::DeleteInstance();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SPeerFormsGame fixture;
    CSalvorin& game = *fixture.m_Game;
    const bool host = (data[0] & 1) == 0;
    game.GetMenuParticipant(0)->m_Id = 0;
    game.GetNetDesc()->m_IsGuest = host ? 0 : 1;
    CMwNodRef<COrqNetServer> server = new COrqNetServer(&game, "fuzz");
    CMwNodRef<COrqNetClient> client = new COrqNetClient(&game, "fuzz");
    game.SetNetworkSessions(server.Get(), client.Get());
    game.ReleaseGameRoom();
    game.CreateGameRoom();
    server->TakeNextPlayerId();
    server->TakeNextPlayerId();
    server->SetState(1 + (data[0] >> 1) % 4);
    client->SetState(1 + (data[0] >> 1) % 5);

    // The guest's slot on the host: player 1, ids given.
    CMwNodRef<CNetClientInfo> info = new CNetClientInfo;
    CMwNodRef<CNetConnection> connection = new CNetConnection(server.Get(), info.Get());
    auto* slotData = static_cast<COrqNetServer::SClientData*>(server->NewClientData(connection.Get()));
    slotData->m_IdsGiven = true;
    slotData->m_JoinedRacing = true;
    slotData->m_Players.push_back({1, CFastString("guest")});
    auto slot = std::make_unique<CNetClientSlot>(server.Get(), connection.Get(), info.Get(), slotData, 0);

    size_t at = 1;
    while (at + 2 <= size)
    {
        const size_t length = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        std::unique_ptr<CClassicBufferMemory> stream(FuzzStreamOf(data + at, take));
        at += take;
        CMwNodRef<CNetNod> form = CNetNod::ReadPacket(*stream);
        if (!form)
            continue;
        if (host)
            server->OnFormReceived(form.Get(), slot.get());
        else
            client->OnFormReceived(form.Get());
        if (slotData->m_Players.size() > 8 || client->GetCandidates().size() > 8 ||
            client->GetHostPlayerIds().size() > 8)
            std::abort();
    }

    slot.reset();
    server->DeleteClientData(slotData);
    server->SetState(COrqNetServer::State_Gone);
    game.ReleaseGameRoom();
    game.SetNetworkSessions(nullptr, nullptr);
    return 0;
}
