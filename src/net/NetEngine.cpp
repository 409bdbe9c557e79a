/*
 * Holds the net engine's static factory table of its form classes, kept sorted by class id, and
 * creates a form node from a class id by looking the id up in that table.
 */
#include "net/NetEngine.h"

#include <iterator>

namespace
{
// Sorted by class id.
constexpr CNetEngine::SFactoryEntry s_FactoryTable[] = {
    {0x12002000, "CNetServerInfo", nullptr},         {0x12003000, "CNetClientInfo", nullptr},
    {0x12007000, "CNetFormQuerrySessions", nullptr}, {0x12008000, "CNetFormEnumSessions", nullptr},
    {0x12009000, "CNetFormPing", nullptr},           {0x1200A000, "CNetFormNodsContainer", nullptr},
    {0x1200E000, "CNetFormModelerPlugin", nullptr},  {0x12010000, "CNetFormConnectionAdmin", nullptr},
};
} // namespace

CNetEngine::CNetEngine()
{
    SetEngineId(EngineId);
}

CNetEngine::~CNetEngine() = default;

const CNetEngine::SFactoryEntry* CNetEngine::GetFactoryTable()
{
    return s_FactoryTable;
}

u32 CNetEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_FactoryTable));
}

const CNetEngine::SFactoryEntry* CNetEngine::FindFactory(u32 classId)
{
    // A linear scan over the table's entries that does not rely on the table being sorted.
    for (const SFactoryEntry& entry : s_FactoryTable)
        if (entry.m_ClassId == classId)
            return &entry;
    return nullptr;
}

CMwNod* CNetEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    // The out pointer is optional; the same node is also returned, so callers may use either.
    if (out)
        *out = nod;
    return nod;
}
