// COrqEngine: the engine object of engine byte 0x21, the game's own classes.
// The start-up creates it last, after the network engine. Its one operation
// of its own makes the classes of its table by class id; the module's other
// classes are made from their class records (archives, network forms), and a
// few only by code.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class COrqEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x21000000;
    // Rows of the create-by-class-id table.
    static constexpr u32 FactoryCount = 23;

    COrqEngine();
    ~COrqEngine() override;

    u32 GetInstanceListCount() const override;
    // A new node of a class id of the engine's table (count 0), also in out;
    // null in both for any other id and for a row whose class is not linked.
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // The table, sorted by class id, FactoryCount rows.
    static const SMwFactoryEntry* GetFactoryTable();
};
