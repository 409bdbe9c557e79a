/*
 * Runs the timed toy. The frame timer's seconds are read through the scheduler, and the life check
 * compares them with the start taken at each entry.
 */
#include "scene/SceneToyTimed.h"

#include "foundation/cmd/MwCmdBufferCore.h"

CSceneToyTimed::CSceneToyTimed() = default;

CSceneToyTimed::~CSceneToyTimed() = default;

f32 CSceneToyTimed::FrameSecondsNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Milliseconds times 0.001: an elapsed 12500 gives 12.5 seconds.
    return core ? static_cast<f32>(core->GetTimer().GetElapsedTime()) * 0.001f : 0.f;
}

void CSceneToyTimed::OnAddedToScene()
{
    if (!m_HasTimedLifeCheck)
    {
        m_Mechs.AddFastCall(this, &CSceneToyTimed::CheckTimedLife, EMwScheme_Update);
        m_HasTimedLifeCheck = true;
    }
    m_Mechs.InstallAll();
    m_TimedStartTime = FrameSecondsNow();
}

void CSceneToyTimed::CheckTimedLife()
{
    if (FrameSecondsNow() - m_TimedStartTime > m_TimedLifeTime)
        Detach();
}
