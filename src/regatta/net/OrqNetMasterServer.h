// COrqNetMasterServer: the game's master-server client. Its own host record
// is the game object's advert; it expects the protocol text "1", feeds the
// server browser's room once one is attached (until then the hosts stay in
// Hosts) and submits race scores to "/online_game/score.asp" with up to two
// retries. Destruction waits at most 5 000 ms for the last requests.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "net/NetMasterServer.h"

#include <string>

class COrqNetMasterHost;
class COrqNetServerListRoom;

class COrqNetMasterServer : public CNetMasterServer
{
    MW_DECLARE_CLASS(COrqNetMasterServer, 0x21006000)
public:
    static constexpr const char* ProtocolText = "1";
    static constexpr u32 ScoreRetries = 2;
    static constexpr u32 CloseWaitMs = 5000;
    // A score reply is accepted when this character reads as 0.
    static constexpr u32 ScoreReplyIndex = 25;

    // The session advertises the given record (the game object's).
    explicit COrqNetMasterServer(COrqNetMasterHost* advert);
    ~COrqNetMasterServer() override;

    COrqNetMasterHost* GetAdvert() const;

    void OnConnectResult(const CFastString& text) override;
    CNetMasterHost* NewHost() override;
    // The hosts of a new list go to the attached room (which drops those it
    // lists already); without a room they stay in Hosts.
    void OnHostListUpdated() override;
    // The server browser's room that the lists feed (not counted; none).
    void SetRoom(COrqNetServerListRoom* room);
    COrqNetServerListRoom* GetRoom() const { return m_Room; }

    // The score requests (d1 = 1, 2, 3). Logins from other machines are
    // cleaned as identification cleans them; every value is
    // percent-encoded. Nothing is sent before identification.
    void HttpScoresParticipants(const MwId& raceId, const CFastBuffer<CFastString>& logins);
    void HttpScoresStart(const MwId& raceId);
    // A race's points for the master server (the logins and points in the
    // same order). Each call is also kept (GetScoresResultsSent).
    struct SScoresResults
    {
        CFastString m_RaceId; // the race id's text
        CFastBuffer<CFastString> m_Logins;
        CFastBuffer<u32> m_Scores;
    };
    void HttpScoresResults(const MwId& raceId, const CFastBuffer<CFastString>& logins,
                           const CFastBuffer<u32>& scores);
    const CFastBuffer<SScoresResults>& GetScoresResultsSent() const { return m_ScoresResultsSent; }

    void OnHttpScoresReply(CNetHttpResult* result);

private:
    void SendScores(const std::string& path, u32 retries);

    CFastBuffer<SScoresResults> m_ScoresResultsSent;
    COrqNetServerListRoom* m_Room = nullptr;
};
