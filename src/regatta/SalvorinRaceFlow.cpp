// Least form of the game object's race flow, which the race flow's own work
// completes: the operations the race input routes to (the in-game menu,
// leaving a race, the next challenge match) do nothing yet; the in-game menu
// is only held.
#include "game/GameMenu.h"
#include "regatta/Salvorin.h"

void CSalvorin::ShowInGameMenu() {}

void CSalvorin::LeaveRace() {}

void CSalvorin::LoadChallengeRace() {}

bool CSalvorin::HasChallengeMatchesLeft() const
{
    return false;
}

CGameMenu* CSalvorin::GetInGameMenu() const
{
    return static_cast<CGameMenu*>(m_InGameMenu.Get());
}

void CSalvorin::SetInGameMenu(CGameMenu* menu)
{
    m_InGameMenu = menu;
}
