// CNetEngine: the engine of engine byte 0x12. Not a registered class: the
// application adds it to the engine table under 0x12000000.
//
// Its create-by-class-id makes the engine's own forms and nothing else, from
// one table {class id, name, constructor} (null constructor: the class
// record's factory). An id whose class is not linked in makes nothing and logs
// nothing. The packet reader does not use it: it makes forms through the
// class registry, so forms of other engines travel the same way.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CNetEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x12000000;

    using SFactoryEntry = SMwFactoryEntry;

    CNetEngine();
    ~CNetEngine() override;

    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    static const SFactoryEntry* GetFactoryTable();
    static u32 GetFactoryCount();
    static const SFactoryEntry* FindFactory(u32 classId);
};
