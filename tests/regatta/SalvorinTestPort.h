// The network ports of the games the tests make. A game hosts on its server
// port (the setting "ServerPort", the game's own port when unset) and sends
// its session queries there: a test left on that port is refused hosting
// while a copy of the game runs on the machine, or talks to that copy. So
// every game a test makes gets a port that is free right now for streams and
// datagrams on every address (a socket bound to port 0, the port read back,
// the socket closed); a test that needs another port sets it after.
#pragma once

#include "regatta/Salvorin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port that neither a stream nor a datagram socket holds on any address
// right now; 0 when none was found.
inline u16 SalvorinFreeTestPort()
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        const int tcp = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t size = sizeof(address);
        if (tcp < 0 || bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        {
            if (tcp >= 0)
                close(tcp);
            continue;
        }
        const int udp = socket(AF_INET, SOCK_DGRAM, 0);
        const bool free = udp >= 0 && bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (udp >= 0)
            close(udp);
        close(tcp);
        if (free && ntohs(address.sin_port) != CSalvorin::DefaultServerPort)
            return ntohs(address.sin_port);
    }
    return 0;
}

// The game, given a free server port in place of the game's own.
template <class TGame>
TGame* WithTestServerPort(TGame* game)
{
    game->m_ConfigDefaultServerPort = SalvorinFreeTestPort();
    return game;
}
