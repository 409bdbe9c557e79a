// CSceneToyTimed: a toy that takes itself out of its scene once more than
// its life time (seconds of the frame timer) has passed since it entered.
// Not a registered class (it answers as CSceneToy). Its entry into a scene
// runs neither the mobil's nor the toy's entry: it only starts its own
// count and switches its commands on. The life check is added once, at the
// first entry, and kept.
#pragma once

#include "scene/SceneToyHelper.h"

class CSceneToyTimed : public CSceneToyHelper
{
public:
    CSceneToyTimed();
    ~CSceneToyTimed() override;

    // The check added (once), the commands installed, the count started at
    // the frame timer's elapsed time of the frame x 0.001.
    void OnAddedToScene() override;
    // The fast call of scheme 22: detaches the toy when the seconds elapsed
    // since the start are strictly more than the life time.
    void CheckTimedLife();

    f32 m_TimedLifeTime = 0.f;  // seconds, set by the creator
    f32 m_TimedStartTime = 0.f; // seconds of the frame timer

    // The frame timer's elapsed time of the frame in seconds (0 without
    // scheduler).
    static f32 FrameSecondsNow();

private:
    bool m_HasTimedLifeCheck = false;
};
