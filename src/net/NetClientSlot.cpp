/*
 * Holds one joined client on the server side. SendForm stamps timed forms with the slot's echo
 * stamps and the game clock before handing them to the connection, and the stall check tracks
 * whether the send queue moves.
 */
#include "net/NetClientSlot.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "net/NetFormTimed.h"
#include "net/NetServer.h"
#include "net/NetSystem.h"

CNetClientSlot::CNetClientSlot(CNetServer* server, CNetConnection* connection, CNetClientInfo* info,
                               void* userData, u32 now)
    : m_Server(server), m_ClientInfo(info), m_Connection(connection), m_UserData(userData),
      m_LastProgress(now)
{
}

CNetClientSlot::~CNetClientSlot()
{
    // The connection reads its description: it goes first.
    m_Connection.Reset();
    m_ClientInfo.Reset();
}

u32 CNetClientSlot::SendForm(CNetNod& form)
{
    if (!m_Connection || m_Connection->GetStatus() == CNetConnection::State_Closed)
        return 0;
    if (form.IsKindOf(CNetFormTimed::ClassId))
    {
        auto& timed = static_cast<CNetFormTimed&>(form);
        timed.m_EchoTime = m_SendTime;
        timed.m_EchoReceiveTime = m_ReceiveTime;
        // Without a scheduler the send time and speed keep whatever the form held, while the echo
        // stamps are set either way.
        if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
        {
            timed.m_SendTime = *core->GetClock().GetTime();
            timed.m_TimeSpeed = core->GetClock().GetSpeed();
        }
    }
    try
    {
        return m_Connection->SendForm(form) ? 1 : 0;
    }
    catch (const CNetSystem::CNetSystemError&)
    {
        m_Server->DropClient(this);
        return 0;
    }
}

bool CNetClientSlot::IsStalledAfterFlush(u32 before, u32 now, u32 limit)
{
    const u32 queued = m_Connection ? m_Connection->GetQueuedBytes() : 0;
    // Example: a flush began with 5000 bytes. 4000 left counts as progress, but 5000 left at now
    // 1100, with progress last at 400 and a limit of 500, gives 700 > 500 and so a stall.
    if (queued == 0 || queued < before)
        m_LastProgress = now;
    return queued != 0 && now - m_LastProgress > limit;
}
