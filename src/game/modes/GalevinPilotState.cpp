/*
 * Sets the pilot and next checkpoint as given, zeroes the laps, points, level, gold pans and
 * airborne flag, and sets the boost and wheelie starts to NoTime. The HUD toys, vectors and spin
 * and flip words keep their values.
 */
#include "game/modes/GalevinPilotState.h"

void CGalevinPilotState::Reset(u32 pilot, CGalevinCheckPoint* nextCheckPoint)
{
    m_Pilot = pilot;
    m_Laps = 0;
    m_NextCheckPoint = nextCheckPoint;
    m_LevelPoints = 0;
    m_PendingPoints = 0;
    m_LastPointTime = 0;
    m_Level = 0;
    m_GoldPans = 0;
    m_PendingGoldPans = 0;
    m_LastGoldPanTime = 0;
    m_BoostStart = NoTime;
    m_Airborne = 0;
    m_WheelieStart = NoTime;
}
