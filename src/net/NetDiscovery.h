// Session discovery over datagrams, called by the client and the server.
//
// The client sends a session query (its application name, version, address
// and frame-timer time) to a target, or without one to the broadcast target
// and to 127.0.0.1, both on the server's datagram port. A server answers a
// query whose application name equals its own, byte for byte, with its
// description and the query's time, to the query's source address. The
// client resolves the server's addresses from the answer's source with the
// advertised ports and measures the round trip on the frame timer.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetAddress.h"

class CNetUDP;
class CNetClientInfo;
class CNetServerInfo;
class CNetFormQuerrySessions;
class CNetFormEnumSessions;

// The frame timer's time of the current frame (0 without a scheduler).
u32 NetFrameTime();

// Sends the query; send failures are ignored. Answers the datagrams sent.
u32 NetSendSessionQuery(CNetUDP& udp, const CNetClientInfo& client, u16 serverUdpPort,
                        const CNetAddress* target = nullptr);
// Answers a query from source when its application is the server's; send
// failures are ignored. True when an answer was sent.
bool NetAnswerSessionQuery(CNetUDP& udp, const CNetServerInfo& server, const CNetFormQuerrySessions& query,
                           const CNetAddress& source);
// Fills the carried server info's resolved addresses from the answer's
// source and answers the round trip in ms.
u32 NetTakeSessionAnswer(CNetFormEnumSessions& answer, const CNetAddress& source);
