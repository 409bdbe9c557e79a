// COrqEngine: the engine object of engine byte 0x21. Least form: constructed
// without arguments, 0 instance list(s), the default Init and Shutdown; the
// engine's own module completes it in place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class COrqEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x21000000;

    COrqEngine();
    ~COrqEngine() override;

    u32 GetInstanceListCount() const override;
    // A new node of a class id of the engine's table (count 0); null for
    // any other id.
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;
};
