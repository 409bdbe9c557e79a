// COrqNetMasterServer: the game's master-server session. A least form
// holding the server address and the seven connection values the game
// object hands over and takes back; the master-server client completes it
// in place (base class, requests, keep-alive, host list).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"

class COrqNetMasterHost;

class COrqNetMasterServer : public CMwNod
{
    MW_DECLARE_CLASS(COrqNetMasterServer, 0x21006000)
public:
    // The session advertises the given record, which it does not own.
    explicit COrqNetMasterServer(COrqNetMasterHost* advert);
    ~COrqNetMasterServer() override;

    COrqNetMasterHost* GetAdvert() const { return m_Advert; }

    // A race's points for the master server (the logins and points in the
    // same order). Least form: the call is recorded and nothing is sent.
    struct SScoresResults
    {
        CFastString m_RaceId; // the race id's text
        CFastBuffer<CFastString> m_Logins;
        CFastBuffer<u32> m_Scores;
    };
    void HttpScoresResults(const MwId& raceId, const CFastBuffer<CFastString>& logins,
                           const CFastBuffer<u32>& scores);
    const CFastBuffer<SScoresResults>& GetScoresResultsSent() const { return m_ScoresResultsSent; }

    CFastString m_ServerAddr;
    CFastString m_Login;
    CFastString m_Pass;
    u32 m_UseProxy = 0;
    CFastString m_ProxyLogin;
    CFastString m_ProxyPass;
    CFastString m_PrivateGroupName;
    CFastString m_PrivateGroupPass;

private:
    COrqNetMasterHost* m_Advert = nullptr; // not counted
    CFastBuffer<SScoresResults> m_ScoresResultsSent;
};
