/*
 * Turns the nod-form setting into refusals for stream connections and datagram reads, and caps
 * datagram reads at the smaller of the packet limit and a datagram's size.
 */
#include "net/NetConfig.h"

#include "net/NetConnection.h"
#include "net/NetFormModelerPlugin.h"
#include "net/NetFormNodsContainer.h"
#include "net/NetUDP.h"

#include <algorithm>
#include <iterator>

namespace
{
// Static storage matters here: connections and read options keep only a pointer to this array.
constexpr u32 s_NodFormIds[] = {CNetFormNodsContainer::ClassId, CNetFormModelerPlugin::ClassId};
} // namespace

void ApplyNodFormRefusal(const CNetConfig& config, CNetConnection& connection)
{
    if (!config.m_AcceptNodForms)
        connection.SetRefusedIds(s_NodFormIds, static_cast<u32>(std::size(s_NodFormIds)));
}

SNetPacketReadOptions MakeDatagramReadOptions(const CNetConfig& config)
{
    SNetPacketReadOptions options;
    options.m_MaxSize = std::min(config.m_PacketLimit, CNetUDP::MaxDatagramSize);
    if (!config.m_AcceptNodForms)
    {
        options.m_RefusedIds = s_NodFormIds;
        options.m_RefusedCount = static_cast<u32>(std::size(s_NodFormIds));
    }
    return options;
}
