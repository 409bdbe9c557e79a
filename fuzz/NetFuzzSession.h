// Shared set-up of the session fuzz targets: a scheduler on a manual clock
// (the frame timer and the game clock the engine reads), the in-memory
// sockets with 127.0.0.1 as the only local address, and a reader of the
// input's records.
#pragma once

#include "NetFuzzCommon.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "net/NetConfig.h"
#include "net/NetSystem.h"
#include "platform/Clock.h"
#include "platform/SocketsMemory.h"

#include <cstddef>
#include <cstdint>

class CNetFuzzSession
{
public:
    CNetFuzzSession() : m_ClockScope(m_Clock), m_SocketsScope(m_Sockets)
    {
        NetFuzzInitOnce();
        CNetSystem::SSettings& settings = CNetSystem::GetSettings();
        settings.m_BroadcastAddress = PlatformLoopbackAddress;
        settings.m_PinnedLocalAddresses.SetCount(0);
        settings.m_PinnedLocalAddresses.Add(PlatformLoopbackAddress);
        m_Core = CMwCmdBufferCore::CreateInstance();
        m_Core->CreateBuffers();
        m_Core->SetRunSwitch(true);
        m_Core->StartTime(true);
    }
    ~CNetFuzzSession() { CMwCmdBufferCore::DeleteInstance(); }

    // Byte 0 of an input: the settings' flags.
    static CNetConfig Config(uint8_t flags)
    {
        CNetConfig config;
        config.m_UseUdp = flags & 1;
        config.m_TimeSyncUdp = (flags >> 1) & 1;
        config.m_TimeSyncTcp = (flags >> 2) & 1;
        config.m_KeepPacketBuffers = (flags >> 3) & 1;
        config.m_AcceptNodForms = (flags >> 4) & 1;
        config.m_AcceptClients = 1;
        return config;
    }

    void Frame(uint32_t ms)
    {
        m_Clock.StepMilliseconds(ms);
        m_Core->Run();
    }

    CPlatformClockManual m_Clock;
    CPlatformClockScope m_ClockScope;
    CPlatformSocketsMemory m_Sockets;
    CPlatformSocketsScope m_SocketsScope;
    CMwCmdBufferCore* m_Core = nullptr;
};

// The records after byte 0: a kind byte, a length byte, then that many bytes
// (cut at the input's end).
struct SNetFuzzRecord
{
    uint8_t m_Kind;
    const uint8_t* m_Bytes;
    uint32_t m_Size;
};

inline bool NetFuzzNextRecord(const uint8_t* data, size_t size, size_t& at, SNetFuzzRecord& record)
{
    if (at + 2 > size)
        return false;
    record.m_Kind = data[at];
    size_t length = data[at + 1];
    at += 2;
    if (length > size - at)
        length = size - at;
    record.m_Bytes = data + at;
    record.m_Size = static_cast<uint32_t>(length);
    at += length;
    return true;
}
