/*
 * Only records requests. Each PlayActionIndex call overwrites the last index and adds one to the
 * count. SetTeamVisible stores its flag as 0 or 1 and answers 0, as no crew tree is held.
 */
#include "anim/MotionTeamManager.h"

MW_REGISTER_CLASS(CMotionTeamManager, CMotionTrack)

void CMotionTeamManager::PlayActionIndex(u32 index)
{
    m_LastPlayedAction = index;
    ++m_PlayedActionCount;
}

u32 CMotionTeamManager::SetTeamVisible(bool visible)
{
    m_bTeamVisible = visible ? 1 : 0;
    return 0;
}
