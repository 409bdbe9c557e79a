// CMwEngineTable: engines by engine byte, shut down in reverse order.
#include "foundation/engine/MwEngineTable.h"

namespace
{
// Zero-initialised at compile time, so GetGlobal returns null until a table is built, whatever the
// static start-up order.
constinit CMwEngineTable* s_GlobalEngineTable = nullptr;
}

CMwEngineTable* CMwEngineTable::GetGlobal()
{
    return s_GlobalEngineTable;
}

CMwEngineTable::CMwEngineTable()
{
    m_Engines.SetCount(SlotCount);
    for (u32 i = 0; i < SlotCount; ++i)
        m_Engines[i] = nullptr;
    s_GlobalEngineTable = this;
}

CMwEngineTable::~CMwEngineTable()
{
    if (s_GlobalEngineTable == this)
        s_GlobalEngineTable = nullptr;
}

u32 CMwEngineTable::AddEngine(u32 engineId, CMwEngine* engine)
{
    const u32 engineByte = engineId >> 24;
    if (engineByte >= m_Engines.GetCount() || !engine)
        return 1;
    // A second engine with the same byte replaces the slot, but both stay in m_Registered and both
    // are deleted at shutdown.
    m_Engines[engineByte] = engine;
    m_Registered.Add(engine);
    // The engine is filed before Init runs, so the table can already hand it out during Init.
    return engine->Init();
}

void CMwEngineTable::Shutdown()
{
    // Reverse order: an engine added later is shut down and deleted before the engines added
    // earlier.
    for (u32 i = m_Registered.GetCount(); i-- > 0;)
    {
        CMwEngine* engine = m_Registered[i];
        engine->Shutdown();
        delete engine;
    }
    // The deleted engines leave no pointer behind (a second shutdown does nothing).
    for (u32 i = 0; i < m_Engines.GetCount(); ++i)
        m_Engines[i] = nullptr;
    m_Registered.SetCount(0);
    CMwEngine::Shutdown();
    if (s_GlobalEngineTable == this)
        s_GlobalEngineTable = nullptr;
}
