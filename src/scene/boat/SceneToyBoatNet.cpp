// CSceneToyBoat: the boat's state record for network play, written, read
// into the interpolation records, and applied with latency prediction and
// smoothing.
#include "scene/boat/SceneToyBoat.h"

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"

void CSceneToyBoat::WriteNetState(CClassicBufferMemory* stream)
{
    m_NetStates[0].Write(stream);
}

void CSceneToyBoat::ReadNetStateForInterpolation(CClassicBufferMemory* stream, u32 slot, u32 /*time*/)
{
    m_NetStates[slot != 0 ? 1 : 2].Read(stream);
}

void CSceneToyBoat::ReadNetState(CClassicBufferMemory* stream)
{
    m_NetStates[0].Read(stream);
}

namespace
{
CClassicBufferMemory* AsMemory(CClassicBuffer& stream)
{
    CClassicBufferMemory* memory = dynamic_cast<CClassicBufferMemory*>(&stream);
    if (!memory)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Boat state is read from memory streams only\r\n");
        LogFlush();
    }
    return memory;
}
} // namespace

void CSceneToyBoat::ReadState(CClassicBuffer& stream, u32 slot, u32 time)
{
    if (CClassicBufferMemory* memory = AsMemory(stream))
        ReadNetStateForInterpolation(memory, slot, time);
}

void CSceneToyBoat::ReadStateNow(CClassicBuffer& stream)
{
    if (CClassicBufferMemory* memory = AsMemory(stream))
        ReadNetState(memory);
}
