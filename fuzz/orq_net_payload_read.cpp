// Fuzz target: the payloads of the game forms from a peer. The first byte
// chooses the reader (0 client description, 1 race description, 2 id list,
// 3 player list, 4 candidate count, 5 a whole packet of a game form); the
// rest is the payload. Every failure must be a CClassicBufferException, the
// lists must stay within eight entries and the race settings within the
// codes a peer may send.
#include "FuzzStream.h"
#include "foundation/nod/MwClassInfo.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/net/NetFormOrqAdmin.h"
#include "regatta/net/NetFormOrqChat.h"
#include "regatta/net/NetFormOrqGameConfig.h"
#include "regatta/net/NetFormOrqGameState.h"
#include "regatta/net/OrqNetClientDesc.h"
#include "regatta/net/OrqNetPayload.h"
#include "regatta/net/OrqNetServerDesc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Ready = SetUpOnce();
    (void)s_Ready;
    if (size == 0)
        return 0;
    const u8 kind = data[0] % 6;
    std::unique_ptr<CClassicBufferMemory> stream(FuzzStreamOf(data + 1, size - 1));
    try
    {
        switch (kind)
        {
        case 0:
        {
            CMwNodRef<COrqNetClientDesc> desc = new COrqNetClientDesc;
            desc->ReadFromBuffer(*stream, nullptr); // no game: every flag kept
            Check(desc->m_IsReady <= 1);
            break;
        }
        case 1:
        {
            CMwNodRef<COrqNetServerDesc> desc = new COrqNetServerDesc;
            desc->ReadPayload(*stream);
            Check(desc->m_Laps < COrqNetServerDesc::LapCodes &&
                  desc->m_Weather < COrqNetServerDesc::WeatherCodes &&
                  desc->m_WindForce < COrqNetServerDesc::WindForceCodes &&
                  desc->m_StartDelay < COrqNetServerDesc::StartDelayCodes &&
                  desc->m_Level < COrqNetServerDesc::LevelCodes);
            break;
        }
        case 2:
            Check(OrqNetReadIdList(*stream).size() <= OrqNetMaxPlayers);
            break;
        case 3:
            Check(OrqNetReadPlayerList(*stream).size() <= OrqNetMaxPlayers);
            break;
        case 4:
            Check(OrqNetReadCandidateCount(*stream) <= OrqNetMaxCandidates);
            break;
        default:
        {
            std::unique_ptr<CNetNod> form(CNetNod::ReadPacket(*stream));
            if (form && form->GetClassId() == CNetFormOrqGameState::ClassId)
            {
                const auto& state = static_cast<const CNetFormOrqGameState&>(*form);
                Check(u32(state.m_EntryCount) * OrqNetGameStateEntryBytes <= state.m_Payload.GetSize());
            }
            break;
        }
        }
    }
    catch (const CClassicBufferException&)
    {
    }
    return 0;
}
