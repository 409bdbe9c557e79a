// Fuzz target: a challenge read through the chunk loop from outside bytes,
// then navigated and simulated. The first byte chooses the class (bits 0 and
// 2: the base, the championship, the tournament, the cup) and the form (bit 1:
// text); the rest is the stream. Every read failure must be a
// CClassicBufferException, and what was read must hold together: the current
// match belongs to the current step, and every entry names an entrant of the
// challenge (or the cup's defender).
#include "FuzzStream.h"
#include "foundation/base/MwRandom.h"
#include "foundation/nod/MwClassInfo.h"
#include "regatta/OrqChallenge.h"
#include "regatta/OrqChallengeArdecup.h"
#include "regatta/OrqChallengeChampionship.h"
#include "regatta/OrqChallengeTournament.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
bool SetUpOnce()
{
    CMwClassInfo::InitAll();
    return true;
}

bool HoldsTogether(const COrqChallenge& challenge)
{
    const SOrqChallengeEntrant* defender = nullptr;
    if (challenge.IsKindOf(COrqChallengeArdecup::ClassId))
        defender = &static_cast<const COrqChallengeArdecup&>(challenge).GetDefender();
    const SOrqChallengeMatch* match = challenge.GetCurrentMatch();
    if (match != nullptr &&
        COrqChallenge::IndexOfMatch(challenge.GetCurrentStep(), match) == COrqChallenge::NoIndex)
        return false;
    for (const SOrqChallengeStep* step : challenge.GetSteps())
        for (const SOrqChallengeMatch* m : step->m_Matches)
            for (const SOrqChallengeMatchEntry* entry : m->m_Entries)
                if (entry->m_Entrant != defender &&
                    challenge.IndexOfEntrant(entry->m_Entrant) == COrqChallenge::NoIndex)
                    return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Ready = SetUpOnce();
    (void)s_Ready;
    if (size < 1 || size > 0x100000)
        return 0;

    CMwNodRef<COrqChallenge> challenge;
    switch ((data[0] & 1) | ((data[0] >> 1) & 2))
    {
    case 0:
        challenge = new COrqChallenge;
        break;
    case 1:
        challenge = new COrqChallengeChampionship;
        break;
    case 2:
        challenge = new COrqChallengeTournament;
        break;
    default:
        challenge = new COrqChallengeArdecup;
        break;
    }

    FuzzArchiveRead(*challenge, data + 1, size - 1, (data[0] & 2) != 0);
    if (!HoldsTogether(*challenge))
        std::abort();

    GetMwRandom().Seed(1);
    SOrqChallengeMatchInfo info;
    challenge->GetCurrentMatchInfo(info);
    challenge->NextMatch();
    challenge->SimulateCurrentMatch();
    if (!HoldsTogether(*challenge))
        std::abort();
    return 0;
}
