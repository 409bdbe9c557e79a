// CFuncEngine: the engine object of engine byte 0x05, the animated functions.
// Created at start-up after the motion engine (0x08) and before the managed
// scene (0x06); no instance lists, no class record of its own.
//
// Its create-by-class-id serves the concrete classes of the module from one
// table in FuncEngine.cpp, sorted by id: {class id, name, constructor}. A
// null constructor means the class record's factory, so a row answers as soon
// as its class is linked in (the keyed visuals and sounds live in the
// resource and audio layers); CFuncKeys, whose record has no factory, carries
// its own. Abstract classes and other ids answer null.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CFuncEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x05000000;

    CFuncEngine();
    ~CFuncEngine() override;

    u32 GetInstanceListCount() const override;
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // The table, sorted by class id.
    static const SMwFactoryEntry* GetFactoryTable();
    static u32 GetFactoryCount();
    static const SMwFactoryEntry* FindFactory(u32 classId);
};
