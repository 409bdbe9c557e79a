// CNetClientSlot: one joined client of a server: its connection and
// description (owned), the stamps of the last timed form received from it
// (its send time and the server's game time at arrival, echoed in every timed
// form sent to it), and the user data the server's subclass made for it.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "net/NetClientInfo.h"
#include "net/NetConnection.h"

class CNetNod;
class CNetServer;

class CNetClientSlot
{
public:
    CNetClientSlot(CNetServer* server, CNetConnection* connection, CNetClientInfo* info, void* userData,
                   u32 now);
    ~CNetClientSlot();
    CNetClientSlot(const CNetClientSlot&) = delete;
    CNetClientSlot& operator=(const CNetClientSlot&) = delete;

    // Stamps a timed form (echo fields from the slot, send time and speed of
    // the game clock) and hands it to the connection. 1 when it was queued or
    // sent; 0 when the connection is closed, over its send limit, or failed
    // (a failure drops the client).
    u32 SendForm(CNetNod& form);

    CNetConnection* GetConnection() const { return m_Connection.Get(); }
    CNetClientInfo* GetClientInfo() const { return m_ClientInfo.Get(); }
    CNetServer* GetServer() const { return m_Server; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }

    // A timed form arrived from the client.
    void TakeStamps(u32 sendTime, u32 gameTime)
    {
        m_SendTime = sendTime;
        m_ReceiveTime = gameTime;
    }
    u32 GetSendTime() const { return m_SendTime; }
    u32 GetReceiveTime() const { return m_ReceiveTime; }

    // The send queue's progress on the frame timer: a flush that began with
    // `before` bytes queued. True when bytes have waited without any leaving
    // for longer than limit ms.
    bool IsStalledAfterFlush(u32 before, u32 now, u32 limit);

private:
    CNetServer* m_Server;
    CMwNodRef<CNetClientInfo> m_ClientInfo;
    CMwNodRef<CNetConnection> m_Connection;
    u32 m_SendTime = 0;
    u32 m_ReceiveTime = 0;
    void* m_UserData;
    u32 m_LastProgress; // frame-timer ms when the queue was last empty or moved
};
