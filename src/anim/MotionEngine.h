// CMotionEngine: the engine object of engine byte 0x08, the motions. Created
// at start-up after the renderer and before the function engine; three
// instance lists, the base's Init and Shutdown, no class record of its own.
//
// Its create-by-class-id serves the concrete motion classes from one table
// in MotionEngine.cpp, sorted by id: {class id, name, constructor}. A null
// constructor means the class record's factory, so a row answers as soon as
// its class is linked in; the clock's older id (0x0802A000) carries its own
// constructor. Abstract classes (CMotion, CMotionPlay), the crew manoeuvres
// (made through their class records only) and other ids answer null.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CMotionEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x08000000;

    CMotionEngine();
    ~CMotionEngine() override;

    u32 GetInstanceListCount() const override;
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // The table, sorted by class id.
    static const SMwFactoryEntry* GetFactoryTable();
    static u32 GetFactoryCount();
    static const SMwFactoryEntry* FindFactory(u32 classId);
};
