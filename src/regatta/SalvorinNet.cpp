// Least form of the game object's race news for the other machines: until
// network play lands there is neither a server nor a client, so nothing
// leaves the machine; each send goes to the send log when one is installed
// and is dropped otherwise.
#include "regatta/OrqIncident.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/Salvorin.h"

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
