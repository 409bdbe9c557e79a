// CGameControlPlayerIA: a computer control. Its Think runs in the slow-logic
// timed scheme (every 100 ms, in two buckets) between Start and Stop.
// Abstract: each game's computer player implements Think.
#pragma once

#include "game/GameControlPlayer.h"

class CGameControlPlayerIA : public CGameControlPlayer
{
    MW_DECLARE_CLASS(CGameControlPlayerIA, 0x03011000)
public:
    CGameControlPlayerIA();
    // Uninstalls and drops the think command first.
    ~CGameControlPlayerIA() override;

    // The base Start, then installs the think command.
    void Start() override;
    // Uninstalls the think command, then the base Stop.
    void Stop() override;

    // ---- Operation added ----
    // The computer player's decision step.
    virtual void Think() = 0;

    CMwCmdFastCall* GetThinkCommand() const { return m_ThinkCommand.Get(); }

    CMwNodRef<CMwCmdFastCall> m_ThinkCommand;
};
