// CHmsEngine: the engine object of engine byte 0x06, the managed scene.
// Created at start-up after the function engine (0x05) and before the scene
// engine (0x0A); no instance lists, no class record of its own (it answers
// as CMwEngine).
//
// Its create-by-class-id serves the concrete classes of the module from one
// table in HmsEngine.cpp, sorted by id: {class id, name, constructor}. A null
// constructor means the class record's factory. The viewport (abstract), the
// collision manager (shared, made by the rigid-body zones) and every other id
// answer null.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CHmsEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x06000000;

    CHmsEngine();
    // Removes the audio zone access it installed, as Shutdown does.
    ~CHmsEngine() override;

    u32 GetInstanceListCount() const override;
    // Installs hms's audio zone access (CHmsAudioZoneAccess): the audio port
    // reaches the zones, portals and listener through it.
    u32 Init() override;
    // Removes that access again, then the default shutdown.
    void Shutdown() override;
    // A new node (reference count 0) of a served class id in out and as
    // result; null in both for any other id and when the allocation fails.
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // The table, sorted by class id.
    static const SMwFactoryEntry* GetFactoryTable();
    static u32 GetFactoryCount();
    static const SMwFactoryEntry* FindFactory(u32 classId);
};
