// The land-yacht mode's games the tests make host and query on a port free
// right now (regatta/SalvorinTestPort.h says why), not on the mode's own.
#pragma once

#include "game/modes/Galevin.h"
#include "regatta/SalvorinTestPort.h"

// The application, its session ports set to a free port in place of the
// mode's own (a test that needs another sets its own after).
inline CGalevin* WithTestGalevinPort(CGalevin* game)
{
    const u16 port = SalvorinFreeTestPort();
    game->m_NetConfig.m_ServerTcpPort = port;
    game->m_NetConfig.m_ServerUdpPort = port;
    return game;
}
