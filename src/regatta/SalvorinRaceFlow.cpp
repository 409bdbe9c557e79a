// Least form of the game object's race flow, which the race flow's own work
// completes: the operations the race input routes to (leaving a race, the
// next challenge match) do nothing yet.
#include "regatta/Salvorin.h"

void CSalvorin::LeaveRace() {}

void CSalvorin::LoadChallengeRace() {}

bool CSalvorin::HasChallengeMatchesLeft() const
{
    return false;
}
