// CSceneEngine: the engine object of engine byte 0x0A, the scene objects.
// Created at start-up after the managed-scene engine (0x06) and before the
// game engine (0x03); 3 instance lists. Its Init installs the motions' scene
// access and its Shutdown removes it before the default one.
//
// Its create-by-class-id serves 54 scene classes from two tables in
// SceneEngine.cpp, sorted by id: the scene objects, and the vehicles,
// characters and ambient toys, whose rows answer none until their class is
// built (each such class fills its own row). Every other id answers none,
// the abstract bases (CScene, CScenePoc, CScenePocEmitter, CSceneFx)
// included; the classes it does not serve (the traffic's vehicle, the boat's
// records, the sea's swells...) are made by their class records only.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "geometry/GmIso4.h"

class CSceneEngine : public CMwEngine
{
    MW_DECLARE_CLASS(CSceneEngine, 0x0A000000)
public:
    static constexpr u32 EngineId = 0x0A000000;

    CSceneEngine();
    ~CSceneEngine() override;

    u32 GetInstanceListCount() const override;
    // Installs the motions' scene access.
    u32 Init() override;
    // Removes it again.
    void Shutdown() override;
    // A new node (reference count 0) of a served class id in out and as
    // result; null in both for any other id.
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // ---- The engine's own operations (slot order): both do nothing ----
    virtual void ReservedSlot0();
    virtual void ReservedSlot1();

    // The served table entry of a class id, or null.
    static const SMwFactoryEntry* FindFactory(u32 classId);
    // Number of ids served (those answering none included).
    static u32 GetFactoryCount();

    // The identity location that scenes, sectors and mobils start at.
    static const GmIso4 s_IdentityLocation;
};
