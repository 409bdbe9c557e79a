// CMwFoundationEngine: the engine of engine byte 0x01.
//
// Its create-by-class-id serves 150 class ids from one table in
// MwFoundationEngine.cpp, sorted by id: {class id, name, constructor}. An
// entry whose constructor is null is made by its class record's factory
// (registered classes: their factories only allocate and construct); the
// unregistered classes (the member path, the engine table, the profiler) carry
// their own constructor. An id whose class is not linked in yet makes nothing
// and logs nothing. A new foundation class that is in the table needs nothing
// more than its registration; an unregistered one gives its constructor in
// its table entry.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CMwFoundationEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x01000000;

    using SFactoryEntry = SMwFactoryEntry;

    CMwFoundationEngine();
    ~CMwFoundationEngine() override;

    u32 GetInstanceListCount() const override;
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // The table, sorted by class id.
    static const SFactoryEntry* GetFactoryTable();
    static u32 GetFactoryCount();
    // The entry of a class id, or null.
    static const SFactoryEntry* FindFactory(u32 classId);
};
