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
    ~CHmsEngine() override;

    u32 GetInstanceListCount() const override;
    // Installs the audio port's hooks (InstallAudioZoneHook).
    u32 Init() override;
    // A new node (reference count 0) of a served class id in out and as
    // result; null in both for any other id and when the allocation fails.
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // The table, sorted by class id.
    static const SMwFactoryEntry* GetFactoryTable();
    static u32 GetFactoryCount();
    static const SMwFactoryEntry* FindFactory(u32 classId);

    // Lets the audio port register the sounds it plays in a zone: the port's
    // zone-sound hook becomes the zone's AddSound (a node that is not a zone
    // registers nothing). Its listener-notice hook switches the reverbs when
    // the listener crosses a portal: off in the portal's zone, on in the
    // linked portal's zone.
    static void InstallAudioZoneHook();
};
