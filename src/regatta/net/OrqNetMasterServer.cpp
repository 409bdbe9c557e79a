/*
 * Connects the game's advert to the master server, hands each fresh host list to the server
 * browser's room and sends race scores over HTTP. The constructor registers the advert as the
 * session's own host, and the destructor first gives queued requests time to finish, then detaches
 * the room and the advert. All three score requests go through SendScores, which refuses to send
 * before the connection is established. OnHttpScoresReply re-issues the same path until the reply
 * is accepted or the request's retry count reaches zero.
 */
#include "regatta/net/OrqNetMasterServer.h"

#include "foundation/base/Log.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetServerListRoom.h"

// Created by the game only: no factory.
MW_REGISTER_ABSTRACT(COrqNetMasterServer, CNetMasterServer)

namespace
{
// The race id's name, percent-encoded so it can sit in a query value.
std::string RaceIdText(const MwId& raceId)
{
    const CFastString name = raceId.GetName();
    return NetUrlEncode(name.GetText(), name.GetLength());
}

// Cleans a copy, so the caller's login is left as it was. A login that cleans down to nothing is
// skipped by the score requests.
CFastString CleanLogin(const CFastString& login)
{
    CFastString clean = login;
    NetMasterCleanName(clean);
    return clean;
}
} // namespace

COrqNetMasterServer::COrqNetMasterServer(COrqNetMasterHost* advert)
{
    m_ExpectedProtocol = ProtocolText;
    SetOwnHost(advert);
}

COrqNetMasterServer::~COrqNetMasterServer()
{
    // The last score request of a race still goes out when the game quits.
    GetHttpClient()->WaitAll(CloseWaitMs);
    // Detaching the room makes it forget this server before the object goes away.
    SetRoom(nullptr);
    SetOwnHost(nullptr);
}

void COrqNetMasterServer::SetRoom(COrqNetServerListRoom* room)
{
    // Setting the same room again does nothing. Only the previous room is told to forget this
    // server.
    if (m_Room == room)
        return;
    if (m_Room != nullptr)
        m_Room->ForgetMasterServer(this);
    m_Room = room;
}

void COrqNetMasterServer::OnHostListUpdated()
{
    if (m_Room == nullptr)
        return;
    // The list is copied and then cleared, so only this update's hosts reach the room. Entries
    // that are null or of another class are dropped.
    const CFastBuffer<CMwNodRef<CNetMasterHost>> hosts = m_Hosts;
    m_Hosts.Clear();
    for (const CMwNodRef<CNetMasterHost>& host : hosts)
        if (host && host->IsKindOf(COrqNetMasterHost::ClassId))
            m_Room->AddHost(static_cast<COrqNetMasterHost*>(host.Get()));
    m_Room->OnHostListAnswered();
}

COrqNetMasterHost* COrqNetMasterServer::GetAdvert() const
{
    return static_cast<COrqNetMasterHost*>(GetOwnHost());
}

void COrqNetMasterServer::OnConnectResult(const CFastString& text)
{
    LogLine.Clear();
    if (m_IsConnected != 0)
        LogLine << "Connected to " << m_ServerAddr.GetText() << ".\r\n";
    else
        LogLine << "Connection to " << m_ServerAddr.GetText() << " failed. Server returned:\r\n"
                << text.GetText() << "\r\n";
    LogFlush();
}

CNetMasterHost* COrqNetMasterServer::NewHost()
{
    return new COrqNetMasterHost;
}

void COrqNetMasterServer::HttpScoresParticipants(const MwId& raceId, const CFastBuffer<CFastString>& logins)
{
    std::string joined;
    for (const CFastString& login : logins)
    {
        const CFastString clean = CleanLogin(login);
        // Example: the logins "ann", "" and "bob" give d4 = "ann|bob" (encoded) and d5 = 3,
        // because d5 counts every login given, including the skipped ones.
        if (clean.GetLength() == 0)
            continue;
        if (!joined.empty())
            joined += "|";
        joined += clean.GetText();
    }
    SendScores("/online_game/score.asp?d1=1&d3=" + RaceIdText(raceId) +
                   "&d4=" + NetUrlEncode(joined.c_str(), static_cast<u32>(joined.size())) +
                   "&d5=" + std::to_string(logins.GetCount()),
               ScoreRetries);
}

void COrqNetMasterServer::HttpScoresStart(const MwId& raceId)
{
    SendScores("/online_game/score.asp?d1=2&d3=" + RaceIdText(raceId) +
                   "&d4=" + NetUrlEncode(m_Login.GetText(), m_Login.GetLength()),
               ScoreRetries);
}

void COrqNetMasterServer::HttpScoresResults(const MwId& raceId, const CFastBuffer<CFastString>& logins,
                                            const CFastBuffer<u32>& scores)
{
    // The record is kept before sending, so it is there even when nothing goes out.
    SScoresResults& sent = m_ScoresResultsSent.AddUninit();
    sent.m_RaceId = raceId.GetName();
    sent.m_Logins = logins;
    sent.m_Scores = scores;

    std::string path = "/online_game/score.asp?d1=3&d3=" + RaceIdText(raceId);
    // The key only advances for kept logins, so the keys have no gaps, while i still pairs each
    // login with its own score. Example: logins {"ann", "", "bob"} with scores {5, 7, 9} give d4 =
    // "ann|5" and d5 = "bob|9". A login with no matching score is sent with 0.
    u32 key = 4;
    for (u32 i = 0; i < logins.GetCount(); ++i)
    {
        const CFastString clean = CleanLogin(logins[i]);
        if (clean.GetLength() == 0)
            continue;
        const std::string value =
            std::string(clean.GetText()) + "|" + std::to_string(i < scores.GetCount() ? scores[i] : 0u);
        path +=
            "&d" + std::to_string(key++) + "=" + NetUrlEncode(value.c_str(), static_cast<u32>(value.size()));
    }
    SendScores(path, ScoreRetries);
}

void COrqNetMasterServer::SendScores(const std::string& path, u32 retries)
{
    if (m_IsConnected == 0)
    {
        LogLine.Clear();
        LogLine << "COrqNetMasterServer: not identified, no score sent.\r\n";
        LogFlush();
        return;
    }
    CNetHttpResult* result = GetHttpClient()->Get(path.c_str());
    if (result == nullptr)
        return;
    result->m_RetryCount = retries;
    result->SetCompletion(this, &COrqNetMasterServer::OnHttpScoresReply);
}

void COrqNetMasterServer::OnHttpScoresReply(CNetHttpResult* result)
{
    const CFastString& text = result->m_Text;
    // The reply counts as accepted only when the request completed and the character at
    // ScoreReplyIndex is '0'. A shorter reply is a failure.
    const bool accepted = result->m_Status == CNetHttpResult::Status_Done &&
                          text.GetLength() > ScoreReplyIndex && text.GetText()[ScoreReplyIndex] == '0';
    LogLine.Clear();
    LogLine << " HttpScores, re\xE7u: " << text.GetText() << "\r\n";
    LogFlush();
    // With ScoreRetries at 2, one report makes at most three requests: the first, then a retry at
    // count 2 and another at count 1.
    if (accepted || result->m_RetryCount == 0)
        return;
    CNetHttpResult* again = GetHttpClient()->Get(result->m_Path.GetText());
    if (again == nullptr)
        return;
    again->m_RetryCount = result->m_RetryCount - 1;
    again->SetCompletion(this, &COrqNetMasterServer::OnHttpScoresReply);
}
