#include "input/InputEngine.h"

#include "input/InputBindingsConfig.h"
#include "input/InputPort.h"
#include "input/InputPortNull.h"

namespace
{
CInputEngine::PortMaker s_PortMaker = nullptr;
CInputEngine* s_Instance = nullptr;

CMwNod* NewInputPortNull()
{
    return new CInputPortNull;
}

constexpr SMwFactoryEntry s_FactoryTable[] = {
    {CInputPortNull::ClassId, "CInputPortNull", &NewInputPortNull},
    {CInputBindingsConfig::ClassId, "CInputBindingsConfig", nullptr},
};
} // namespace

void CInputEngine::SetPortMaker(PortMaker maker)
{
    s_PortMaker = maker;
}

CInputEngine::CInputEngine() : m_Port(nullptr)
{
    SetEngineId(EngineId);
    s_Instance = this;
}

CInputEngine::~CInputEngine()
{
    // A port still held is let go once as the engine goes (its references
    // pair by hand with the callers' calls, see CreatePort).
    if (m_Port)
        m_Port->Release();
    m_Port = nullptr;
    if (s_Instance == this)
        s_Instance = nullptr;
}

CInputEngine* CInputEngine::GetInstance()
{
    return s_Instance;
}

// A port lives while references to it remain: CreatePort takes one for its
// caller and ReleasePort drops it, so these pair by hand with the callers'
// calls rather than through a handle the engine keeps.
CInputPort* CInputEngine::CreatePort(CSystemWindow* window)
{
    if (!m_Port)
    {
        if (!s_PortMaker)
            return nullptr;
        m_Port = s_PortMaker(window);
    }
    m_Port->AddRef();
    return m_Port;
}

void CInputEngine::ReleasePort()
{
    if (m_Port && m_Port->Release() == 0)
        m_Port = nullptr;
}

CMwNod* CInputEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    const SMwFactoryEntry* entry = nullptr;
    for (const SMwFactoryEntry& candidate : s_FactoryTable)
        if (candidate.m_ClassId == classId)
            entry = &candidate;
    CMwNod* nod = MwNewNodFromFactoryEntry(entry);
    if (out)
        *out = nod;
    return nod;
}
