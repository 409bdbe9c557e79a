// The game object's network objects: the host and guest sessions, the
// lobby and the server browser's room, the advert, system lines and the
// return to the server list. The race news for the other machines is still
// its least form: each send goes to the send log when one is installed and
// is dropped otherwise.
#include "foundation/base/Log.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/net/NetFormOrqChat.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include <cstring>

namespace
{
CSalvorin::SNetRaceSend IncidentSend(u32 kind, const COrqIncident& incident, const COrqCompetitor* competitor)
{
    CSalvorin::SNetRaceSend send;
    send.m_Kind = kind;
    send.m_Competitor = competitor;
    send.m_IncidentId = incident.GetId();
    send.m_IncidentKind = incident.GetKind();
    send.m_Rule = incident.GetRule();
    send.m_Time = incident.GetTime();
    return send;
}
} // namespace

void CSalvorin::SendAddPenalty(const COrqIncident* incident, const COrqCompetitor* competitor)
{
    if (incident != nullptr && m_NetRaceSendLog != nullptr)
        m_NetRaceSendLog->Add(IncidentSend(NetRaceSend_AddPenalty, *incident, competitor));
}

void CSalvorin::SendRemovePenalty(const COrqIncident* incident, const COrqCompetitor* competitor)
{
    if (incident != nullptr && m_NetRaceSendLog != nullptr)
        m_NetRaceSendLog->Add(IncidentSend(NetRaceSend_RemovePenalty, *incident, competitor));
}

void CSalvorin::SendFinishResult(const COrqPairRecord* result, const COrqCompetitor* competitor)
{
    if (result == nullptr || m_NetRaceSendLog == nullptr)
        return;
    SNetRaceSend send;
    send.m_Kind = NetRaceSend_FinishResult;
    send.m_Competitor = competitor;
    send.m_Time = result->m_Time;
    m_NetRaceSendLog->Add(send);
}

// ---------------------------------------------------------------------------
// The network objects.

COrqNetServer* CSalvorin::GetServer() const
{
    return static_cast<COrqNetServer*>(m_Server.Get());
}

COrqNetClient* CSalvorin::GetClient() const
{
    return static_cast<COrqNetClient*>(m_Client.Get());
}

COrqNetGameRoom* CSalvorin::GetNetRoom() const
{
    return static_cast<COrqNetGameRoom*>(m_NetRoom.Get());
}

COrqNetServerListRoom* CSalvorin::GetNetServerListRoom() const
{
    return static_cast<COrqNetServerListRoom*>(m_NetServerListRoom.Get());
}

bool CSalvorin::IsServer() const
{
    return GetNetDesc() != nullptr && GetNetDesc()->m_IsGuest == 0;
}

void CSalvorin::PublishAdvert(bool keepAlive)
{
    COrqNetMasterHost* advert = GetNetDesc();
    if (advert == nullptr)
        return;
    advert->Update();
    if (keepAlive && GetMasterServer() != nullptr)
        GetMasterServer()->SendAlive();
}

void CSalvorin::CreateGameRoom()
{
    if (!m_NetRoom)
    {
        CMwNodRef<COrqNetGameRoom> room = new COrqNetGameRoom(this);
        m_NetRoom = room.Get();
        const COrqNetMasterServer* master = GetMasterServer();
        for (u32 i = 0; i < GetLocalPlayerCount(); ++i)
        {
            COrqPlayerInfo* info = GetMenuParticipant(i);
            if (info == nullptr)
                continue;
            room->AddClient(info);
            info->m_Login = master != nullptr ? master->m_Login : CFastString();
        }
        // Only a hosting machine's server takes joins.
        if (GetServer() != nullptr && IsServer())
            GetServer()->SetState(COrqNetServer::State_Lobby);
    }
    m_IsLastServerAvailable = 0;
}

void CSalvorin::ReleaseGameRoom()
{
    m_NetRoom = nullptr;
}

void CSalvorin::CreateServerListRoom()
{
    if (!m_NetServerListRoom)
        m_NetServerListRoom =
            CMwNodRef<COrqNetServerListRoom>(new COrqNetServerListRoom(GetClient(), GetMasterServer())).Get();
}

void CSalvorin::ReleaseServerListRoom()
{
    m_NetServerListRoom = nullptr;
}

void CSalvorin::SendSystemMessage(const char* text, CNetClientSlot* except)
{
    COrqNetServer* server = GetServer();
    COrqNetClient* client = GetClient();
    if (server == nullptr || client == nullptr || text == nullptr)
        return;
    CMwNodRef<CNetFormOrqChat> form = new CNetFormOrqChat;
    form->m_Kind = CNetFormOrqChat::Kind_System;
    const COrqPlayerInfo* first = GetMenuParticipant(0);
    form->m_Sender = static_cast<u8>(first != nullptr ? first->m_Id : CNetFormOrqChat::NoPlayer);
    form->m_Text = text;
    if (IsServer())
    {
        if (except != nullptr)
            server->SendFormToAllExcept(*form, except);
        else
            server->SendFormToAll(*form);
    }
    else
        client->SendForm(*form);
    ShowChatLine(*form);
}

void CSalvorin::ReturnToServerList()
{
    m_NetMenuRequest = ServerListPage;
    CGameMenu* menu = GetShownMenu();
    if (menu == nullptr)
    {
        LeaveRace();
        return;
    }
    if (menu->GetStack().empty())
        return;
    CGameMenuFrame* top = menu->GetTopFrame();
    const MwId* id = top != nullptr ? top->GetMwIdPtr() : nullptr;
    const CFastString name = id != nullptr ? id->GetName() : CFastString();
    if (name.GetText() == nullptr || std::strcmp(name.GetText(), ServerListPage) != 0)
        menu->Back();
    ReleaseGameRoom();
    BuildRaceParticipants();
}

// ---------------------------------------------------------------------------
// Least forms: loading a network race, host migration and chat display
// record each call and do nothing more until the network session completes
// them.

void CSalvorin::LoadNetRace()
{
    ++m_LoadNetRaceCalls;
}

void CSalvorin::MigrateHost()
{
    ++m_MigrateHostCalls;
}

void CSalvorin::ShowChatLine(const CNetFormOrqChat& form)
{
    if (m_ShownChatLines.GetCount() >= ShownChatLineLimit)
        m_ShownChatLines.RemoveAt(0);
    SNetChatLine line;
    line.m_Kind = form.m_Kind;
    line.m_Sender = form.m_Sender;
    line.m_Text = form.m_Text;
    m_ShownChatLines.Add(line);
}

// ---------------------------------------------------------------------------
// The lobby kept in step with the menus.

void CSalvorin::UpdateHostDesc()
{
    COrqNetGameRoom* room = GetNetRoom();
    COrqNetMasterHost* advert = GetNetDesc();
    if (GetServer() == nullptr || room == nullptr || advert == nullptr || m_RaceDesc == nullptr)
        return;
    if (!advert->m_RaceDesc)
        advert->m_RaceDesc = new COrqNetServerDesc;
    advert->m_RaceDesc->CopyFrom(m_RaceDesc);
    advert->m_RaceDesc->m_RegattaName = m_RaceDesc->m_RegattaName;
    advert->m_RegattaName = m_RaceDesc->m_RegattaName;
    PublishAdvert(false);
    room->SendRaceDesc();
}

void CSalvorin::OnPlayerInfoChanged(COrqPlayerInfo* info)
{
    COrqNetGameRoom* room = GetNetRoom();
    if (room == nullptr || info == nullptr || room->FindClient(info->m_Id) == nullptr ||
        room->FindClient(info->m_Id)->GetInfo() != info || !room->IsPlayerHuman(info->m_Id))
        return;
    room->SendClientDesc(info->m_Id);
}
