// Fuzz target: the master server's replies through the scripted HTTP backend
// into the game's master-server object. The first byte chooses the reply
// (0 identification, 1 keep-alive, 2 host list, 3 scores) and the chunk
// size; the rest is the reply's body. The period must stay within its
// bounds, a list within 256 available hosts of at most 8 participants each;
// a scores reply (each retry takes the same reply again) is sent again at
// most twice.
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "platform/Clock.h"
#include "platform/HttpMemory.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool SetUpOnce()
{
    CMwClassInfo::InitAll();
    return true;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Run(CNetMasterServer& master)
{
    for (u32 i = 0; i < 64 && master.GetHttpClient()->GetPendingCount() != 0; ++i)
        master.GetHttpClient()->Poll();
}
// A race's points sent; the reply and each retry get the same answer.
void SendScores(COrqNetMasterServer& master, CPlatformHttpMemory& http, const SPlatformHttpAnswer& answer)
{
    const size_t before = http.GetRequests().size();
    for (u32 i = 0; i <= COrqNetMasterServer::ScoreRetries; ++i)
        http.Queue(answer);
    CFastBuffer<CFastString> logins;
    logins.Add(CFastString("fuzz"));
    logins.Add(CFastString("other"));
    CFastBuffer<u32> scores;
    scores.Add(3);
    scores.Add(1);
    master.HttpScoresResults(MwId::CreateFromName("FuzzRace"), logins, scores);
    Run(master);
    Check(http.GetRequests().size() - before <= 1 + COrqNetMasterServer::ScoreRetries);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Ready = SetUpOnce();
    (void)s_Ready;
    if (size == 0 || size > 512 * 1024)
        return 0;
    const u8 kind = data[0] % 4;
    const size_t chunk = (static_cast<size_t>(data[0] >> 2) + 1) * 61;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    SPlatformHttpAnswer answer;
    for (size_t at = 0; at < body.size(); at += chunk)
        answer.m_Chunks.push_back(body.substr(at, chunk));

    CPlatformHttpMemory http;
    CPlatformHttpScope httpScope(http);
    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    CMwNodRef<COrqNetMasterHost> advert = new COrqNetMasterHost;
    {
        CMwNodRef<COrqNetMasterServer> master = new COrqNetMasterServer(advert.Get());
        master->m_ServerAddr = "127.0.0.1";
        master->m_Login = "fuzz";
        if (kind == 0)
            http.Queue(answer);
        else
        {
            SPlatformHttpAnswer identified;
            identified.m_Chunks = {"0;30;x;10.0.0.1;1"};
            http.Queue(identified);
        }
        master->Connect();
        Run(*master);
        if (kind == 1)
        {
            http.Queue(answer);
            master->SendAlive();
            Run(*master);
        }
        else if (kind == 2)
        {
            http.Queue(answer);
            master->Refresh();
            Run(*master);
            Check(master->m_Hosts.GetCount() <= CNetMasterServer::MaxListedHosts);
            for (const CMwNodRef<CNetMasterHost>& host : master->m_Hosts)
            {
                Check(host->IsAvailable());
                Check(static_cast<COrqNetMasterHost*>(host.Get())->m_Participants.size() <= 8);
            }
        }
        else if (kind == 3)
            SendScores(*master, http, answer);
        Check(master->m_RefreshPeriod >= CNetMasterServer::MinRefreshPeriod &&
              master->m_RefreshPeriod <= CNetMasterServer::MaxRefreshPeriod);
    }
    return 0;
}
