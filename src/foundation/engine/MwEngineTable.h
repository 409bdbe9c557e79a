// CMwEngineTable: the engines of the program, one slot per engine byte, and
// the order in which they were added. One table per process (the global engine
// table); the engines are shut down and deleted in reverse order of addition.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CMwEngineTable : public CMwEngine
{
public:
    static constexpr u32 ClassId = 0x01004000;
    static constexpr u32 SlotCount = 100;

    // Makes the 100 slots (all null) and publishes the table as the global one.
    CMwEngineTable();
    ~CMwEngineTable() override;

    // Files the engine under its engine byte (engineId >> 24), appends it to
    // the registration list, then runs its Init and returns its result. An
    // engine byte of 100 or more is refused (nothing added, result 1).
    u32 AddEngine(u32 engineId, CMwEngine* engine);
    // From the last engine added to the first: its Shutdown, then deletion.
    // Then the table's own instance lists are released and the global table
    // pointer is cleared.
    void Shutdown() override;
    void ShutdownAll() { Shutdown(); }

    // The engine of an engine byte, or null.
    CMwEngine* GetEngine(u32 engineByte) const
    {
        return engineByte < m_Engines.GetCount() ? m_Engines[engineByte] : nullptr;
    }
    u32 GetRegisteredCount() const { return m_Registered.GetCount(); }
    CMwEngine* GetRegistered(u32 index) const { return m_Registered[index]; }

    // The global engine table, or null.
    static CMwEngineTable* GetGlobal();

private:
    CExactArray<CMwEngine*> m_Engines;    // index = engine byte
    CFastBuffer<CMwEngine*> m_Registered; // in order of addition
};

// The engine of the global table in the slot of T::EngineId, or null when
// there is no table or the slot is empty.
template <class T>
T* MwGetGlobalEngine()
{
    CMwEngineTable* table = CMwEngineTable::GetGlobal();
    return table != nullptr ? static_cast<T*>(table->GetEngine(T::EngineId >> 24)) : nullptr;
}
