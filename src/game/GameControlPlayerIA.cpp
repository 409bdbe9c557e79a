/*
 * Gives the computer control a second command, Think in the slow-logic scheme. Start installs it
 * after the base update command, Stop uninstalls it first, and the destructor uninstalls it too.
 */
#include "game/GameControlPlayerIA.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"

MW_REGISTER_ABSTRACT(CGameControlPlayerIA, CGameControlPlayer)

CGameControlPlayerIA::CGameControlPlayerIA()
    : m_ThinkCommand(new CMwCmdFastCall(this, &CGameControlPlayerIA::Think))
{
    m_ThinkCommand->SetScheme(EMwScheme_SlowLogic);
}

CGameControlPlayerIA::~CGameControlPlayerIA()
{
    m_ThinkCommand->Uninstall();
    m_ThinkCommand.Reset();
}

void CGameControlPlayerIA::Start()
{
    CGameControlPlayer::Start();
    m_ThinkCommand->Install();
}

void CGameControlPlayerIA::Stop()
{
    m_ThinkCommand->Uninstall();
    CGameControlPlayer::Stop();
}
