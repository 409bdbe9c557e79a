// CGameEngine: the engine object of the game framework (engine byte 0x03)
// and its create-by-class-id table.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"
#include "foundation/nod/MwClassInfo.h"

class CGameEngine : public CMwEngine
{
    MW_DECLARE_CLASS(CGameEngine, 0x03000000)
public:
    static constexpr u32 EngineId = 0x03000000;
    static constexpr u32 FactoryCount = 51;

    CGameEngine();
    ~CGameEngine() override;

    u32 GetInstanceListCount() const override;
    // Nothing to set up.
    u32 Init() override;
    // A new node (count 0) of an id of the table, in out and as result; none
    // in both for any other id, and for a row whose class is not linked in.
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // The table, sorted by class id (FactoryCount rows).
    static const SMwFactoryEntry* GetFactoryTable();
};
