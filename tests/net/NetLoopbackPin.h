// The network engine's queries on the loopback interface only, for the time
// of a test: its broadcasts go to 127.0.0.1 and it takes no other address as
// its own. A fixture pins in its constructor and unpins last in its
// destructor, once its sessions are stopped.
#pragma once

#include "net/NetSystem.h"
#include "platform/Sockets.h"

inline void NetTestPinLoopback()
{
    CNetSystem::SSettings& settings = CNetSystem::GetSettings();
    settings.m_BroadcastAddress = PlatformLoopbackAddress;
    settings.m_PinnedLocalAddresses.SetCount(0);
    settings.m_PinnedLocalAddresses.Add(PlatformLoopbackAddress);
}

inline void NetTestUnpinLoopback()
{
    CNetSystem::SSettings& settings = CNetSystem::GetSettings();
    settings.m_BroadcastAddress = 0xFFFFFFFFu;
    settings.m_PinnedLocalAddresses.SetCount(0);
}
