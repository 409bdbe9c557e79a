// CSalvorin: the game object. Least form: its constructor, the two start-up
// flags the application writes, Start and Exit as far as they touch the
// scheduler; the game application completes it in place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "game/GameApp.h"

class CSalvorin : public CGameApp
{
public:
    CSalvorin();
    ~CSalvorin() override;

    // The framework's start, the game's period table in the scheduler and
    // its timed buffers started with a reset.
    void Start() override;
    // The scheduler's default period table again, then the framework's exit.
    void Exit() override;

    u32 m_NoMenuBackground = 0; // switch "/nomenubg"
    u32 m_LogScores = 0;        // switch "/logscores"
};
