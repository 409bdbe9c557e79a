// The game object's challenge matches counted from the race sailed: which
// record sails an entrant, the matches no local player sails (settled by the
// competition's simulation), and the match result taken from the race's
// finishing order when the race is left.
#include "regatta/Salvorin.h"

#include "foundation/base/Log.h"
#include "regatta/OrqChallenge.h"
#include "regatta/OrqChallengeRoom.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"

#include <algorithm>

namespace
{
// Where a boat of the match ranks: finishers first, then the computers that
// did not finish, then the local players who left before finishing.
enum ERankGroup : u32
{
    Rank_Finished = 0,
    Rank_Computer = 1,
    Rank_Left = 2,
};

struct SRankedBoat
{
    u32 m_Group = Rank_Computer;
    u32 m_Order = 0; // finishing order, or race position (racing boats first)
    u32 m_Entry = 0; // place in the match's entries
    u32 m_Id = 0;
    f32 m_Time = 0.0f;
};

// The sailor a participant record sails for; NoSailor when none.
constexpr u32 NoSailor = 0xFFFFFFFFu;
u32 SailorOf(const CSalvorin::ChallengeSailorList& sailors, const COrqPlayerInfo* info)
{
    if (info == nullptr)
        return NoSailor;
    for (u32 i = 0; i < sailors.GetCount(); ++i)
        if (sailors[i].m_Info.Get() == info)
            return i;
    return NoSailor;
}

// Elapsed seconds of a race clock (positive before the start, negative
// after): 0 before the start.
f32 Elapsed(f32 raceClock)
{
    const f32 elapsed = -raceClock;
    return elapsed > 0.0f ? elapsed : 0.0f;
}
} // namespace

COrqPlayerInfo* CSalvorin::FindChallengeParticipant(u32 entrantId) const
{
    const COrqChallenge* challenge = GetCurrentChallenge();
    const COrqChallengeRoom* room = m_ChallengeRoom.Get();
    if (room != nullptr && challenge != nullptr && room->GetChallenge() == challenge)
        for (const CMwNodRef<COrqPlayerInfo>& player : room->GetPlayers())
            if (player && player->m_Id == entrantId)
                return player.Get();
    return GetClassParticipant(0, entrantId);
}

bool CSalvorin::IsSailedByHuman(const SOrqChallengeMatch& match) const
{
    for (const SOrqChallengeMatchEntry* entry : match.m_Entries)
    {
        const SOrqChallengeEntrant* entrant = entry != nullptr ? entry->m_Entrant : nullptr;
        const COrqPlayerInfo* info = entrant != nullptr ? FindChallengeParticipant(entrant->m_Id) : nullptr;
        if (info != nullptr && info->m_PlayerType == EOrqPlayerType_Human)
            return true;
    }
    return false;
}

void CSalvorin::SettleComputerMatches(COrqChallenge& challenge) const
{
    while (!challenge.IsFinished())
    {
        SOrqChallengeMatch* match = challenge.GetCurrentMatch();
        if (match == nullptr || (match->m_Pending != 0 && IsSailedByHuman(*match)))
            return;
        // A match already recorded (a competition read back) is passed over.
        if (match->m_Pending == 0)
            challenge.NextMatch();
        else
            challenge.SimulateCurrentMatch();
        // A schedule that does not move on (none to move to) ends here.
        if (!challenge.IsFinished() && challenge.GetCurrentMatch() == match)
            return;
    }
}

bool CSalvorin::IsSailingChallengeMatch() const
{
    const COrqChallenge* challenge = GetCurrentChallenge();
    return challenge != nullptr && m_SailedMatch != nullptr && m_SailedChallenge.Get() == challenge &&
           challenge->GetCurrentMatch() == m_SailedMatch && m_SailedMatch->m_Pending != 0 &&
           !challenge->IsFinished();
}

void CSalvorin::RankChallengeRace(const ChallengeSailorList& sailors, const RaceFinisherList& finishers,
                                  const RaceCompetitorList& competitors, f32 raceClock,
                                  CFastBuffer<SOrqChallengeResultRecord>& records)
{
    const u32 count = sailors.GetCount();
    CFastBuffer<SRankedBoat> boats;
    boats.SetCount(count);
    f32 slowest = 0.0f;
    for (u32 i = 0; i < count; ++i)
    {
        boats[i].m_Group = sailors[i].m_Human ? Rank_Left : Rank_Computer;
        boats[i].m_Order = NoSailor;
        boats[i].m_Entry = i;
        boats[i].m_Id = sailors[i].m_Id;
    }
    // The finishers in finishing order (a boat listed twice counts once).
    for (u32 k = 0; k < finishers.GetCount(); ++k)
    {
        const COrqPairRecord* result = finishers[k].Get();
        const u32 i = SailorOf(sailors, result != nullptr ? result->m_PlayerInfo : nullptr);
        if (i == NoSailor || boats[i].m_Group == Rank_Finished)
            continue;
        boats[i].m_Group = Rank_Finished;
        boats[i].m_Order = k;
        boats[i].m_Time = Elapsed(result->m_Time);
        slowest = std::max(slowest, boats[i].m_Time);
    }
    // The others by their race position; they sailed until the race was left.
    const f32 sailed = std::max(Elapsed(raceClock), slowest);
    for (const CMwNodRef<COrqCompetitor>& competitor : competitors)
    {
        const COrqPlayer* player = competitor ? competitor->GetPlayer() : nullptr;
        const u32 i = SailorOf(sailors, player != nullptr ? player->GetPlayerInfo() : nullptr);
        if (i != NoSailor && boats[i].m_Group != Rank_Finished && competitor->m_RacePosition != 0)
            boats[i].m_Order = std::min(boats[i].m_Order, competitor->m_RacePosition);
    }
    for (SRankedBoat& boat : boats)
        if (boat.m_Group != Rank_Finished)
            boat.m_Time = sailed;

    std::stable_sort(boats.begin(), boats.end(),
                     [](const SRankedBoat& a, const SRankedBoat& b)
                     {
                         if (a.m_Group != b.m_Group)
                             return a.m_Group < b.m_Group;
                         if (a.m_Order != b.m_Order)
                             return a.m_Order < b.m_Order;
                         return a.m_Entry < b.m_Entry;
                     });
    records.SetCount(count);
    for (u32 k = 0; k < count; ++k)
    {
        records[k].m_Id = boats[k].m_Id;
        records[k].m_Points = 0;
        records[k].m_Time = boats[k].m_Time;
    }
}

bool CSalvorin::RecordChallengeRace(const RaceFinisherList& finishers, const RaceCompetitorList& competitors,
                                    f32 raceClock)
{
    if (!IsSailingChallengeMatch())
    {
        m_SailedChallenge = nullptr;
        m_SailedMatch = nullptr;
        m_ChallengeSailors.Clear();
        return false;
    }
    CMwNodRef<COrqChallenge> challenge = GetCurrentChallenge();
    CFastBuffer<SOrqChallengeResultRecord> records;
    RankChallengeRace(m_ChallengeSailors, finishers, competitors, raceClock, records);
    m_SailedChallenge = nullptr;
    m_SailedMatch = nullptr;
    m_ChallengeSailors.Clear();

    challenge->RecordFinishingOrder(records);
    challenge->NextMatch();
    SettleComputerMatches(*challenge);
    return true;
}
